// The guide of the active playlist loaded the way the app loads it: Xtream's xmltv.php (gzipped,
// arriving in pieces) and short guide, an M3U header's guide addresses, the 12-hour rule, and a
// broken download that leaves the previous guide.
#include "services/epg_service.h"
#include "support/fake_http_server.h"
#include "support/gzip.h"
#include "support/temp_store.h"
#include "utils/clock.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <atomic>
#include <thread>

#include <zlib.h>

using namespace test_support;
using namespace Qt::StringLiterals;

using test_support::gzip;

namespace {

QString xmltvTime(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(u"yyyyMMddHHmmss"_s) + u" +0000"_s;
}

// Two programmes for one channel id: one on air now, one after it.
QByteArray guide(const QString &id, const QString &title, qint64 now)
{
    const qint64 h = 3600 * 1000;
    return (uR"(<?xml version="1.0" encoding="UTF-8"?><tv>
<channel id="%1"><display-name>%1 display</display-name></channel>
<programme start="%2" stop="%3" channel="%1"><title>%4</title></programme>
<programme start="%3" stop="%5" channel="%1"><title>Sonraki</title></programme></tv>)"_s)
        .arg(id, xmltvTime(now - h), xmltvTime(now + h), title, xmltvTime(now + 2 * h))
        .toUtf8();
}

Channel live(const QString &id, const QString &name, std::optional<QString> epgId, qint64 streamId)
{
    Channel c(id, name, u"http://x/live/u/p/%1.ts"_s.arg(streamId), std::nullopt);
    c.epgChannelId = std::move(epgId);
    c.streamId = streamId;
    return c;
}

ChannelList list(QList<Channel> channels)
{
    return std::make_shared<const QList<Channel>>(std::move(channels));
}

QString titleOf(EpgService &epg, const QString &id)
{
    return epg.nowNext(id).value(u"title"_s).toString();
}

} // namespace

