/*
 * Runs the screen states for home, favourites and the robot, and the featured picks, against a
 * temporary store and a small in-memory catalogue. Each test builds a Fixture and puts the object
 * under test on top of its AppState; load() pushes the catalogue through the channels provider,
 * and later changes go through the same provider or the store. The recommender and the robot's
 * filter are handed in as functions, so a test decides what they answer and when. Values that
 * depend on background work are polled with the QTRY macros, while effects due as soon as an
 * awaited call returns are compared directly.
 */
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "screens/favourites/favorites_screen_state.h"
#include "screens/home/featured_movies.h"
#include "screens/home/home_screen_state.h"
#include "screens/robot/robot_screen_state.h"
#include "services/database_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/fake_http_server.h"
#include "support/temp_store.h"

#include <QCoroSignal>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <stdexcept>

using namespace test_support;

namespace {

// The address is never fetched: the Fixture's loader ignores the playlist it is given and answers
// with its own list.
Playlist playlist()
{
    return m3uPlaylist(QStringLiteral("1"), QStringLiteral("Liste"), QUrl(QStringLiteral("http://lists.test/1")));
}

// The id also forms the tail of both addresses, so an entry is fully told apart by its id. The
// rating travels as text in the extra headers, which is where the tests' rated titles differ from
// each other.
Channel rated(const QString &id, int type, const QString &rating)
{
    Channel c(id, id, QStringLiteral("http://s.test/") + id, QStringLiteral("http://img.test/") + id);
    c.streamType = type;
    c.extraHeaders = ExtraHeaders{{QStringLiteral("rating"), rating}};
    return c;
}

// Live channels, 12 well-rated movies, a few weak ones and two series.
QList<Channel> catalogue()
{
    // The list has 54 entries: 35 live, 17 movies, 2 series. Several tests depend on these counts
    // and on the order, so a change here moves their expected values.
    QList<Channel> list;
    // More than the 30 live channels the home screen shows, so its limit is reached.
    for (int i = 0; i < 35; ++i)
        list << channel(QStringLiteral("l%1").arg(i), StreamType::Live, QStringLiteral("News"));
    // The prefix vod_g marks the movies rated 8, which lets a test recognise a good pick by its id
    // alone.
    for (int i = 0; i < 12; ++i)
        list << rated(QStringLiteral("vod_g%1").arg(i), StreamType::Movie, QStringLiteral("8"));
    // These come after the good movies, so the last three movies of the catalogue are vod_w2,
    // vod_w3 and vod_w4.
    for (int i = 0; i < 5; ++i)
        list << rated(QStringLiteral("vod_w%1").arg(i), StreamType::Movie, QStringLiteral("3"));
    list << rated(QStringLiteral("series_1"), StreamType::Series, QStringLiteral("9"))
         << rated(QStringLiteral("series_2"), StreamType::Series, QStringLiteral("9"));
    return list;
}

// A complete application state over a temporary store. A test may build its screen before or after
// load(), depending on whether it needs the state without a catalogue.
struct Fixture
{
    // The loader holds its own copy of the list, so it can answer again after the constructor's
    // argument has gone.
    explicit Fixture(QList<Channel> channels = catalogue())
        : locale(store.db())
        , state(AppState::Dependencies{&store.db(),
                                       &locale,
                                       [channels](Playlist) -> QCoro::Task<QList<Channel>> { co_return channels; },
                                       {},
                                       {}})
    {}

    // Returns once the provider has finished loading. Before this call a home screen reports
    // Loading.
    void load() { await(state.channelsProvider()->loadFromPlaylist(playlist())); }

    // The declaration order matters: locale is built from the store's database and state takes
    // pointers to both, so the store must be constructed first and destroyed last.
    TempStore store;
    LocaleNotifier locale;
    AppState state;
};

// A recommender that answers with the first `n` movies of the catalogue, or throws.
FeaturedMovies::Recommender picking(int n, int *calls = nullptr)
{
    // The body is a coroutine, so the exception for a negative n ends up in the returned task and
    // reaches whoever awaits it, not the code that merely makes the call.
    return [n, calls](ChannelList channels, quint64) -> QCoro::Task<QList<Channel>> {
        if (calls)
            ++*calls;
        if (n < 0)
            throw std::runtime_error("no taste");
        QList<Channel> out;
        for (const Channel &c : *channels) {
            // Catalogue order decides: n = 3 gives vod_g0, vod_g1 and vod_g2, and n = 0 gives an
            // empty answer.
            if (c.streamType == StreamType::Movie && out.size() < n)
                out << c;
        }
        co_return out;
    };
}

} // namespace

