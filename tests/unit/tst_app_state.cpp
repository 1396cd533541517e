/*
 * Exercises AppState with its derived lists, the list rules as plain functions, and the programme
 * guide lookups. The AppState tests share one pattern: Fixture puts a catalogue into a temporary
 * store or a fake source, a playlist is loaded through the channels notifier, and the list models
 * are read for ids and resets. Some lists are recomputed asynchronously, so tests wait for
 * derivedListsSettled() before they count or compare. A gate in the fake source can hold a load
 * halfway, which makes the state during a download visible.
 */
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "providers/derived_lists.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"

#include <QCoroSignal>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <vector>

using namespace test_support;

namespace {

// A fixed start for TestClock, in milliseconds since the epoch, so watch times and programme times
// differ by exactly what a test advances.
constexpr qint64 kNow = 1'750'000'000'000;

Playlist playlist(const QString &id)
{
    return m3uPlaylist(id, QStringLiteral("Liste ") + id, QUrl(QStringLiteral("http://lists.test/") + id));
}

// A catalogue: two live channels in two groups, an adult one, movies and a series.
QList<Channel> catalogue()
{
    // Tests rely on this order and on the numbers: index 4 is m2, favourites follow the
    // catalogue's order, and m2 with 30 is newer than m1 with 10.
    return {channel(QStringLiteral("l1"), StreamType::Live, QStringLiteral("News")),
            channel(QStringLiteral("l2"), StreamType::Live, QStringLiteral("Sport")),
            channel(QStringLiteral("lx"), StreamType::Live, QStringLiteral("XXX 18+")),
            channel(QStringLiteral("m1"), StreamType::Movie, QStringLiteral("Film"), 10),
            channel(QStringLiteral("m2"), StreamType::Movie, QStringLiteral("Film"), 30),
            channel(QStringLiteral("s1"), StreamType::Series, QStringLiteral("Dizi"), 5)};
}

// A state over a temporary store whose sources are held back until a gate opens.
struct Fixture
{
    // The source callback captures this and reads gate, sources and fetches when it runs, so a
    // test may replace them after construction. All three are declared before state, as are the
    // store and the locale it points to, and so they outlive it.
    Fixture()
        : locale(store.db())
        , state(AppState::Dependencies{&store.db(),
                                       &locale,
                                       [this](Playlist p) -> QCoro::Task<QList<Channel>> {
                                           // Counted before the wait, so a test that sees the
                                           // number rise knows that the load has reached the
                                           // source.
                                           ++fetches;
                                           // A copy of the pointer keeps this gate alive while the
                                           // coroutine is suspended, even if the test puts a new
                                           // gate in the fixture meanwhile.
                                           const std::shared_ptr<FakeGate> held = gate;
                                           // A gate that is already open will not signal again, so
                                           // waiting for it would never end.
                                           if (!held->isOpen()) {
                                               auto opened = qCoro(held.get(), &FakeGate::opened);
                                               co_await std::move(opened);
                                           }
                                           // Looked up after the wait; an id without an entry
                                           // yields an empty list.
                                           co_return sources.value(p.id);
                                       },
                                       {},
                                       {}})
    {
        // Open from the start, so loads run straight through unless a test swaps in a new, closed
        // gate.
        gate->open();
    }

    // Fills the channel cache, from which a playlist then loads without asking the source; fetches
    // stays at 0.
    void cache(const QString &id, const QList<Channel> &channels) { await(store.db().cacheChannels(id, channels)); }

    TempStore store;
    LocaleNotifier locale;
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    QHash<QString, QList<Channel>> sources;
    int fetches = 0;
    AppState state;
};

// Lets a test go on while the load is held at the gate, where await() would block until the end.
// The playlist is taken by value because the coroutine outlives the caller's temporary. The done
// flag is written at the end, so it must live until then.
QCoro::Task<void> loadDetached(ChannelsNotifier *n, Playlist p, bool *done)
{
    auto load = n->loadFromPlaylist(std::move(p));
    co_await std::move(load);
    *done = true;
}

// Without an item the entry holds only position and duration, and a list must find the name and
// address in the catalogue.
WatchUpdate progress(qint64 pos, qint64 dur, std::optional<QJsonObject> item = std::nullopt)
{
    return WatchUpdate{pos, dur, std::move(item)};
}

QJsonObject item(const QString &name, const QString &url)
{
    return QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("url"), url}};
}

} // namespace