class TestEpgLoading : public QObject
{
    Q_OBJECT

private slots:
    void xtreamGuideThenShortGuide()
    {
        FakeHttpServer server;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        FakeResponse gz = FakeResponse::text(gzip(guide(u"one.tr"_s, u"Haberler"_s, now)), "application/octet-stream");
        gz.chunkSize = 64; // arrives in pieces
        gz.chunkInterval = std::chrono::milliseconds(1);
        server.on(u"/xmltv.php"_s, gz);
        server.on(u"/player_api.php"_s, [now](const FakeRequest &r) {
            if (r.queryValue(u"action"_s) == u"get_short_epg"_s && r.queryValue(u"stream_id"_s) == u"2"_s) {
                const QByteArray title = QByteArray("Kısa rehber").toBase64();
                const QByteArray desc = QByteArray("Açıklama").toBase64();
                return FakeResponse::json(R"({"epg_listings":[{"title":")" + title + R"(","description":")" + desc +
                                          R"(","start_timestamp":")" + QByteArray::number(now / 1000 - 600) +
                                          R"(","stop_timestamp":")" + QByteArray::number(now / 1000 + 600) + R"("}]})");
            }
            if (r.queryValue(u"action"_s).isEmpty())
                return FakeResponse::json(R"({"user_info":{"auth":1},"server_info":{"timezone":"Europe/Istanbul"}})");
            return FakeResponse::json(R"({"epg_listings":[]})");
        });
        QTemporaryDir dir;
        Playlist p;
        p.id = u"x1"_s;
        p.type = PlaylistType::xtream;
        p.xtreamHost = server.origin();
        p.xtreamUsername = u"u"_s;
        p.xtreamPassword = u"p"_s;
        const ChannelList channels =
            list({live(u"c1"_s, u"Bir"_s, u"one.tr"_s, 1), live(u"c2"_s, u"İki"_s, std::nullopt, 2)});
        {
            EpgService epg;
            epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
            epg.setSource(p, channels);
            epg.want({u"one.tr"_s, u"c2"_s});
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"one.tr"_s), u"Haberler"_s, 20000);
            QCOMPARE(epg.nowNext(u"one.tr"_s).value(u"next"_s).toString(), u"Sonraki"_s);
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"c2"_s), u"Kısa rehber"_s, 20000);
            QCOMPARE(epg.programsOf(u"c2"_s).constFirst().description, u"Açıklama"_s);
            QCOMPARE(epg.serverZone().id(), QByteArray("Europe/Istanbul"));
            QTRY_VERIFY_WITH_TIMEOUT(!epg.loading(), 20000);
        }
        QCOMPARE(server.requestCount(u"/xmltv.php"_s), 1);
        // Within 12 hours a new start reads the stored guide (short guide included) and downloads nothing.
        {
            EpgService epg;
            epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
            epg.setSource(p, channels);
            epg.want({u"one.tr"_s, u"c2"_s});
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"c2"_s), u"Kısa rehber"_s, 20000);
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"one.tr"_s), u"Haberler"_s, 20000);
            QTRY_VERIFY_WITH_TIMEOUT(!epg.loading(), 20000);
            QCOMPARE(server.requestCount(u"/xmltv.php"_s), 1);

            // A forced refresh whose download breaks off keeps the guide there was.
            server.on(u"/xmltv.php"_s,
                      FakeResponse::text(gzip(guide(u"one.tr"_s, u"Yeni"_s, now)).left(60), "application/gzip"));
            QSignalSpy done(&epg, &EpgService::imported);
            epg.refresh();
            QTRY_COMPARE_WITH_TIMEOUT(done.count(), 1, 20000);
            QVERIFY2(done.at(0).at(2).toString().contains(u"ends early"_s), qPrintable(done.at(0).at(2).toString()));
            QTRY_VERIFY_WITH_TIMEOUT(!epg.loading(), 20000);
            QCOMPARE(titleOf(epg, u"one.tr"_s), u"Haberler"_s);
        }
    }

    // The short guide of a channel is asked for while the guide document is still on its way and
    // answers after the document has landed: the document's programmes stay, in memory and stored.
    void lateShortGuideLeavesAnImportedChannelAlone()
    {
        FakeHttpServer server;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        // The order is held by gates, not by delays: the document lands only once the short
        // guide has been asked for, and the short guide answers only after the document landed.
        const auto documentGate = std::make_shared<FakeGate>();
        const auto shortGate = std::make_shared<FakeGate>();
        server.on(u"/xmltv.php"_s,
                  FakeResponse::text(guide(u"one.tr"_s, u"Haberler"_s, now), "application/xml").until(documentGate));
        server.on(u"/player_api.php"_s, [now, documentGate, shortGate](const FakeRequest &r) {
            if (r.queryValue(u"action"_s) == u"get_short_epg"_s) {
                documentGate->open();
                const QByteArray title = QByteArray("Kısa rehber").toBase64();
                return FakeResponse::json(R"({"epg_listings":[{"title":")" + title + R"(","start_timestamp":")" +
                                          QByteArray::number(now / 1000 - 600) + R"(","stop_timestamp":")" +
                                          QByteArray::number(now / 1000 + 600) + R"("}]})")
                    .until(shortGate);
            }
            return FakeResponse::json(R"({"user_info":{"auth":1},"server_info":{}})");
        });
        QTemporaryDir dir;
        Playlist p;
        p.id = u"x2"_s;
        p.type = PlaylistType::xtream;
        p.xtreamHost = server.origin();
        p.xtreamUsername = u"u"_s;
        p.xtreamPassword = u"p"_s;
        const ChannelList channels = list({live(u"c1"_s, u"Bir"_s, u"one.tr"_s, 1)});
        {
            EpgService epg;
            epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
            epg.setSource(p, channels);
            epg.want({u"one.tr"_s});
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"one.tr"_s), u"Haberler"_s, 20000);
            // The short guide was asked for before the document landed; its answer comes later.
            const auto shortAsked = [&server] {
                return std::count_if(server.requests().cbegin(), server.requests().cend(), [](const FakeRequest &r) {
                    return r.queryValue(u"action"_s) == u"get_short_epg"_s;
                });
            };
            QCOMPARE(shortAsked(), 1);
            shortGate->open();
            QTest::qWait(1500);
            QCOMPARE(titleOf(epg, u"one.tr"_s), u"Haberler"_s);
            QCOMPARE(epg.programsOf(u"one.tr"_s).size(), 2);
            QTRY_VERIFY_WITH_TIMEOUT(!epg.loading(), 20000);
        }
        {
            EpgService epg;
            epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
            epg.setSource(p, channels);
            epg.want({u"one.tr"_s});
            QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"one.tr"_s), u"Haberler"_s, 20000);
            QCOMPARE(epg.programsOf(u"one.tr"_s).size(), 2);
        }
        QCOMPARE(server.requestCount(u"/xmltv.php"_s), 1);
    }

    void m3uHeaderGuidesByName()
    {
        FakeHttpServer server;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        server.on(u"/a.xml"_s, FakeResponse::text(guide(u"a.id"_s, u"Birinci"_s, now), "text/xml"));
        // Gzipped under a plain name, with a display name matching a channel that has no tvg-id.
        server.on(u"/b.xml"_s, FakeResponse::text(gzip(guide(u"b.id"_s, u"İkinci"_s, now)), "text/xml"));
        server.on(u"/list.m3u"_s,
                  FakeResponse::text(
                      (u"#EXTM3U url-tvg=\"%1/a.xml, %1/b.xml,file:///etc/passwd\"\n#EXTINF:-1,A\nhttp://x/1\n"_s)
                          .arg(server.origin())
                          .toUtf8()));
        QTemporaryDir dir;
        Playlist p;
        p.id = u"m1"_s;
        p.type = PlaylistType::m3u;
        p.m3uUrl = server.url(u"/list.m3u"_s).toString();
        EpgService epg;
        epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
        epg.setSource(p,
                      list({live(u"m-a"_s, u"A"_s, u"a.id"_s, 1), live(u"m-b"_s, u"B.ID Display"_s, std::nullopt, 2)}));
        epg.want({u"a.id"_s, u"m-b"_s});
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"a.id"_s), u"Birinci"_s, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"m-b"_s), u"İkinci"_s, 20000);
    }
    // A window read from the store just before an import lands carries the old (empty) guide;
    // it must not stay as the channel's window once the new guide is there.
    void windowReadDuringImportIsReadAgain()
    {
        QThreadPool::globalInstance()->setMaxThreadCount(std::max(4, QThreadPool::globalInstance()->maxThreadCount()));
        FakeHttpServer server;
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        FakeResponse xml = FakeResponse::text(guide(u"a.id"_s, u"Birinci"_s, now), "text/xml");
        xml.delay = std::chrono::milliseconds(300);
        server.on(u"/a.xml"_s, xml);
        server.on(u"/list.m3u"_s,
                  FakeResponse::text(
                      (u"#EXTM3U url-tvg=\"%1/a.xml\"\n#EXTINF:-1,A\nhttp://x/1\n"_s).arg(server.origin()).toUtf8()));
        QTemporaryDir dir;
        Playlist p;
        p.id = u"m2"_s;
        p.type = PlaylistType::m3u;
        p.m3uUrl = server.url(u"/list.m3u"_s).toString();
        EpgService epg;
        epg.setStorePath(dir.filePath(u"epg.sqlite"_s));
        epg.setSource(p, list({live(u"m-a"_s, u"A"_s, u"a.id"_s, 1)}));
        auto landed = std::make_shared<std::atomic_bool>(false);
        auto held = std::make_shared<std::atomic_int>(0);
        epg.setAfterWindowReadForTest([landed, held] {
            ++*held;
            for (int i = 0; i < 2000 && !*landed; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        });
        connect(&epg, &EpgService::imported, this, [landed] { *landed = true; });
        epg.want({u"a.id"_s});
        QTRY_VERIFY_WITH_TIMEOUT(*landed, 20000);
        QVERIFY(*held >= 1); // the first read was held across the import
        QTRY_COMPARE_WITH_TIMEOUT(titleOf(epg, u"a.id"_s), u"Birinci"_s, 20000);
    }
};

QTEST_GUILESS_MAIN(TestEpgLoading)
#include "tst_epg_loading.moc"