class TestHomeScreenState : public QObject
{
    Q_OBJECT

private slots:
    // The rows stand on both sides of the limit: two picks are still too few, three are enough.
    void featuredTakesTastePicksFromThreeElseTheFallback_data()
    {
        QTest::addColumn<int>("tastePicks");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("none") << 0 << true;
        QTest::newRow("two") << 2 << true;
        QTest::newRow("three") << 3 << false;
        // A negative count makes picking() throw, so a failing recommender has to end in the same
        // fallback as one with too few picks.
        QTest::newRow("failure") << -1 << true;
    }

    void featuredTakesTastePicksFromThreeElseTheFallback()
    {
        QFETCH(int, tastePicks);
        QFETCH(bool, fallback);
        Fixture f;
        f.load();
        FeaturedMovies featured(f.state, f.store.db(), picking(tastePicks), 77);
        // The answer arrives asynchronously, so picks() is read only after the object reports
        // itself settled.
        QTRY_VERIFY_WITH_TIMEOUT(featured.settled(), 20000);
        const QStringList ids = featured.picks()->ids();
        if (!fallback) {
            // Three picks are taken as they are, in the recommender's order, and are not filled up
            // to five.
            QCOMPARE(ids, (QStringList{QStringLiteral("vod_g0"), QStringLiteral("vod_g1"), QStringLiteral("vod_g2")}));
            return;
        }
        // The fallback brings five titles. The prefix check shows that the movies rated 3, the
        // series and the live channels stay out.
        QCOMPARE(ids.size(), 5);
        for (const QString &id : ids)
            QVERIFY2(id.startsWith(QStringLiteral("vod_g")), qPrintable(id));
        // The key is built from the ids in their shown order, so the same five in another order
        // would give another key.
        QCOMPARE(featured.key(), ids.join(u'|'));
        // The same process seed gives the same five in the same order.
        FeaturedMovies again(f.state, f.store.db(), picking(tastePicks), 77);
        QTRY_VERIFY_WITH_TIMEOUT(again.settled(), 20000);
        QCOMPARE(again.picks()->ids(), ids);
    }

