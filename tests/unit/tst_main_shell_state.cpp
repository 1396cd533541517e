/*
 * Runs MainShellState against a temporary DatabaseService and checks where start-up leads, what
 * the back action returns and how destinations map to bottom bar slots. A start-up test fills the
 * store, sets the hooks it needs, attaches the state to the store and only then awaits
 * runBootstrap(), because the outcome depends on what the store and the hooks hold at that moment.
 * Results are read from signals, from the state and, for the start-up table, from the store again.
 * The hooks are static and shared by all tests in the process, so they are cleared after each one.
 */
#include "screens/shell/main_shell_state.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QtTest>

using test_support::await;
using test_support::TempStore;

namespace {

// The id has to be a decimal number, since it also becomes the creation time: "100" is created 100
// ms after the epoch and "200" 100 ms later. Lower ids are therefore older playlists; text that is
// not a number would give time 0.
Playlist makePlaylist(const QString &id, const QString &name)
{
    Playlist p;
    p.id = id;
    p.name = name;
    p.type = PlaylistType::m3u;
    p.m3uUrl = QStringLiteral("http://lists.test/") + id + QStringLiteral(".m3u");
    p.createdAt = QDateTime::fromMSecsSinceEpoch(id.toLongLong(), Qt::UTC);
    return p;
}

// Leaves the process-wide hooks as it found them (empty) after each test.
struct HookGuard
{
    // Hooks capture test locals by reference, so they must not outlive the test. A destructor also
    // runs when a failed QVERIFY or QCOMPARE returns early.
    ~HookGuard() { MainShellState::hooks() = {}; }
};

} // namespace

