/*
 * Checks EpgGridState without a window. Tests of positions fix the time with a TestClock, build a
 * grid and compare the pixels it gives to ticks, programme cells and the line of the current time.
 * The scale runs at 6 pixels a minute over 24 hours and starts an hour before the moment the grid
 * was built. Where programmes or a playing channel matter, the grid is joined to the Fixture's
 * AppState through setAppState. What gets opened is read from signals of the ContentOpener
 * singleton, so a spy must exist before the call it watches.
 */
#include "app/content_opener.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/live_tv/epg_grid_state.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QtTest>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Built in the local time zone, as the labels are: 14:30 here has to read "14:30" in a cell
// wherever the test runs.
qint64 localMs(int day, int hour, int minute, int second)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second)).toMSecsSinceEpoch();
}

// Members are built in the order they are declared and destroyed in reverse, so the store and the
// locale notifier, whose addresses app is given, must stay above it. The channel loader answers
// with an empty list, so no playlist is fetched.
struct Fixture
{
    Fixture()
        : locale(store.db())
        , app(AppState::Dependencies{
              &store.db(), &locale, [](Playlist) -> QCoro::Task<QList<Channel>> { co_return {}; }, {}, {}})
    {}

    TempStore store;
    LocaleNotifier locale;
    AppState app;
};

} // namespace

class TestEpgGridState : public QObject
{
    Q_OBJECT

private slots:
    // Opened at 14:47:20: the scale starts at 13:47:20; the first tick (13:30) lies left of the
    // canvas, 14:00 is at 13 minutes × 6 = 78, the last tick is 13:30 of the next day.
    void timeScaleOfAGuideOpenedAt144720()
    {
        TestClock clock(localMs(10, 14, 47, 20));
        EpgGridState grid;
        QCOMPARE(grid.start(), localMs(10, 13, 47, 20));
        // 24 hours × 60 minutes × 6 pixels.
        QCOMPARE(grid.canvasWidth(), 8640);
        QCOMPARE(grid.rowHeight(), 64);

        const QList<EpgGridState::Tick> ticks = grid.tickList();
        // Half-hour steps from 13:30 to 13:30 the next day make 48 gaps, so 49 ticks. The last one
        // is 1423 minutes after 13:47, and 1423 × 6 = 8538.
        QCOMPARE(ticks.size(), 49);
        QCOMPARE(ticks.first().label, QStringLiteral("13:30"));
        QCOMPARE(ticks.first().x, -17.0 * 6);
        QVERIFY(ticks.first().x < 0);
        QCOMPARE(ticks[1].label, QStringLiteral("14:00"));
        QCOMPARE(ticks[1].x, 78.0);
        QCOMPARE(ticks[2].label, QStringLiteral("14:30"));
        QCOMPARE(ticks[2].x, 258.0);
        QCOMPARE(ticks.last().label, QStringLiteral("13:30"));
        QCOMPARE(ticks.last().x, 8538.0);
        QCOMPARE(grid.ticks().size(), 49);

        // Now sits 360 pixels in; scrolled by 160 it is 200 pixels from the left edge.
        QCOMPARE(grid.nowX(), 360.0);
        QCOMPARE(grid.scrollToNowTarget(), 160.0);
    }