    void featuredDropsAnAnswerOvertakenByANewCatalogue()
    {
        Fixture f;
        f.load();
        // The first answer is held back until the second catalogue's answer is in.
        auto gate = std::make_shared<FakeGate>();
        // The recommender holds both counters by reference, so they are declared before the
        // FeaturedMovies object that uses it and outlive it.
        int calls = 0;
        int answered = 0;
        FeaturedMovies::Recommender held = [gate, &calls, &answered](ChannelList channels,
                                                                     quint64) -> QCoro::Task<QList<Channel>> {
            // The number is copied before the wait. When the first call goes on, the shared
            // counter already stands at 2 and could no longer tell which call this is.
            const int call = ++calls;
            // Waiting for the signal of a gate that is already open would never end, hence the
            // check.
            if (call == 1 && !gate->isOpen()) {
                auto opened = qCoro(gate.get(), &FakeGate::opened);
                co_await std::move(opened);
            }
            // First call: the first three movies; second: the last three.
            QList<Channel> movies;
            // The list is a by-value parameter and so lives in the coroutine's frame; the held
            // call still reads the catalogue it was started with.
            for (const Channel &c : *channels) {
                if (c.streamType == StreamType::Movie)
                    movies << c;
            }
            // Counts the calls that got past the gate, which gives the test something to wait for
            // when the late answer brings no visible change.
            ++answered;
            // With 17 movies the second answer is mid(14), which is vod_w2 to vod_w4. The two
            // answers share no title, so it is clear which one is shown.
            co_return call == 1 ? movies.mid(0, 3) : movies.mid(movies.size() - 3);
        };
        FeaturedMovies featured(f.state, f.store.db(), held, 5);
        // The constructor asks at once, without a return to the event loop.
        QCOMPARE(calls, 1);
        // Changing a favourite gives the provider a new catalogue, and that sets off the second
        // call while the first still waits.
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("l0")));
        QTRY_VERIFY_WITH_TIMEOUT(featured.settled(), 20000);
        const QStringList latest{QStringLiteral("vod_w2"), QStringLiteral("vod_w3"), QStringLiteral("vod_w4")};
        QCOMPARE(featured.picks()->ids(), latest);
        // The spy starts after the second answer is in, so it counts only what the late one
        // causes.
        QSignalSpy changed(&featured, &FeaturedMovies::picksChanged);
        gate->open();
        QTRY_COMPARE_WITH_TIMEOUT(answered, 2, 20000);
        QCOMPARE(calls, 2);
        // The late first answer (its caller goes on as soon as it is given) changed nothing.
        QCOMPARE(featured.picks()->ids(), latest);
        QCOMPARE(changed.count(), 0);
    }

    void homeShowsTheCarouselOnlyWithSmartPicksOn()
    {
        Fixture f;
        f.load();
        // An empty answer leads to the fallback, so there is a carousel to show before the setting
        // is turned off.
        FeaturedMovies featured(f.state, f.store.db(), picking(0), 9);
        HomeScreenState home(&f.state, &f.store.db(), &featured);
        QTRY_VERIFY_WITH_TIMEOUT(home.featuredShown(), 20000);
        QSignalSpy changed(&home, &HomeScreenState::featuredChanged);
        f.state.setSmartRecs(false);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!home.featuredShown());
        // Switched off still counts as settled, so hidden can be told apart from still waiting.
        QVERIFY(home.featuredSettled());
    }

    // Each step fills a row that ranks above the ones before it, and firstRow() has to move up
    // with it: latestMovies, favoriteTitles, favoriteChannels, recent, continue.
    void rowsAndWhereTheFocusStarts()
    {
        Fixture f;
        f.load();
        HomeScreenState home(&f.state, &f.store.db(), nullptr);
        QCOMPARE(home.view(), HomeScreenState::Rows);
        QVERIFY(!home.catalogueEmpty());
        // The catalogue has 35 live channels and the row stops at 30.
        QCOMPARE(home.liveChannels()->count(), 30);
        QCOMPARE(home.recentChannels()->count(), 0);
        // The latest rows are found on a worker; until they arrive no row is named, so the
        // focus does not settle on a row that a later one would displace.
        if (!f.state.derivedListsSettled())
            QCOMPARE(home.firstRow(), QString());
        // Nothing watched, nothing favourite: the latest movies come first.
        QTRY_COMPARE(home.firstRow(), QStringLiteral("latestMovies"));

        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("series_2")));
        // The row itself is up to date when the toggle returns, while firstRow() is polled because
        // it may follow later.
        QCOMPARE(home.favoriteTitles()->ids(), QStringList{QStringLiteral("series_2")});
        QTRY_COMPARE(home.firstRow(), QStringLiteral("favoriteTitles"));
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("l3")));
        QCOMPARE(home.favoriteChannels()->ids(), QStringList{QStringLiteral("l3")});
        QTRY_COMPARE(home.firstRow(), QStringLiteral("favoriteChannels"));

        // Recent channels: live ones only, newest first.
        for (const QString &id : {QStringLiteral("l1"), QStringLiteral("vod_g1"), QStringLiteral("l2")})
            await(f.store.db().saveLastWatched(id));
        // The entries were written straight to the store, so the version is raised by hand for the
        // screen to read the history again.
        f.state.bumpHistoryVersion();
        // Saved as l1, vod_g1, l2: the movie drops out and the last one saved comes first.
        QCOMPARE(home.recentChannels()->ids(), (QStringList{QStringLiteral("l2"), QStringLiteral("l1")}));
        QTRY_COMPARE(home.firstRow(), QStringLiteral("recent"));

        // Unlike the plain save of vod_g1 above, this one carries a WatchUpdate, and the title
        // then appears under "continue".
        await(f.store.db().saveLastWatched(QStringLiteral("vod_g2"), WatchUpdate{500, 1000}));
        f.state.bumpHistoryVersion();
        QTRY_COMPARE(home.firstRow(), QStringLiteral("continue"));
    }

    void removalWaitsForTheStoreThenRaisesTheVersion()
    {
        Fixture f;
        f.load();
        await(f.store.db().saveLastWatched(QStringLiteral("vod_g2"), WatchUpdate{500, 1000}));
        f.state.bumpHistoryVersion();
        HomeScreenState home(&f.state, &f.store.db(), nullptr);
        QTRY_COMPARE(home.continueWatching()->ids(), QStringList{QStringLiteral("vod_g2")});
        // Read after the test's own bump, so the difference of one below belongs to remove()
        // alone.
        const int version = f.state.historyVersion();
        await(home.remove(QStringLiteral("vod_g2")));
        QCOMPARE(f.state.historyVersion(), version + 1);
        QTRY_COMPARE(home.continueWatching()->count(), 0);
        // The entry has left the store too, not just the row.
        QVERIFY(!f.store.db().watchEntry(QStringLiteral("vod_g2")));
    }

    void emptyCatalogueAndPeople()
    {
        // An empty list replaces the default catalogue, so load() succeeds but brings nothing.
        Fixture f(QList<Channel>{});
        await(
            f.store.db().saveKnownPerson(QStringLiteral("A"), QStringLiteral("Oyuncu"), QStringLiteral("http://p/a")));
        await(
            f.store.db().saveKnownPerson(QStringLiteral("B"), QStringLiteral("Oyuncu"), QStringLiteral("http://p/b")));
        HomeScreenState few(&f.state, &f.store.db(), nullptr);
        // Not loaded yet and loaded but empty are two states: the first is Loading, the second is
        // Rows with catalogueEmpty() set.
        QCOMPARE(few.view(), HomeScreenState::Loading);
        QCOMPARE(few.people().size(), 0);
        f.load();
        QCOMPARE(few.view(), HomeScreenState::Rows);
        QVERIFY(few.catalogueEmpty());
        QCOMPARE(few.firstRow(), QString());

        await(f.store.db().saveKnownPerson(QStringLiteral("C"), QStringLiteral("Yönetmen"),
                                           QStringLiteral("http://p/c")));
        // A new state is built after the third save, so it finds three people from the start.
        // Three are listed, while the two saved earlier gave an empty list.
        HomeScreenState three(&f.state, &f.store.db(), nullptr);
        QCOMPARE(three.people().size(), 3);
    }

    // One screen object lives through all four toggles, so each check shows that it follows the
    // provider by itself. Live channels and titles go to separate lists, and empty() needs both to
    // be empty.
    void favouritesFollowTheFlagsWithoutRefresh()
    {
        Fixture f;
        f.load();
        FavoritesScreenState favorites(&f.state);
        QVERIFY(favorites.empty());
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("vod_g3")));
        QVERIFY(!favorites.empty());
        QCOMPARE(favorites.channels()->count(), 0);
        QCOMPARE(favorites.titles()->ids(), QStringList{QStringLiteral("vod_g3")});
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("l4")));
        QCOMPARE(favorites.channels()->ids(), QStringList{QStringLiteral("l4")});
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("vod_g3")));
        await(f.state.channelsProvider()->toggleFavorite(QStringLiteral("l4")));
        QVERIFY(favorites.empty());
    }

    void robotAsksFiveThenShowsItsPicks()
    {
        Fixture f;
        f.load();
        RobotScreenState robot(&f.state, {});
        QSignalSpy shown(&robot, &RobotScreenState::resultShown);
        const QStringList keys{QStringLiteral("type"), QStringLiteral("lang"), QStringLiteral("genre"),
                               QStringLiteral("era"), QStringLiteral("rating")};
        // An empty value sets no condition, so only the rating given last narrows the result.
        for (int i = 0; i < 4; ++i)
            await(robot.answerAsync(keys[i], QString(), 0));
        // Steps count from 0, so 4 means that the fifth question is open.
        QCOMPARE(robot.step(), 4);
        QVERIFY(!robot.thinking());
        await(robot.answerAsync(keys[4], QStringLiteral("high"), 0));
        QCOMPARE(shown.count(), 1);
        QCOMPARE(shown.first().first().toBool(), true);
        // Rated 7 or more: the good movies and the two series.
        QCOMPARE(robot.picks()->count(), 14);
        QVERIFY(!robot.relaxed());
        QVERIFY(!robot.thinking());

        // A restart clears the answers' progress and the result, and is itself counted.
        robot.restart();
        QCOMPARE(robot.step(), 0);
        QCOMPARE(robot.picks()->count(), 0);
        QVERIFY(!robot.hasResult());
        QCOMPARE(robot.restarts(), 1);
    }

    void leavingDuringThePauseDropsTheRun()
    {
        Fixture f;
        f.load();
        int runs = 0;
        // Created with new because the test destroys it in the middle of a run. The pointer shares
        // its name with the namespace, which is allowed: a name before :: is looked up only among
        // namespaces, types and templates.
        auto *robot =
            new RobotScreenState(&f.state, [&runs](ChannelList, robot::Answers) -> QCoro::Task<robot::Result> {
                ++runs;
                co_return robot::Result{};
            });
        // Any keys will do here, since it is the fifth answer that starts the run.
        for (int i = 0; i < 4; ++i)
            await(robot->answerAsync(QStringLiteral("k%1").arg(i), QString(), 0));
        // Kept instead of awaited: the task runs up to its pause at once, which is why thinking()
        // already holds on the next line.
        QCoro::Task<void> last = robot->answerAsync(QStringLiteral("rating"), QString(), 0);
        QVERIFY(robot->thinking());
        delete robot;
        // The answer's task ends after the pause without running the filter or touching the
        // screen that has gone.
        await(std::move(last));
        QCOMPARE(runs, 0);
    }
};

// The Q_OBJECT class is defined in this source file, so the moc output has to be included after
// it; without it the meta-object code would be missing at link time.
QTEST_MAIN(TestHomeScreenState)
#include "tst_home_screen_state.moc"
