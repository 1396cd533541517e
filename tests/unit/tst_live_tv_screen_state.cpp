/*
 * Checks the state behind the live TV screen without a window: grouping, search, recent and
 * favourite rows, reloading, and handing a chosen row to the player. Each test builds its own
 * Fixture, which joins a temporary store, a locale notifier and an AppState whose channel source
 * the test controls. A catalogue enters through Fixture::load, passes through the app's channels
 * provider to the screen, and is read back from the screen's models, mostly as lists of ids. A
 * gate, a failure flag and a fetch counter let a test hold back, break or count the loads. Typed
 * searches and long catalogues finish later, so those tests wait for the state to settle before
 * they compare.
 */
#include "app/content_opener.h"
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/live_tv/live_tv_screen_state.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QCoroSignal>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

// Shared by load() and the cache check in refreshTwiceLoadsOnce, which must ask for the same
// playlist.
const QString kPlaylistId = QStringLiteral("p1");

Channel live(const QString &id, const QString &name, const std::optional<QString> &group = std::nullopt)
{
    Channel c(id, name, QStringLiteral("http://streams.test/") + id, std::nullopt);
    c.groupTitle = group;
    return c;
}

// A channel the live TV screen has to leave out; tests mix it in to see that it is not counted or
// listed.
Channel movie(const QString &id, const QString &group = QStringLiteral("Film"))
{
    return channel(id, StreamType::Movie, group);
}

QStringList idsOf(const ChannelListModel *model)
{
    return model->ids();
}

// The live TV state over a temporary store and a shared state whose source can be held back.
struct Fixture
{
    // Members are built in the order they are declared, not as listed here: store before locale,
    // and both before app, which takes their addresses. Destruction runs the other way, so screen
    // goes before the app and store it points to. The source lambda holds this, so a Fixture must
    // not be copied or moved.
    Fixture()
        : locale(store.db())
        , app(AppState::Dependencies{&store.db(),
                                     &locale,
                                     [this](Playlist) -> QCoro::Task<QList<Channel>> {
                                         // Counted on entry, before the gate, so a test can see
                                         // that a load has started while it is still held back.
                                         ++fetches;
                                         // Keeps its own reference for the time the coroutine is
                                         // suspended: a test may put another gate into the fixture
                                         // meanwhile.
                                         const std::shared_ptr<FakeGate> held = gate;
                                         // An open gate must be passed without waiting, because
                                         // the await ends only when the signal is emitted again.
                                         if (!held->isOpen()) {
                                             auto opened = qCoro(held.get(), &FakeGate::opened);
                                             co_await std::move(opened);
                                         }
                                         // Read after the gate, so the outcome is decided at
                                         // release: failSource and source may still be changed
                                         // while the load is held.
                                         if (failSource)
                                             throw UserError(QStringLiteral("Sunucuya ulaşılamadı"));
                                         co_return source;
                                     },
                                     {},
                                     {}})
    {
        // Loads run straight through by default. A test that wants to hold one puts a fresh gate
        // in place and opens it later.
        gate->open();
        screen.setDependencies(&app, &store.db());
    }

    // Publishes a catalogue as the active playlist's channels.
    void load(const QList<Channel> &channels)
    {
        // The order matters: the source must hold the channels before the fetch, and the playlist
        // must be active before activePlaylist() is dereferenced. When this returns the provider
        // has finished, though a long catalogue may still be being indexed.
        source = channels;
        app.setActivePlaylist(
            m3uPlaylist(kPlaylistId, QStringLiteral("Ev"), QUrl(QStringLiteral("http://lists.test/p1"))));
        await(app.channelsProvider()->loadFromPlaylist(*app.activePlaylist()));
    }

    // Types a text and waits for both delays: first the typing pause, until query() takes over the
    // text exactly as typed, spaces included, then a possible search on a worker. After that
    // channels() holds the result.
    void search(const QString &text)
    {
        screen.setSearchText(text);
        QTRY_COMPARE(screen.query(), text);
        QTRY_VERIFY(!screen.listPending());
    }