    // Whole minutes only: 59 seconds later nothing moves; the line moves when the grid rebuilds.
    void positionsCountWholeMinutes()
    {
        TestClock clock(localMs(10, 9, 0, 0));
        EpgGridState grid;
        QCOMPARE(grid.tickList().first().x, 0.0);
        QCOMPARE(grid.tickList().first().label, QStringLiteral("08:00"));
        QCOMPARE(grid.xOf(localMs(10, 8, 0, 59)), 0.0);
        QCOMPARE(grid.xOf(localMs(10, 8, 1, 0)), 6.0);
        // 30 seconds before the start is cut towards zero, not down to a whole minute before it,
        // which would give -6.
        QCOMPARE(grid.xOf(localMs(10, 7, 59, 30)), 0.0);

        QSignalSpy moved(&grid, &EpgGridState::nowChanged);
        clock.advance(59'000);
        grid.refreshNow();
        QCOMPARE(moved.count(), 0);
        // 10 minutes 59 seconds have now gone by in all. nowX keeps its old 360 until refreshNow,
        // then counts 70 whole minutes from the unmoved start at 08:00: 70 × 6 = 420.
        clock.advance(10 * 60'000);
        QCOMPARE(grid.nowX(), 360.0);
        grid.refreshNow();
        QCOMPARE(grid.nowX(), 420.0);
        QCOMPARE(grid.scrollToNowTarget(), 220.0);
        // A clock set back never scrolls before the start.
        clock.set(localMs(10, 8, 10, 0));
        // This target follows the clock without a refresh, unlike nowX: at 08:10 it would be 10 ×
        // 6 - 200 = -140, and is held at 0.
        QCOMPARE(grid.scrollToNowTarget(), 0.0);
    }

    // Programme cells sit on the scale; finished ones are not shown.
    void programmesArePlacedOnTheScale()
    {
        TestClock clock(localMs(10, 14, 47, 20));
        Fixture f;
        const auto at = [](int h, int m) { return QDateTime::fromMSecsSinceEpoch(localMs(10, h, m, 0)); };
        // "Sabah" ended before the scale's start at 13:47:20, so it gets no cell. Being over is
        // not enough for that: a programme that ended after the start keeps its cell, as
        // "Haberler" does in aPastProgrammeWithCatchupPlaysFromItsStart.
        f.app.epgServiceProvider()->setPrograms(QStringLiteral("trt1.tr"),
                                                {{QStringLiteral("Sabah"), at(8, 0), at(10, 0), {}, {}},
                                                 {QStringLiteral("Haberler"), at(14, 30), at(15, 0), {}, {}},
                                                 {QStringLiteral("Dizi"), at(15, 0), at(16, 30), {}, {}}});
        // Declared after the fixture, so the grid is destroyed before the AppState it points to.
        EpgGridState grid;
        grid.setAppState(&f.app);
        const QVariantList cells = grid.programmes(QStringLiteral("trt1.tr"));
        QCOMPARE(cells.size(), 2);
        const QVariantMap news = cells[0].toMap();
        QCOMPARE(news.value(u"title"_s).toString(), QStringLiteral("Haberler"));
        // 14:30 is 42 minutes 40 seconds after 13:47:20, cut to 42, so the cell starts at 252. The
        // tick of 14:30 stands at 258, because ticks drop the start's seconds first and count 43
        // minutes from 13:47.
        QCOMPARE(news.value(u"x"_s).toDouble(), 42.0 * 6);
        // Each edge is cut to whole minutes by itself and the width is the difference: 30 minutes,
        // 180 pixels.
        QCOMPARE(news.value(u"width"_s).toDouble(), (72.0 - 42.0) * 6);
        QCOMPARE(news.value(u"time"_s).toString(), QStringLiteral("14:30 – 15:00"));
        QVERIFY(grid.programmes(QStringLiteral("unknown")).isEmpty());
    }

    // Choosing a channel cell makes it the channel now playing and opens it with the guide's
    // channels as zap list.
    void activatingAChannelCellPlaysIt()
    {
        Fixture f;
        EpgGridState grid;
        grid.setAppState(&f.app);
        ChannelListModel guide;
        Channel b = channel(QStringLiteral("b"), StreamType::Live);
        b.epgChannelId = QStringLiteral("b.epg");
        guide.reset(QList<Channel>{channel(QStringLiteral("a"), StreamType::Live), b});
        QCOMPARE(EpgGridState::guideIdOf(&guide, 0), QStringLiteral("a"));
        // The channel's epgChannelId goes before its id "b" when programmes are looked up.
        QCOMPARE(EpgGridState::guideIdOf(&guide, 1), QStringLiteral("b.epg"));

        QSignalSpy plays(&ContentOpener::instance(), &ContentOpener::playRequested);
        grid.activate(&guide, 1);
        QCOMPARE(f.app.nowPlaying()->id, QStringLiteral("b"));
        QCOMPARE(plays.count(), 1);
        QCOMPARE(plays.at(0).at(1).value<ChannelListModel *>()->ids(), (QStringList{u"a"_s, u"b"_s}));
    }

    // A past programme of a channel with an archive plays from its start as a recording; the
    // programme on air, or a past one without an archive, opens the channel.
    void aPastProgrammeWithCatchupPlaysFromItsStart()
    {
        TestClock clock(localMs(10, 14, 47, 20));
        Fixture f;
        EpgService *epg = f.app.epgServiceProvider();
        epg->setStorePath({});
        // The catch-up address expected below is put together from the host, user name and
        // password here and the channel's streamId.
        Playlist playlist;
        playlist.id = u"x"_s;
        playlist.type = PlaylistType::xtream;
        playlist.xtreamHost = u"http://srv:8080"_s;
        playlist.xtreamUsername = u"u"_s;
        playlist.xtreamPassword = u"p"_s;
        Channel archived = channel(u"a"_s, StreamType::Live);
        archived.hasCatchup = true;
        archived.streamId = 42;
        Channel plain = channel(u"b"_s, StreamType::Live);
        plain.streamId = 43;
        epg->setSource(playlist, std::make_shared<const QList<Channel>>(QList<Channel>{archived, plain}));
        const auto at = [](int h, int m) { return QDateTime::fromMSecsSinceEpoch(localMs(10, h, m, 0)); };
        const QList<EpgProgram> programmes{{u"Haberler"_s, at(14, 0), at(14, 30), {}, {}},
                                           {u"Dizi"_s, at(14, 30), at(15, 30), {}, {}}};
        epg->setPrograms(u"a"_s, programmes);
        epg->setPrograms(u"b"_s, programmes);
        EpgGridState grid;
        grid.setAppState(&f.app);
        ChannelListModel guide;
        guide.reset(QList<Channel>{archived, plain});

        const QVariantList cells = grid.programmes(u"a"_s);
        QCOMPARE(cells.size(), 2);
        QVERIFY(cells[0].toMap().value(u"past"_s).toBool());
        QVERIFY(cells[1].toMap().value(u"onAir"_s).toBool());
        QVERIFY(grid.canWatchFromStart(&guide, 0, localMs(10, 14, 0, 0)));
        QVERIFY(!grid.canWatchFromStart(&guide, 1, localMs(10, 14, 0, 0)));

        QSignalSpy vod(&ContentOpener::instance(), &ContentOpener::vodPlayRequested);
        QSignalSpy live(&ContentOpener::instance(), &ContentOpener::playRequested);
        grid.activateProgramme(&guide, 0, localMs(10, 14, 0, 0));
        QCOMPARE(vod.count(), 1);
        const QVariantMap record = vod.at(0).at(0).toMap();
        // The address carries the start in UTC, while the programme was set in local time;
        // formatting the same instant keeps the expected text right in other time zones. The 30
        // before it is the programme's length in minutes.
        const QString start =
            QDateTime::fromMSecsSinceEpoch(localMs(10, 14, 0, 0), Qt::UTC).toString(u"yyyy-MM-dd:HH-mm"_s);
        QCOMPARE(record.value(u"streamUrl"_s).toString(), u"http://srv:8080/timeshift/u/p/30/"_s + start + u"/42.ts"_s);
        QCOMPARE(record.value(u"streamType"_s).toInt(), int(StreamType::Movie));
        QCOMPARE(record.value(u"name"_s).toString(), u"Haberler"_s);
        QCOMPARE(live.count(), 0);

        // First the programme on air of the channel with an archive, then the ended one of the
        // channel without. Both take the live signal, and "b" stays as now playing because it was
        // opened last.
        grid.activateProgramme(&guide, 0, localMs(10, 14, 30, 0));
        grid.activateProgramme(&guide, 1, localMs(10, 14, 0, 0));
        QCOMPARE(vod.count(), 1);
        QCOMPARE(live.count(), 2);
        QCOMPARE(f.app.nowPlaying()->id, u"b"_s);
    }
};

QTEST_GUILESS_MAIN(TestEpgGridState)
#include "tst_epg_grid_state.moc"