// Each test makes its own store, so nothing carries over from one to the next. TestClock is
// created before anything is saved in the tests that depend on the order of watch times.
class TestAppState : public QObject
{
    Q_OBJECT

private slots:
    void favoritesFollowToggle()
    {
        Fixture f;
        f.cache(QStringLiteral("1"), catalogue());
        // The model is fetched before any channel is loaded and read through the same pointer to
        // the end: toggles update it in place.
        ChannelListModel *favorites = f.state.favoritesProvider();
        await(f.state.channelsProvider()->loadFromPlaylist(playlist(QStringLiteral("1"))));
        QCOMPARE(favorites->count(), 0);

        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("m2")));
        QCOMPARE(favorites->ids(), QStringList{QStringLiteral("m2")});
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("l1")));
        // l1 was added last but comes first, because favourites keep the catalogue's order and not
        // the order of the toggles.
        QCOMPARE(favorites->ids(), (QStringList{QStringLiteral("l1"), QStringLiteral("m2")}));
        QCOMPARE(favorites->data(favorites->index(0), ChannelListModel::IsFavoriteRole).toBool(), true);
    }

    void hiddenAdultFavoriteIsNotShown()
    {
        Fixture f;
        f.cache(QStringLiteral("1"), catalogue());
        await(f.store.db().toggleFavorite(QStringLiteral("lx")));
        await(f.store.db().toggleFavorite(QStringLiteral("l2")));
        // Set before the load, with both favourites already stored, so lx is held back by its
        // adult group and not for lack of a favourite mark.
        await(f.store.db().setHideAdultContent(true));
        await(f.state.channelsProvider()->loadFromPlaylist(playlist(QStringLiteral("1"))));
        QCOMPARE(f.state.favoritesProvider()->ids(), QStringList{QStringLiteral("l2")});
        QVERIFY(!f.state.filteredChannelsProvider()->ids().contains(QStringLiteral("lx")));

        await(f.store.db().setHideAdultContent(false));
        await(f.state.channelsProvider()->loadFromPlaylist(playlist(QStringLiteral("1"))));
        // The mark on lx survived being hidden: it returns after a reload with the setting off,
        // without another toggle.
        QCOMPARE(f.state.favoritesProvider()->ids(), (QStringList{QStringLiteral("l2"), QStringLiteral("lx")}));
    }

    void historyVersionRefreshesContinueWatching()
    {
        TestClock clock(kNow);
        Fixture f;
        f.cache(QStringLiteral("1"), catalogue());
        await(f.state.channelsProvider()->loadFromPlaylist(playlist(QStringLiteral("1"))));
        // 50 of 100 is within the range for continuing, so m1 is in both lists. The live channel
        // one second later has no progress and shows up in the history only, ahead of m1 because
        // it is newer.
        await(f.store.db().saveLastWatched(QStringLiteral("m1"), progress(50, 100)));
        clock.advance(1000);
        await(f.store.db().saveLastWatched(QStringLiteral("l1")));
        ChannelListModel *row = f.state.continueWatchingProvider();
        ChannelListModel *recent = f.state.watchHistoryProvider();
        QTRY_VERIFY(f.state.derivedListsSettled());
        QCOMPARE(row->ids(), QStringList{QStringLiteral("m1")});
        QCOMPARE(recent->ids(), (QStringList{QStringLiteral("l1"), QStringLiteral("m1")}));

        await(f.store.db().removeWatchEntry(QStringLiteral("m1")));
        // The store alone does not reach the views; the version does.
        QVERIFY(f.state.derivedListsSettled());
        QCOMPARE(row->ids(), QStringList{QStringLiteral("m1")});
        f.state.bumpHistoryVersion();
        QCOMPARE(f.state.historyVersion(), 1);
        // The row is recomputed asynchronously after the version changes, so the count is retried.
        QTRY_COMPARE(row->count(), 0);
        QCOMPARE(recent->ids(), QStringList{QStringLiteral("l1")});
    }

    void loadingEmptiesDerivedListsButRefreshKeepsThem()
    {
        TestClock clock(kNow);
        Fixture f;
        f.cache(QStringLiteral("1"), catalogue());
        f.sources.insert(QStringLiteral("1"), catalogue());
        // Playlist 2 is a source only and never cached, so switching to it has to fetch.
        f.sources.insert(QStringLiteral("2"), {channel(QStringLiteral("z"), StreamType::Live, QStringLiteral("News"))});
        await(f.store.db().toggleFavorite(QStringLiteral("l1")));
        await(f.store.db().saveLastWatched(QStringLiteral("l2")));
        ChannelsNotifier *channels = f.state.channelsProvider();
        const QList<ChannelListModel *> views = {f.state.favoritesProvider(), f.state.watchHistoryProvider(),
                                                 f.state.filteredChannelsProvider(), f.state.latestMoviesProvider(),
                                                 f.state.latestSeriesProvider()};
        await(channels->loadFromPlaylist(playlist(QStringLiteral("1"))));
        QTRY_VERIFY(f.state.derivedListsSettled());
        // Every view starts filled; otherwise the later checks for empty views would pass without
        // proof.
        for (ChannelListModel *view : views)
            QVERIFY(view->count() > 0);

        // A refresh of the shown playlist keeps everything filled while it downloads.
        await(f.store.db().clearChannelCache(QStringLiteral("1")));
        f.gate = std::make_shared<FakeGate>();
        // A view could be emptied and refilled between two looks at its count, so the resets are
        // counted as well. The spies sit behind pointers because QSignalSpy can be neither copied
        // nor moved.
        std::vector<std::unique_ptr<QSignalSpy>> resets;
        for (ChannelListModel *view : views)
            resets.push_back(std::make_unique<QSignalSpy>(view, &QAbstractItemModel::modelReset));
        bool refreshed = false;
        auto refresh = loadDetached(channels, playlist(QStringLiteral("1")), &refreshed);
        // One fetch means the load now waits at the gate; the checks that follow look at the
        // middle of a refresh.
        QTRY_COMPARE(f.fetches, 1);
        for (qsizetype i = 0; i < views.size(); ++i) {
            QVERIFY(views[i]->count() > 0);
            QCOMPARE(resets[static_cast<std::size_t>(i)]->count(), 0);
        }
        f.gate->open();
        // The refresh has to finish before the gate is replaced, so that the next count of 2
        // belongs to the switch alone.
        QTRY_VERIFY(refreshed);

        // Another playlist: nothing to show until it arrives.
        f.gate = std::make_shared<FakeGate>();
        bool switched = false;
        auto other = loadDetached(channels, playlist(QStringLiteral("2")), &switched);
        QTRY_COMPARE(f.fetches, 2);
        QVERIFY(channels->isLoading());
        // Unlike during the refresh, the old channels belong to another playlist and must not stay
        // on screen.
        for (ChannelListModel *view : views)
            QCOMPARE(view->count(), 0);
        f.gate->open();
        QTRY_VERIFY(switched);
        QCOMPARE(f.state.filteredChannelsProvider()->ids(), QStringList{QStringLiteral("z")});
    }

    // Counts model resets to show which inputs each list depends on: category for the filtered
    // list, history for continue watching, channel changes for latest and favourites.
    void derivedListsRecomputeOnlyForWhatTheyWatch()
    {
        Fixture f;
        f.cache(QStringLiteral("1"), catalogue());
        await(f.state.channelsProvider()->loadFromPlaylist(playlist(QStringLiteral("1"))));
        ChannelListModel *filtered = f.state.filteredChannelsProvider();
        ChannelListModel *latest = f.state.latestMoviesProvider();
        ChannelListModel *favorites = f.state.favoritesProvider();
        ChannelListModel *continuing = f.state.continueWatchingProvider();
        QTRY_VERIFY(f.state.derivedListsSettled());
        // The spies start after the lists have settled, so the first fill is not counted.
        QSignalSpy filteredResets(filtered, &QAbstractItemModel::modelReset);
        QSignalSpy latestResets(latest, &QAbstractItemModel::modelReset);
        QSignalSpy favoriteResets(favorites, &QAbstractItemModel::modelReset);
        QSignalSpy continueResets(continuing, &QAbstractItemModel::modelReset);

        f.state.setSelectedCategory(QStringLiteral("Sport"));
        QCOMPARE(filtered->ids(), QStringList{QStringLiteral("l2")});
        f.state.bumpHistoryVersion();
        f.state.setSearchQuery(QStringLiteral("film"));
        QTRY_VERIFY(f.state.derivedListsSettled());
        // One reset for the category and none for the history or the search text, which the
        // filtered list does not follow. The single reset of the continue list comes from the
        // bumped history version.
        QCOMPARE(filteredResets.count(), 1);
        QCOMPARE(latestResets.count(), 0);
        QCOMPARE(favoriteResets.count(), 0);
        QCOMPARE(continueResets.count(), 1);

        f.state.setSelectedCategory(std::nullopt);
        // No category means all groups, yet lx stays out because its group is adult, and movies
        // and series are not part of this list.
        QCOMPARE(filtered->ids(), (QStringList{QStringLiteral("l1"), QStringLiteral("l2")}));
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("m1")));
        QTRY_VERIFY(f.state.derivedListsSettled());
        // Toggling changes the channel data itself, so the latest movies are rebuilt too, although
        // their order stays m2 (30) before m1 (10).
        QCOMPARE(latestResets.count(), 1);
        QCOMPARE(favoriteResets.count(), 1);
        QCOMPARE(latest->ids(), (QStringList{QStringLiteral("m2"), QStringLiteral("m1")}));
        QCOMPARE(f.state.latestSeriesProvider()->ids(), QStringList{QStringLiteral("s1")});
    }

    // Positions are out of a duration of 1000, so 20 is exactly 2 % and 920 exactly 92 %. The
    // lower bound belongs to the range and the upper one does not; a position beyond the end
    // counts as watched.
    void continueWatchingRules_data()
    {
        QTest::addColumn<qint64>("position");
        QTest::addColumn<bool>("listed");
        QTest::newRow("1 %") << qint64(10) << false;
        QTest::newRow("2 %") << qint64(20) << true;
        QTest::newRow("50 %") << qint64(500) << true;
        QTest::newRow("91.9 %") << qint64(919) << true;
        QTest::newRow("92 %") << qint64(920) << false;
        QTest::newRow("past the end") << qint64(1500) << false;
    }

    void continueWatchingRules()
    {
        QFETCH(qint64, position);
        QFETCH(bool, listed);
        TempStore store;
        await(store.db().saveLastWatched(QStringLiteral("m1"), progress(position, 1000)));
        // Called directly on a catalogue and a store, without AppState, so nothing asynchronous is
        // involved.
        const QList<Channel> out = derived::continueWatching(catalogue(), store.db());
        QCOMPARE(idsOf(out), listed ? QStringList{QStringLiteral("m1")} : QStringList());
    }

    void continueWatchingMakesEpisodesAndCaps()
    {
        TestClock clock(kNow);
        TempStore store;
        DatabaseService &db = store.db();
        // Oldest first: the history lists the newest first.
        for (int i = 0; i < 22; ++i) {
            await(db.saveLastWatched(QStringLiteral("ep_%1").arg(i),
                                     progress(300, 1000,
                                              item(QStringLiteral("TR: Bölüm %1 HD").arg(i),
                                                   QStringLiteral("http://s.test/%1.mkv").arg(i)))));
            clock.advance(1000);
        }
        // Saved with a name and address unlike the catalogue's, so the result shows which of the
        // two was used.
        await(db.saveLastWatched(QStringLiteral("m2"),
                                 progress(300, 1000, item(QStringLiteral("x"), QStringLiteral("u")))));
        clock.advance(1000);
        await(db.saveLastWatched(QStringLiteral("l1"), progress(300, 1000))); // live, no item: skipped
        clock.advance(1000);
        await(db.saveLastWatched(QStringLiteral("gone"), progress(300, 1000))); // no channel, no item: skipped

        const QList<Channel> out = derived::continueWatching(catalogue(), db);
        // 22 episodes and m2 qualify, 23 in all. The limit leaves m2 and the 19 newest episodes,
        // ep_21 down to ep_3.
        QCOMPARE(out.size(), derived::kContinueWatchingLimit);
        // The catalogue's movie wins over the stored item.
        QCOMPARE(out[0], catalogue()[4]);
        const Channel &episode = out[1];
        QCOMPARE(episode.id, QStringLiteral("ep_21"));
        QCOMPARE(episode.name, QStringLiteral("TR: Bölüm 21 HD"));
        QCOMPARE(episode.displayName, Channel::cleanName(episode.name));
        // Guards the comparison above: if cleaning left this name as it was, an uncleaned display
        // name would pass too.
        QVERIFY(episode.displayName != episode.name);
        QCOMPARE(episode.streamUrl, QStringLiteral("http://s.test/21.mkv"));
        QCOMPARE(episode.streamType, StreamType::Movie);
        QVERIFY(!episode.isFavorite);
        // Newest first, 20 in all: the two oldest episodes fall off.
        QCOMPARE(out.last().id, QStringLiteral("ep_3"));
    }

    void latestOrdersByAddedAndCaps()
    {
        QList<Channel> list;
        // Every seventh movie (0, 7, 14, 21, 28) has no added value, which leaves 28 that do.
        // Those come first from m32 downwards, and the last two places go to m0 and m7.
        for (int i = 0; i < 33; ++i)
            list << channel(QStringLiteral("m%1").arg(i), StreamType::Movie, std::nullopt,
                            i % 7 == 0 ? std::nullopt : std::optional<qint64>(i));
        // Its value is the highest of all, so it would lead the list if the type were not checked.
        list << channel(QStringLiteral("s"), StreamType::Series, std::nullopt, 1000);
        // The result holds row numbers into the list rather than channels, so it is valid only as
        // long as the list is unchanged.
        const QList<qsizetype> rows = derived::latestRows(list, StreamType::Movie);
        QCOMPARE(rows.size(), derived::kLatestLimit);
        QCOMPARE(list[rows.first()].id, QStringLiteral("m32"));
        QCOMPARE(list[rows[1]].id, QStringLiteral("m31"));
        // Items without "added" count as 0 and keep catalogue order at the end.
        QCOMPARE(list[rows.last()].id, QStringLiteral("m7"));
        QCOMPARE(list[rows[rows.size() - 2]].id, QStringLiteral("m0"));
    }

    void settableEntries()
    {
        Fixture f;
        await(f.store.db().setSmartRecs(false));
        QCOMPARE(f.state.smartRecs(), false);
        QSignalSpy active(&f.state, &AppState::activePlaylistProviderChanged);
        f.state.setActivePlaylist(playlist(QStringLiteral("7")));
        QCOMPARE(f.state.activePlaylistMap().value(QStringLiteral("name")).toString(), QStringLiteral("Liste 7"));
        QVERIFY(!f.state.activePlaylistMap().contains(QStringLiteral("xtreamPassword")));
        f.state.setActivePlaylist(playlist(QStringLiteral("7")));
        // Setting an equal playlist a second time is no change and sends no signal.
        QCOMPARE(active.count(), 1);
        f.state.setLiveCategoryValue(QStringLiteral("News"));
        QCOMPARE(f.state.liveCategory(), std::optional<QString>(QStringLiteral("News")));
        // An invalid QVariant clears the category; it does not become an empty name.
        f.state.setLiveCategoryValue(QVariant());
        QVERIFY(!f.state.liveCategory());
        QVERIFY(f.state.searchFilters() == SearchFilters());
        QVERIFY(f.state.localeProvider() == &f.locale);
        // Two calls give the same service, not a new one each time.
        QVERIFY(f.state.epgServiceProvider() == f.state.epgServiceProvider());
    }

    void epgLookups()
    {
        TestClock clock(kNow);
        EpgService epg;
        Channel c = channel(QStringLiteral("c"), StreamType::Live);
        // Without a guide id of its own a channel is looked up by its channel id; once
        // epgChannelId is set, that one is used.
        QCOMPARE(EpgService::guideIdOf(c), QStringLiteral("c"));
        c.epgChannelId = QStringLiteral("guide.c");
        QCOMPARE(EpgService::guideIdOf(c), QStringLiteral("guide.c"));
        // An unknown guide id is no error: there is no current programme and the upcoming list is
        // empty.
        QVERIFY(!epg.getCurrentProgram(QStringLiteral("guide.c")));
        QVERIFY(epg.getUpcomingPrograms(QStringLiteral("guide.c")).isEmpty());

        const auto at = [](qint64 minutes) { return QDateTime::fromMSecsSinceEpoch(kNow + minutes * 60'000, Qt::UTC); };
        QList<EpgProgram> programs;
        programs << EpgProgram{QStringLiteral("past"), at(-60), at(-30), {}, {}};
        programs << EpgProgram{QStringLiteral("now"), at(-30), at(30), {}, {}};
        // Half-hour programmes without gaps: "next 0" runs from minute 30 to 60, "next 1" from 60
        // to 90. With "now" that makes 26 that have not ended.
        for (int i = 0; i < 25; ++i)
            programs << EpgProgram{QStringLiteral("next %1").arg(i), at(30 + i * 30), at(60 + i * 30), {}, {}};
        epg.setPrograms(QStringLiteral("guide.c"), programs);
        QCOMPARE(epg.getCurrentProgram(QStringLiteral("guide.c"))->title, QStringLiteral("now"));
        const QList<EpgProgram> upcoming = epg.getUpcomingPrograms(QStringLiteral("guide.c"));
        QCOMPARE(upcoming.size(), EpgService::kUpcomingLimit);
        // The programme on air opens the upcoming list, while the one already over is left out.
        QCOMPARE(upcoming.first().title, QStringLiteral("now"));
        // Exactly at minute 30 "now" ends and "next 0" starts; the start belongs to a programme
        // and the end does not, so there is a single answer.
        clock.advance(30 * 60'000);
        QCOMPARE(epg.getCurrentProgram(QStringLiteral("guide.c"))->title, QStringLiteral("next 0"));
    }
};

// The list models need only a core application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestAppState)
#include "tst_app_state.moc"