class TestMainShellState : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, which also covers tests that
    // declare no HookGuard.
    void cleanup() { MainShellState::hooks() = {}; }

    void bootstrap_data()
    {
        QTest::addColumn<int>("playlists");
        QTest::addColumn<bool>("onboarded");
        QTest::addColumn<QString>("storedActive");   // "" = none stored
        QTest::addColumn<QString>("expectedRoute");  // "" = the shell stays
        QTest::addColumn<QString>("expectedActive"); // "" = none
        QTest::addColumn<bool>("expectedOnboarded");

        QTest::newRow("new user") << 0 << false << ""
                                  << "/welcome"
                                  << "" << false;
        QTest::newRow("onboarded without playlists") << 0 << true << ""
                                                     << "/setup"
                                                     << "" << true;
        // No playlist is saved in this row, so the stored "100" refers to nothing: the user is
        // sent to setup with no active playlist, while the stored id stays.
        QTest::newRow("stale active id without playlists") << 0 << true << "100"
                                                           << "/setup"
                                                           << "" << true;
        // Playlists without the onboarded flag count as an onboarded user. The flag is set during
        // start-up and, with nothing stored, "100" is chosen, which is both the first saved and
        // the oldest.
        QTest::newRow("earlier installation") << 2 << false << ""
                                              << ""
                                              << "100" << true;
        QTest::newRow("stored active kept") << 3 << true << "300"
                                            << ""
                                            << "300" << true;
        // Only "100" and "200" exist, so the choice falls back to "100"; the store still says
        // "999" afterwards.
        QTest::newRow("deleted active id") << 2 << true << "999"
                                           << ""
                                           << "100" << true;
    }

    void bootstrap()
    {
        QFETCH(int, playlists);
        QFETCH(bool, onboarded);
        QFETCH(QString, storedActive);
        QFETCH(QString, expectedRoute);
        QFETCH(QString, expectedActive);
        QFETCH(bool, expectedOnboarded);

        TempStore store;
        DatabaseService &db = store.db();
        for (int i = 1; i <= playlists; ++i)
            await(db.savePlaylist(makePlaylist(QString::number(i * 100), QStringLiteral("Liste %1").arg(i))));
        if (onboarded)
            await(db.setOnboarded());
        if (!storedActive.isEmpty())
            await(db.setActivePlaylistId(storedActive));

        MainShellState state;
        state.setStore(&db);
        // A spy records only what is emitted after its construction, so both must exist before
        // start-up runs.
        QSignalSpy routes(&state, &MainShellState::replaceRouteRequested);
        QSignalSpy restored(&state, &MainShellState::activePlaylistRestored);
        await(state.runBootstrap());

        if (expectedRoute.isEmpty()) {
            QCOMPARE(routes.count(), 0);
            QVERIFY(state.bootstrapped());
            QCOMPARE(restored.count(), 1);
            QCOMPARE(restored.first().first().toString(), expectedActive);
        } else {
            QCOMPARE(routes.count(), 1);
            QCOMPARE(routes.first().first().toString(), expectedRoute);
            // Being routed away does not count as bootstrapped, and no active playlist is
            // announced.
            QVERIFY(!state.bootstrapped());
            QCOMPARE(restored.count(), 0);
        }
        QCOMPARE(state.activePlaylistId(), expectedActive);
        QCOMPARE(db.onboarded(), expectedOnboarded);
        // Choosing the active playlist at start does not rewrite the stored choice.
        QCOMPARE(db.activePlaylistId().value_or(QString()), storedActive);
    }

    // The empty store leads to "/welcome", a path on which bootstrapped() stays false, so that
    // flag alone cannot be what holds back the two repeated calls. Both entry points, the awaited
    // one and bootstrap(), share the same single run.
    void bootstrapRunsOnce()
    {
        TempStore store;
        MainShellState state;
        state.setStore(&store.db());
        QSignalSpy routes(&state, &MainShellState::replaceRouteRequested);
        await(state.runBootstrap());
        await(state.runBootstrap());
        state.bootstrap();
        QCOMPARE(routes.count(), 1);
    }

    void hooksRunInOrder_data()
    {
        QTest::addColumn<bool>("channelsLoaded");
        QTest::newRow("catalogue empty") << false;
        QTest::newRow("catalogue already loaded") << true;
    }

    void hooksRunInOrder()
    {
        QFETCH(bool, channelsLoaded);
        HookGuard guard;
        TempStore store;
        DatabaseService &db = store.db();
        await(db.savePlaylist(makePlaylist(QStringLiteral("100"), QStringLiteral("Eski"))));
        await(db.setOnboarded());

        QStringList calls;
        std::optional<Playlist> published;
        std::optional<Playlist> loaded;
        // This must be a reference; a copy would leave the static hooks empty.
        auto &hooks = MainShellState::hooks();
        // The domain moves rename the playlist; the active playlist must be the moved form.
        hooks.applyDomainMoves = [&]() -> QCoro::Task<void> {
            calls << QStringLiteral("moves");
            // The same id "100" makes this save replace the record named "Eski". Start-up has to
            // read the playlists after the moves have finished, or it would publish the old name.
            Playlist moved = makePlaylist(QStringLiteral("100"), QStringLiteral("Taşındı"));
            co_await db.savePlaylist(moved);
        };
        // Returning nothing means no playlist has been published yet, so start-up publishes its
        // own choice.
        hooks.activePlaylist = [&]() -> std::optional<Playlist> {
            calls << QStringLiteral("active?");
            return std::nullopt;
        };
        hooks.setActivePlaylist = [&](const Playlist &p) {
            calls << QStringLiteral("publish");
            published = p;
        };
        // This hook is not logged, so the expected order says nothing about when it is asked.
        hooks.channelsLoaded = [&] { return channelsLoaded; };
        hooks.loadChannels = [&](const Playlist &p) {
            calls << QStringLiteral("load");
            loaded = p;
        };
        hooks.startPanelWork = [&](MainShellState *s) {
            // A failure here leaves only the lambda, before "panel" is logged, so the comparison
            // of calls fails too.
            QVERIFY(s->bootstrapped());
            calls << QStringLiteral("panel");
        };

        MainShellState state;
        state.setStore(&db);
        await(state.runBootstrap());

        QStringList expected = {QStringLiteral("moves"), QStringLiteral("active?"), QStringLiteral("publish")};
        // Channels already in memory skip the load, but panel work still comes last.
        if (!channelsLoaded)
            expected << QStringLiteral("load");
        expected << QStringLiteral("panel");
        QCOMPARE(calls, expected);
        // Stops the test before an empty optional is dereferenced below.
        QVERIFY(published);
        QCOMPARE(published->name, QStringLiteral("Taşındı"));
        QCOMPARE(loaded.has_value(), !channelsLoaded);
        QCOMPARE(state.activePlaylistName(), QStringLiteral("Taşındı"));
    }

    // Nothing is stored as active, so start-up alone would pick "100". Getting "200" shows that
    // the hook's playlist wins, and it must not be published a second time.
    void activePlaylistAlreadyPublished()
    {
        HookGuard guard;
        TempStore store;
        DatabaseService &db = store.db();
        await(db.savePlaylist(makePlaylist(QStringLiteral("100"), QStringLiteral("Bir"))));
        await(db.savePlaylist(makePlaylist(QStringLiteral("200"), QStringLiteral("İki"))));
        bool republished = false;
        MainShellState::hooks().activePlaylist = [] {
            return std::optional<Playlist>(makePlaylist(QStringLiteral("200"), QStringLiteral("İki")));
        };
        MainShellState::hooks().setActivePlaylist = [&](const Playlist &) { republished = true; };

        MainShellState state;
        state.setStore(&db);
        await(state.runBootstrap());
        QCOMPARE(state.activePlaylistId(), QStringLiteral("200"));
        QVERIFY(!republished);
    }

    // The mini player closes first on any tab. After that an open category counts only on index 1;
    // other tabs go home, and home itself passes the action through.
    void backAction_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("mini");
        QTest::addColumn<bool>("category");
        QTest::addColumn<int>("expected");

        QTest::newRow("home, nothing open") << 0 << false << false << int(MainShellState::PassThrough);
        QTest::newRow("home, mini player") << 0 << true << false << int(MainShellState::CloseMiniPlayer);
        QTest::newRow("home, category left open") << 0 << false << true << int(MainShellState::PassThrough);
        QTest::newRow("live TV, category") << 1 << false << true << int(MainShellState::CloseLiveCategory);
        QTest::newRow("live TV, category and mini player") << 1 << true << true << int(MainShellState::CloseMiniPlayer);
        QTest::newRow("live TV, no category") << 1 << false << false << int(MainShellState::GoHome);
        QTest::newRow("movies") << 2 << false << false << int(MainShellState::GoHome);
        QTest::newRow("movies, category left open in live TV") << 2 << false << true << int(MainShellState::GoHome);
        QTest::newRow("settings, mini player") << 6 << true << false << int(MainShellState::CloseMiniPlayer);
    }

    void backAction()
    {
        QFETCH(int, index);
        QFETCH(bool, mini);
        QFETCH(bool, category);
        QFETCH(int, expected);
        MainShellState state;
        state.setIndex(index);
        QCOMPARE(int(state.backAction(mini, category)), expected);
    }

    // Eight destinations share six slots: 4 and 6 have none of their own and light slot 0, which
    // moves search from 5 to slot 4 and 7 to slot 5.
    void bottomBarSlots_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("slot");
        QTest::newRow("home") << 0 << 0;
        QTest::newRow("live") << 1 << 1;
        QTest::newRow("movies") << 2 << 2;
        QTest::newRow("series") << 3 << 3;
        QTest::newRow("favourites light the first") << 4 << 0;
        QTest::newRow("search") << 5 << 4;
        QTest::newRow("settings light the first") << 6 << 0;
        QTest::newRow("robot") << 7 << 5;
    }

    void bottomBarSlots()
    {
        QFETCH(int, index);
        QFETCH(int, slot);
        MainShellState state;
        QSignalSpy changes(&state, &MainShellState::indexChanged);
        state.setIndex(index);
        QCOMPARE(state.index(), index);
        QCOMPARE(state.bottomBarSlot(), slot);
        // A new state already stands at index 0, so setting 0 changes nothing and emits nothing.
        QCOMPARE(changes.count(), index == 0 ? 0 : 1);
        // Slot 0 leads back to index 0, so 4 and 6 cannot make the round trip.
        if (index != 4 && index != 6)
            QCOMPARE(MainShellState::destinationForBottomBarSlot(slot), index);
    }

    // Values outside 0 to 7 are ignored, not clamped: clamping would leave 7 after the first bad
    // call and 0 after the second.
    void indexStaysInRange()
    {
        MainShellState state;
        state.setIndex(3);
        state.setIndex(8);
        state.setIndex(-1);
        QCOMPARE(state.index(), 3);
    }

    // Closing twice signals once, because the second call changes nothing.
    void announcementStaysClosed()
    {
        MainShellState state;
        QSignalSpy spy(&state, &MainShellState::announcementClosedChanged);
        state.closeAnnouncement();
        state.closeAnnouncement();
        QVERIFY(state.announcementClosed());
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestMainShellState)
#include "tst_main_shell_state.moc"