    // The declaration order from here on is also the order of construction; app and screen depend
    // on what stands above them.
    TempStore store;
    LocaleNotifier locale;
    // Shared, because a suspended load holds it too.
    std::shared_ptr<FakeGate> gate = std::make_shared<FakeGate>();
    // What the next fetch returns. Changing it has no effect on the screen until a reload.
    QList<Channel> source;
    bool failSource = false;
    // Number of times the source was asked, held and failed loads included.
    int fetches = 0;
    AppState app;
    LiveTvScreenState screen;
};

} // namespace

class TestLiveTvScreenState : public QObject
{
    Q_OBJECT

private slots:
    // Groups appear in the order they first occur; channels without a group title are u"Diğer"_s;
    // movies are not live channels.
    void indexGroupsInFirstOccurrenceOrder()
    {
        Fixture f;
        // Six channels, of which five are live. Spor comes first with a and c although b stands
        // between them, and both d (no title) and e (empty title) fall into the group for channels
        // without one.
        f.load({live(u"a"_s, u"Spor 1"_s, QStringLiteral("Spor")), movie(u"m1"_s),
                live(u"b"_s, u"Haber 1"_s, QStringLiteral("Haber")), live(u"c"_s, u"Spor 2"_s, QStringLiteral("Spor")),
                live(u"d"_s, u"Yerel 1"_s), live(u"e"_s, u"Yerel 2"_s, QString())});

        QCOMPARE(f.screen.liveCount(), 5);
        const QList<LiveTvIndex::Category> expected{
            {QStringLiteral("Spor"), 2}, {QStringLiteral("Haber"), 1}, {QStringLiteral("Diğer"), 2}};
        QCOMPARE(f.screen.index().categories, expected);

        // The grid: u"Tüm kanallar"_s with every live channel first, then the groups as shown.
        const CategoryListModel *tiles = f.screen.categories();
        // Three groups and the tile for all channels in front, so group number n of the index is
        // tile n + 1.
        QCOMPARE(tiles->rowCount(), 4);
        const auto at = [tiles](int row, int role) { return tiles->data(tiles->index(row), role); };
        QCOMPARE(at(0, CategoryListModel::IsAllRole).toBool(), true);
        QCOMPARE(at(0, CategoryListModel::CountRole).toInt(), 5);
        QCOMPARE(at(0, CategoryListModel::IconRole).toString(), QStringLiteral("apps"));
        // The tile carries the special id and not its label, because this is the value that open()
        // takes.
        QCOMPARE(at(0, CategoryListModel::GroupTitleRole).toString(), LiveTvIndex::allId());
        QCOMPARE(at(3, CategoryListModel::LabelRole).toString(), QStringLiteral("Diğer"));
        QCOMPARE(at(3, CategoryListModel::IconRole).toString(), QStringLiteral("live_tv"));
        QCOMPARE(at(1, CategoryListModel::IconRole).toString(), QStringLiteral("sports_soccer"));

        f.screen.open(QStringLiteral("Diğer"));
        QCOMPARE(idsOf(f.screen.channels()), (QStringList{u"d"_s, u"e"_s}));
        f.screen.open(LiveTvIndex::allId());
        QCOMPARE(idsOf(f.screen.channels()), (QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s}));
        QCOMPARE(f.screen.title(), QStringLiteral("Tüm kanallar"));
        // A group that is not in the catalogue can still be opened: the list is empty, and the
        // title drops the prefix before "Spor".
        f.screen.open(QStringLiteral("TR ★ Spor"));
        QCOMPARE(f.screen.title(), QStringLiteral("Spor"));
        QVERIFY(f.screen.channels()->count() == 0);
    }

    void searchMatchesEveryFoldedWord_data()
    {
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("expected");
        const QString all = LiveTvIndex::allId();
        // Both words have to occur: b1 and b2 have "bein" and "1", while b3 has only "bein" and a
        // "2".
        QTest::newRow("bein 1") << all << u"bein 1"_s << QStringList{u"b1"_s, u"b2"_s};
        QTest::newRow("words in any order") << all << u"spor haber"_s << QStringList{u"sh"_s, u"hs"_s};
        // The Turkish capital İ has to fold to a plain i, or "BEİN" would not match "beIN".
        QTest::newRow("dotted capital I folds") << all << u"BEİN 2"_s << QStringList{u"b3"_s};
        // Folding leaves no word to look for, which counts as no filter: all seven channels stay,
        // in catalogue order.
        QTest::newRow("punctuation only keeps the list")
            << all << u" - "_s << QStringList{u"b1"_s, u"b2"_s, u"b3"_s, u"sh"_s, u"hs"_s, u"sm"_s, u"x"_s};
        // hs has "Spor" in its name too, but lies in the group Haber and so stays out.
        QTest::newRow("inside the open group only") << u"Spor"_s << u"spor"_s << QStringList{u"sh"_s, u"sm"_s};
        QTest::newRow("nothing found") << all << u"cnn"_s << QStringList{};
    }
    void searchMatchesEveryFoldedWord()
    {
        QFETCH(QString, category);
        QFETCH(QString, query);
        QFETCH(QStringList, expected);
        Fixture f;
        f.load({live(u"b1"_s, u"beIN SPORTS 1 HD"_s, QStringLiteral("beIN")),
                live(u"b2"_s, u"BEIN Sports 1"_s, QStringLiteral("beIN")),
                live(u"b3"_s, u"beIN Sports 2"_s, QStringLiteral("beIN")),
                live(u"sh"_s, u"Spor Haber"_s, QStringLiteral("Spor")),
                live(u"hs"_s, u"Haber Spor TV"_s, QStringLiteral("Haber")),
                live(u"sm"_s, u"Spor Max"_s, QStringLiteral("Spor")), live(u"x"_s, u"Kanal Ş"_s)});
        // Opened before searching, since changing the view clears the search text.
        f.screen.open(category);
        f.search(query);
        QCOMPARE(idsOf(f.screen.channels()), expected);
    }

    // Typing is applied once it pauses for 250 ms; every key starts the pause again.
    void searchWaitsForTypingToPause()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s), live(u"b"_s, u"Beta"_s)});
        f.screen.open(LiveTvIndex::allId());
        QElapsedTimer clock;
        clock.start();
        f.screen.setSearchText(QStringLiteral("al"));
        QTest::qWait(150);
        QCOMPARE(f.screen.query(), QString());
        f.screen.setSearchText(QStringLiteral("alp"));
        const qint64 lastKey = clock.elapsed();
        // By now about 300 ms have passed since the first key, more than the 250 ms pause, yet the
        // query is still empty: the second key at about 150 ms started the pause anew, so it ends
        // at about 400 ms.
        QTest::qWait(150);
        QCOMPARE(f.screen.query(), QString());
        // Until the pause ends the unfiltered list stays, so "Beta" is still there.
        QCOMPARE(f.screen.channels()->count(), 2);
        QTRY_COMPARE(f.screen.query(), QStringLiteral("alp"));
        // The 5 ms allow for a timer that fires slightly early and for the clock being read after
        // the key was set.
        QVERIFY(clock.elapsed() - lastKey >= LiveTvScreenState::kSearchDelayMs - 5);
        QCOMPARE(idsOf(f.screen.channels()), QStringList{u"a"_s});
    }

    // On the categories view a search replaces the rows and the grid by the results over every
    // live channel; clearing it brings them back.
    void searchOnTheCategoriesView()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Show TV"_s, QStringLiteral("Ulusal")),
                live(u"b"_s, u"Star TV"_s, QStringLiteral("Ulusal")), live(u"c"_s, u"TV8"_s, QStringLiteral("Ulusal")),
                movie(u"m"_s)});
        QVERIFY(!f.screen.inCategory());
        QVERIFY(!f.screen.searching());
        // No category is open and nothing is searched, so there are no rows; the grid takes their
        // place.
        QCOMPARE(f.screen.channels()->count(), 0);
        f.search(QStringLiteral("tv"));
        QVERIFY(f.screen.searching());
        // "tv" is found in "TV8" as well, so a word need not stand alone. The movie is not
        // searched.
        QCOMPARE(idsOf(f.screen.channels()), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        // Spaces alone hold no word. On this view that means no search at all, so the rows go away
        // again instead of showing all channels.
        f.search(QStringLiteral("   "));
        QVERIFY(!f.screen.searching());
        QCOMPARE(f.screen.channels()->count(), 0);
    }

    // Long lists are searched on a worker; the answer is the same.
    void longListsAreSearchedOffTheUiThread()
    {
        Fixture f;
        QList<Channel> many;
        for (int i = 0; i < 5000; ++i)
            many.append(live(QString::number(i), QStringLiteral("Kanal %1").arg(i), QStringLiteral("G%1").arg(i % 7)));
        // A catalogue this long is indexed on a worker; the count arrives with the index.
        f.load(many);
        // load() returns when the provider is done, which is before the index is. The generous
        // limit is for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(f.screen.liveCount(), 5000, 20000);
        f.screen.open(LiveTvIndex::allId());
        QCOMPARE(f.screen.channels()->count(), 5000);
        // Created after the load, so it counts the changes made by the search alone.
        QSignalSpy pending(&f.screen, &LiveTvScreenState::listPendingChanged);
        f.screen.setSearchText(QStringLiteral("kanal 499"));
        // Two changes are one search: pending goes on when the worker starts and off when its
        // result is in. Waiting for the second avoids reading the list before the answer is there.
        QTRY_COMPARE_WITH_TIMEOUT(pending.count(), 2, 20000);
        QVERIFY(!f.screen.listPending());
        // Substrings anywhere: "1499" holds "499" as well.
        QCOMPARE(idsOf(f.screen.channels()),
                 (QStringList{u"499"_s, u"1499"_s, u"2499"_s, u"3499"_s, u"4499"_s, u"4990"_s, u"4991"_s, u"4992"_s,
                              u"4993"_s, u"4994"_s, u"4995"_s, u"4996"_s, u"4997"_s, u"4998"_s, u"4999"_s}));
    }

    // The recent row: at most 20 live channels of the history, newest first, never movies.
    void recentRowHoldsTwentyLiveChannels()
    {
        // A controlled clock, moved on by a second before each save below, gives every entry its
        // own time and so the history one definite order.
        TestClock clock(1'750'000'000'000);
        Fixture f;
        QList<Channel> catalogue;
        for (int i = 0; i < 30; ++i)
            catalogue.append(live(QStringLiteral("l%1").arg(i), QStringLiteral("Kanal %1").arg(i)));
        for (int i = 0; i < 5; ++i)
            catalogue.append(movie(QStringLiteral("vod_%1").arg(i)));
        f.load(catalogue);
        // Watched in this order: l0, vod_0, l1, vod_1, …; the last one watched comes first.
        QStringList watchedLiveNewestFirst;
        // Saves l0 to l24, with a movie after each of the first five. Prepending leaves l24 at the
        // front of the expected list.
        for (int i = 0; i < 25; ++i) {
            clock.advance(1000);
            await(f.store.db().saveLastWatched(QStringLiteral("l%1").arg(i)));
            watchedLiveNewestFirst.prepend(QStringLiteral("l%1").arg(i));
            if (i < 5) {
                clock.advance(1000);
                await(f.store.db().saveLastWatched(QStringLiteral("vod_%1").arg(i)));
            }
        }
        // Writing to the store directly does not notify the screen; the row is filled only once
        // the history version is raised.
        QCOMPARE(f.screen.recent()->count(), 0);
        f.app.bumpHistoryVersion();
        // The first 20 of the 25 are l24 down to l5; l4 to l0 fall off the end.
        QCOMPARE(idsOf(f.screen.recent()), watchedLiveNewestFirst.mid(0, 20));
    }

    // A long press flips the favourite and says so for two seconds; the list keeps its rows
    // (no reset, so the view keeps its place) and the heart follows the catalogue.
    void longPressTogglesTheFavouriteWithAMessage()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s, QStringLiteral("G")), live(u"b"_s, u"Beta"_s, QStringLiteral("G"))});
        f.screen.open(QStringLiteral("G"));
        // Both spies start after the group was opened, so filling the list does not count as a
        // reset.
        QSignalSpy resets(f.screen.channels(), &QAbstractItemModel::modelReset);
        QSignalSpy changes(f.screen.channels(), &QAbstractItemModel::dataChanged);
        QCOMPARE(f.screen.favorites()->count(), 0);

        f.screen.toggleFavorite(f.screen.channels(), 1);
        // The message is there as soon as the call returns, whereas the favourites row is waited
        // for.
        QCOMPARE(f.screen.message(), QStringLiteral("Beta favorilere eklendi"));
        QTRY_COMPARE(idsOf(f.screen.favorites()), QStringList{u"b"_s});
        QVERIFY(f.screen.channels()->at(1).isFavorite);

        f.screen.toggleFavorite(f.screen.channels(), 1);
        QCOMPARE(f.screen.message(), QStringLiteral("Beta favorilerden çıkarıldı"));
        QTRY_COMPARE(f.screen.favorites()->count(), 0);
        QVERIFY(!f.screen.channels()->at(1).isFavorite);
        QCOMPARE(resets.count(), 0);
        // At least one change for each of the two toggles, reported as changed data and not as a
        // reset.
        QVERIFY(changes.count() >= 2);
        // The removal has to reach the store as well, not only the models.
        QVERIFY(!f.store.db().favoriteIdsSync().contains(QStringLiteral("b")));

        // Counted from the second toggle: 400 ms before the time is up the message still stands,
        // and it must be gone within the second after that.
        QTest::qWait(LiveTvScreenState::kMessageMs - 400);
        QVERIFY(!f.screen.message().isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(f.screen.message(), QString(), 1000);
    }

    // A second press while a reload runs starts nothing; the cache is dropped first.
    void refreshTwiceLoadsOnce()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s)});
        // The one fetch made by load(); the reload below brings the count to 2.
        QCOMPARE(f.fetches, 1);
        // A new gate holds the next fetch, which keeps the reload in progress while the second
        // press is made.
        f.gate = std::make_shared<FakeGate>();
        f.source = {live(u"a"_s, u"Alpha"_s), live(u"b"_s, u"Beta"_s)};

        f.screen.refresh();
        QVERIFY(f.screen.refreshing());
        f.screen.refresh();
        QTRY_COMPARE(f.fetches, 2);
        // Gives a wrongly started second reload time to show up in the counter.
        QTest::qWait(50);
        QCOMPARE(f.fetches, 2);
        // The fetch is still held here, so the empty cache shows that it was dropped before new
        // channels arrived.
        QVERIFY(!await(f.store.db().getCachedChannels(kPlaylistId)).has_value());
        // The list stays on screen while the reload runs.
        QCOMPARE(f.screen.liveCount(), 1);

        f.gate->open();
        QTRY_VERIFY(!f.screen.refreshing());
        QCOMPARE(f.fetches, 2);
        QCOMPARE(f.screen.liveCount(), 2);
        // A reload that succeeds says nothing; only the failure below has a message.
        QCOMPARE(f.screen.message(), QString());
    }

    void refreshWithoutPlaylistDoesNothing()
    {
        // Without load() there is no active playlist, hence nothing to fetch.
        Fixture f;
        f.screen.refresh();
        QVERIFY(!f.screen.refreshing());
        QCOMPARE(f.fetches, 0);
    }

    // A reload that fails keeps the list and tells the user, instead of passing for a success.
    void failedRefreshKeepsTheListAndSaysSo()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s)});
        f.failSource = true;
        QSignalSpy failed(&f.screen, &LiveTvScreenState::refreshFailed);
        f.screen.refresh();
        QTRY_VERIFY(!f.screen.refreshing());
        QCOMPARE(failed.count(), 1);
        // The screen shows its own text, not that of the UserError thrown by the source.
        QCOMPARE(f.screen.message(), QStringLiteral("Liste yenilenemedi"));
        QCOMPARE(f.screen.liveCount(), 1);
    }

    // Changing the view clears the search; going back also closes the guide, whether the
    // screen or the shell's back handling closes the category.
    void changingTheViewClearsSearchAndGuide()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s, QStringLiteral("G")), live(u"b"_s, u"Beta"_s, QStringLiteral("H"))});
        QSignalSpy categoryChanges(&f.screen, &LiveTvScreenState::categoryChanged);
        f.screen.open(QStringLiteral("G"));
        // The open category is kept in the app state, so the shell can read and close it too.
        QCOMPARE(f.app.liveCategory(), std::optional<QString>(QStringLiteral("G")));
        QCOMPARE(categoryChanges.count(), 1);
        f.search(QStringLiteral("zzz"));
        QCOMPARE(f.screen.channels()->count(), 0);
        f.screen.setShowGuide(true);

        // Beta does not match "zzz", so seeing it in the list proves that the old search was
        // dropped along with the view.
        f.screen.open(QStringLiteral("H"));
        QCOMPARE(f.screen.searchText(), QString());
        QCOMPARE(f.screen.query(), QString());
        QCOMPARE(idsOf(f.screen.channels()), QStringList{u"b"_s});

        f.screen.back();
        QVERIFY(!f.app.liveCategory().has_value());
        QVERIFY(!f.screen.showGuide());
        QCOMPARE(f.screen.channels()->count(), 0);

        f.screen.open(QStringLiteral("G"));
        f.screen.setShowGuide(true);
        f.screen.setSearchText(QStringLiteral("al"));
        // Closes the category from the app's side, without going through back(); the screen has to
        // clean up just the same.
        f.app.setLiveCategory(std::nullopt);
        QVERIFY(!f.screen.inCategory());
        QVERIFY(!f.screen.showGuide());
        QCOMPARE(f.screen.searchText(), QString());
        // "al" was typed right before the category closed and its pause was still running. After
        // more than the full delay it must not come back as a query.
        QTest::qWait(LiveTvScreenState::kSearchDelayMs + 50);
        QCOMPARE(f.screen.query(), QString());
    }

    // Choosing a row plays it with the list it was chosen from as zap list.
    void playingARowHandsOverItsList()
    {
        Fixture f;
        f.load({live(u"a"_s, u"Alpha"_s, QStringLiteral("G")), live(u"b"_s, u"Beta"_s, QStringLiteral("G")),
                live(u"c"_s, u"Gamma"_s, QStringLiteral("H"))});
        f.screen.open(QStringLiteral("G"));
        QSignalSpy plays(&ContentOpener::instance(), &ContentOpener::playRequested);
        f.screen.play(f.screen.channels(), 1);
        QCOMPARE(plays.count(), 1);
        QCOMPARE(plays.at(0).at(0).toMap().value(QStringLiteral("id")).toString(), QStringLiteral("b"));
        // The second argument of the signal is the zap list, passed as a pointer to a model.
        const auto *zap = plays.at(0).at(1).value<ChannelListModel *>();
        QVERIFY(zap);
        // Gamma belongs to another group, so zapping stays within G.
        QCOMPARE(zap->ids(), (QStringList{u"a"_s, u"b"_s}));
    }

    void multiviewOnlyOnWideScreens()
    {
        // The limit is 720 inclusive: 719 is still too narrow.
        QVERIFY(!LiveTvScreenState::multiviewOffered(719));
        QVERIFY(!LiveTvScreenState::multiviewOffered(400));
        QVERIFY(LiveTvScreenState::multiviewOffered(720));
        Fixture f;
        f.screen.openMultiview();
        QCOMPARE(f.app.multiview(), 4);
    }
};

QTEST_GUILESS_MAIN(TestLiveTvScreenState)
#include "tst_live_tv_screen_state.moc"
