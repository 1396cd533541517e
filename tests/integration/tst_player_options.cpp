// The values the player service writes into its engines, read back from real libmpv: languages,
// buffering per stream kind, the routing proxy on every engine, and the addresses it opens.
#include "models/channel_qml.h"
#include "models/vpn_config.h"
#include "player/player_service.h"
#include "player/process_setup.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/player_harness.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QSignalSpy>
#include <QTest>

#include <clocale>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;
using test_support::await;
using test_support::PlayerHarness;

namespace {

QString mpvValue(MpvEngine *engine, const char *name)
{
    return engine->mpvProperty(QString::fromLatin1(name)).value_or(QStringLiteral("<unavailable>"));
}

Channel channel(const QString &id, const QString &url, int streamType = StreamType::Live)
{
    Channel c(id, id, url, std::nullopt);
    c.streamType = streamType;
    return c;
}

// Nobody listens on the discard port: opens fail at once and nothing is reopened while a test
// runs (the default waits are seconds long).
const QString kDeadLive = QStringLiteral("http://127.0.0.1:9/live/u/p/1.ts");
const QString kDeadMovie = QStringLiteral("http://127.0.0.1:9/movie/u/p/2.mp4");

} // namespace

class TestPlayerOptions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { process_setup::useMpvNumericLocale(); }

    void languages_data()
    {
        QTest::addColumn<QString>("audio"); // empty: nothing stored
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("alang");
        QTest::addColumn<QString>("slang");
        QTest::addColumn<QString>("sid");
        QTest::newRow("defaults") << QString() << QString() << u"tur,tr"_s << u"tur,tr"_s << u"auto"_s;
        QTest::newRow("subtitles off") << u"en"_s << u"off"_s << u"eng,en"_s << QString() << u"no"_s;
        QTest::newRow("german subtitles") << u"fr"_s << u"de"_s << u"fre,fra,fr"_s << u"ger,deu,de"_s << u"auto"_s;
        QTest::newRow("unknown codes") << u"es"_s << u"xx"_s << u"tur,tr"_s << u"tur,tr"_s << u"auto"_s;
        QTest::newRow("arabic") << u"ar"_s << u"tr"_s << u"ara,ar"_s << u"tur,tr"_s << u"auto"_s;
    }

    void languages()
    {
        QFETCH(QString, audio);
        QFETCH(QString, subtitle);
        QFETCH(QString, alang);
        QFETCH(QString, slang);
        QFETCH(QString, sid);
        PlayerHarness h;
        if (!audio.isEmpty())
            await(h.db().setSetting(Settings::audioLang, audio));
        if (!subtitle.isEmpty())
            await(h.db().setSetting(Settings::subLang, subtitle));
        MpvEngine *main = h.make().mainPlayer();
        QCOMPARE(mpvValue(main, "alang"), alang);
        QCOMPARE(mpvValue(main, "slang"), slang);
        QCOMPARE(mpvValue(main, "sid"), sid);
        QCOMPARE(mpvValue(main, "network-timeout"), QStringLiteral("12.000000"));
    }

    void changedLanguagesReachTheEngine()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        MpvEngine *main = player.mainPlayer();
        QSignalSpy changed(&player, &PlayerService::preferencesChanged);

        await(player.setPreferredLanguages(QStringLiteral("de"), QStringLiteral("off")));
        QCOMPARE(h.db().getSetting(Settings::audioLang, QString()), QStringLiteral("de"));
        QCOMPARE(mpvValue(main, "alang"), QStringLiteral("ger,deu,de"));
        QCOMPARE(mpvValue(main, "slang"), QString());
        QCOMPARE(mpvValue(main, "sid"), QStringLiteral("no"));
        QCOMPARE(changed.size(), 1);

        // Only the subtitle is given: the audio preference stays; "sid" is not written again.
        QVERIFY(main->setMpvProperty(QStringLiteral("sid"), QStringLiteral("3")));
        await(player.setPreferredLanguages(std::nullopt, QStringLiteral("de")));
        QCOMPARE(player.audioLanguage(), QStringLiteral("de"));
        QCOMPARE(player.subtitleLanguage(), QStringLiteral("de"));
        QCOMPARE(mpvValue(main, "slang"), QStringLiteral("ger,deu,de"));
        QCOMPARE(mpvValue(main, "sid"), QStringLiteral("3"));
    }

    void cacheModes_data()
    {
        QTest::addColumn<int>("stored"); // 0: nothing stored
        QTest::addColumn<bool>("live");
        QTest::addColumn<int>("bufferSecs");
        QTest::addColumn<QString>("pauseInitial");
        QTest::addColumn<QString>("pauseWait");
        QTest::addColumn<QString>("timeout");
        QTest::addColumn<QString>("analyze"); // seconds ffmpeg studies a new stream; 0: its own limit
        const QString liveAnalyze = u"1.000000"_s;
        QTest::newRow("live, default") << 0 << true << 6 << u"yes"_s << u"6.000000"_s << u"12.000000"_s << liveAnalyze;
        QTest::newRow("live, fast 2") << 2 << true << 2 << u"yes"_s << u"2.000000"_s << u"12.000000"_s << liveAnalyze;
        QTest::newRow("live, 12") << 12 << true << 12 << u"yes"_s << u"12.000000"_s << u"12.000000"_s << liveAnalyze;
        QTest::newRow("live, 20") << 20 << true << 20 << u"yes"_s << u"20.000000"_s << u"12.000000"_s << liveAnalyze;
        QTest::newRow("live, 15 is not offered")
            << 15 << true << 6 << u"yes"_s << u"6.000000"_s << u"12.000000"_s << liveAnalyze;
        QTest::newRow("on demand") << 20 << false << 20 << u"no"_s << u"1.000000"_s << u"35.000000"_s << u"0.000000"_s;
    }

    void cacheModes()
    {
        QFETCH(int, stored);
        QFETCH(bool, live);
        QFETCH(int, bufferSecs);
        QFETCH(QString, pauseInitial);
        QFETCH(QString, pauseWait);
        QFETCH(QString, timeout);
        QFETCH(QString, analyze);
        PlayerHarness h;
        if (stored)
            await(h.db().setSetting(Settings::liveBuffer, stored));
        PlayerService &player = h.make();
        QCOMPARE(player.liveBufferSecs(), bufferSecs);
        if (live)
            await(player.playChannel(channel(QStringLiteral("c"), kDeadLive)));
        else
            await(player.playVod(channel(QStringLiteral("m"), kDeadMovie, StreamType::Movie)));
        MpvEngine *main = player.mainPlayer();
        QCOMPARE(mpvValue(main, "cache-pause-initial"), pauseInitial);
        QCOMPARE(mpvValue(main, "cache-pause-wait"), pauseWait);
        QCOMPARE(mpvValue(main, "network-timeout"), timeout);
        QCOMPARE(mpvValue(main, "demuxer-lavf-analyzeduration"), analyze);
        QCOMPARE(player.currentIsVod(), !live);
    }

    void aMovieAfterAChannelGetsTheFileLimitBack()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        MpvEngine *main = player.mainPlayer();
        await(player.playChannel(channel(QStringLiteral("c"), kDeadLive)));
        QCOMPARE(mpvValue(main, "demuxer-lavf-analyzeduration"), QStringLiteral("1.000000"));
        await(player.playVod(channel(QStringLiteral("m"), kDeadMovie, StreamType::Movie)));
        QCOMPARE(mpvValue(main, "cache-pause-initial"), QStringLiteral("no"));
        QCOMPARE(mpvValue(main, "demuxer-lavf-analyzeduration"), QStringLiteral("0.000000"));
    }

    void preferencesAreStoredUnchanged()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        QVERIFY(player.miniOnExit());
        await(player.setMiniOnExit(false));
        QVERIFY(!player.miniOnExit());
        QCOMPARE(h.db().getSetting(Settings::miniOnExit, true), false);
        await(player.setLiveBufferSecs(20));
        QCOMPARE(player.liveBufferSecs(), 20);
        await(player.setLiveBufferSecs(15));
        QCOMPARE(h.db().getSetting(Settings::liveBuffer, 0), 15);
        QCOMPARE(player.liveBufferSecs(), 6);
    }

    void proxyReachesEveryEngine()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        await(player.setupMultiview(2));
        QCOMPARE(player.multiPlayers().size(), 2);
        QList<MpvEngine *> engines = player.multiPlayers();
        engines.prepend(player.mainPlayer());
        for (MpvEngine *engine : std::as_const(engines))
            QCOMPARE(mpvValue(engine, "http-proxy"), QString());

        QVERIFY(await(h.vpn().connect(VpnConfig{VpnMode::http,
                                                QStringLiteral("proxy.example.net"),
                                                3128,
                                                QStringLiteral("alice@corp"),
                                                QStringLiteral("p:ss"),
                                                {}})));
        const QString first = QStringLiteral("http://alice%40corp:p%3Ass@proxy.example.net:3128");
        QCOMPARE(h.vpn().mpvProxy(), first);
        for (MpvEngine *engine : std::as_const(engines))
            QCOMPARE(mpvValue(engine, "http-proxy"), first);

        QVERIFY(
            await(h.vpn().connect(VpnConfig{VpnMode::http, QStringLiteral("other.example.net"), 8080, {}, {}, {}})));
        const QString second = QStringLiteral("http://other.example.net:8080");
        for (MpvEngine *engine : std::as_const(engines))
            QCOMPARE(mpvValue(engine, "http-proxy"), second);

        // Fresh slots replace the old ones and start with the route in force; they get no
        // language options.
        QList<QPointer<MpvEngine>> old;
        for (MpvEngine *engine : player.multiPlayers())
            old.append(engine);
        await(player.setupMultiview(3));
        QCOMPARE(player.multiPlayers().size(), 3);
        for (MpvEngine *engine : player.multiPlayers()) {
            QCOMPARE(mpvValue(engine, "http-proxy"), second);
            QCOMPARE(mpvValue(engine, "alang"), QString());
            QCOMPARE(mpvValue(engine, "demuxer-max-bytes"), QStringLiteral("8388608"));
        }
        QCOMPARE(mpvValue(player.mainPlayer(), "demuxer-max-bytes"), QStringLiteral("33554432"));
        QTRY_VERIFY(std::all_of(old.begin(), old.end(), [](const QPointer<MpvEngine> &e) { return e.isNull(); }));
    }

    void vodUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected"); // "{now}" stands for the clock's milliseconds
        const QString host = QStringLiteral("http://srv.example:8080");
        QTest::newRow("movie") << host + u"/movie/user/pass/123.mkv"_s << host + u"/movie/user/pass/123.mkv?_={now}"_s;
        QTest::newRow("episode") << host + u"/series/user/pass/77.mp4"_s
                                 << host + u"/series/user/pass/77.mp4?_={now}"_s;
        QTest::newRow("live") << host + u"/live/user/pass/7.ts"_s << host + u"/live/user/pass/7.ts"_s;
        QTest::newRow("movie with a query")
            << host + u"/movie/user/pass/123.mkv?token=1"_s << host + u"/movie/user/pass/123.mkv?token=1"_s;
        QTest::newRow("capitalised path")
            << host + u"/Movie/user/pass/123.mkv"_s << host + u"/Movie/user/pass/123.mkv"_s;
        QTest::newRow("too short") << host + u"/movie/pass/123.mkv"_s << host + u"/movie/pass/123.mkv"_s;
        QTest::newRow("pool server, rewritten first") << QStringLiteral("http://old.example/movie/u/p/5.mkv")
                                                      << QStringLiteral("http://new.example/movie/u/p/5.mkv?_={now}");
    }

    void vodUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        test_support::TestClock clock(1'700'000'123'456);
        PlayerHarness h;
        h.bindActivePool(QStringLiteral("p1"), QStringLiteral("ABC"),
                         {QStringLiteral("http://old.example"), QStringLiteral("http://new.example")},
                         QStringLiteral("http://new.example"));
        PlayerService &player = h.make();
        QCOMPARE(player.vodUrl(url), QString(expected).replace(QStringLiteral("{now}"), u"1700000123456"_s));
    }

    void currentItem()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        const Channel live = channel(QStringLiteral("c"), kDeadLive);
        const Channel movie = channel(QStringLiteral("m"), kDeadMovie, StreamType::Movie);
        QVERIFY(!player.isCurrent(live));
        await(player.playChannel(live));
        QVERIFY(player.isCurrent(live));
        QVERIFY(!player.isCurrent(movie));
        QVERIFY(!player.positionTimerActive());
        QVERIFY(!player.vodChannel());
        await(player.playVod(movie));
        QVERIFY(player.isCurrent(movie));
        QVERIFY(player.positionTimerActive());
        QCOMPARE(player.vodChannel()->id, QStringLiteral("m"));
        await(player.stop());
        QVERIFY(!player.isCurrent(movie));
        QVERIFY(!player.currentUrl());
        QVERIFY(!player.positionTimerActive());
        QVERIFY(!player.vodChannel());
        // The live channel went into the history without a position.
        const auto entry = h.db().watchEntry(QStringLiteral("c"));
        QVERIFY(entry);
        QCOMPARE(entry->pos, std::nullopt);
    }

    void channelMaps()
    {
        Channel c(QStringLiteral("id1"), QStringLiteral("TR: Kanal 1"), QStringLiteral("http://h/live/u/p/1.ts"),
                  QStringLiteral("http://h/logo.png"));
        c.streamType = StreamType::Series;
        c.groupTitle = QStringLiteral("Haber");
        const QVariantMap map = channel_qml::toMap(c);
        QCOMPARE(map.value(QStringLiteral("streamUrl")).toString(), c.streamUrl);
        QCOMPARE(channel_qml::playableFromMap(map), c);

        // A row of a channel list model names the id "channelId".
        const QVariantMap row{{QStringLiteral("channelId"), QStringLiteral("id2")},
                              {QStringLiteral("name"), QStringLiteral("Kanal 2")},
                              {QStringLiteral("streamUrl"), QStringLiteral("http://h/2.ts")},
                              {QStringLiteral("streamType"), 1}};
        const Channel fromRow = channel_qml::playableFromMap(row);
        QCOMPARE(fromRow.id, QStringLiteral("id2"));
        QCOMPARE(fromRow.streamType, StreamType::Movie);
        const QVariantMap noChannel{{QStringLiteral("name"), QStringLiteral("x")}};
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (void)channel_qml::playableFromMap(noChannel));
    }

    void handOver()
    {
        PlayerHarness h;
        PlayerService &player = h.make();
        QSignalSpy changed(&player, &PlayerService::handOverChanged);
        const QList<Channel> zap = {channel(QStringLiteral("a"), QStringLiteral("http://h/a.ts")),
                                    channel(QStringLiteral("b"), QStringLiteral("http://h/b.ts"))};
        player.setHandOver(zap, std::nullopt, true);
        QCOMPARE(changed.size(), 1);
        QCOMPARE(player.miniZapList(), zap);
        QCOMPARE(player.miniQueue(), std::nullopt);
        QVERIFY(player.miniIsVod());
        const QVariantList asQml = player.property("miniZapList").toList();
        QCOMPARE(asQml.size(), 2);
        QCOMPARE(asQml[1].toMap().value(QStringLiteral("id")).toString(), QStringLiteral("b"));
        QVERIFY(player.setProperty("miniQueue", asQml));
        QCOMPARE(player.miniQueue(), zap);
        // Whatever QML hands over, an entry that is no channel is left out rather than thrown at it.
        QVariantList mixed = asQml;
        mixed.insert(1, QVariantMap{{QStringLiteral("name"), QStringLiteral("no address")}});
        mixed.append(QStringLiteral("not even a map"));
        QVERIFY(player.setProperty("miniZapList", mixed));
        QCOMPARE(player.miniZapList(), zap);
    }
};

QTEST_GUILESS_MAIN(TestPlayerOptions)
#include "tst_player_options.moc"
