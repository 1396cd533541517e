// What a failed start leaves the user with: the display language chosen for the first run, a
// damaged store moved aside (never deleted), and the window that says so.
#include "app_startup.h"
#include "player/process_setup.h"
#include "screens/welcome/welcome_screen_state.h"
#include "support/player_harness.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Each test builds its own harness, directory or engine, so they can run in any order. What they
// share is process-wide: the numeric locale set once at the start and the first-run hook, which
// cleanup() clears after each test.
class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    // Runs after QTEST_MAIN has built the application object, whose construction takes the C
    // locale from the environment. libmpv insists on the "C" numeric locale, so setting it earlier
    // could be undone.
    void initTestCase() { process_setup::useMpvNumericLocale(); }
    // The hook sits behind a static accessor and outlives the test that set it. Clearing it keeps
    // a later call from reaching a player that went away with its harness.
    void cleanup() { WelcomeScreenState::setMiniOnExitHook() = nullptr; }

    void firstRunMiniChoiceGoesThroughThePlayer();
    void displayLanguageBeforeRegionalFormat_data();
    void displayLanguageBeforeRegionalFormat();
    void movesTheStoreAsideWithItsJournal();
    void failureWindowOffersWhatFits_data();
    void failureWindowOffersWhatFits();
};

// Follows one choice from the welcome state to the player and the store, checking that the player
// announces it once.
void TestAppStartup::firstRunMiniChoiceGoesThroughThePlayer()
{
    test_support::PlayerHarness harness;
    PlayerService &player = harness.make();
    connectFirstRunToPlayer(player);
    QSignalSpy told(&player, &PlayerService::preferencesChanged);

    WelcomeScreenState state;
    state.setStore(&harness.db());
    // The opposite of the stored value, so the comparisons at the end cannot pass on a preference
    // nobody wrote.
    const bool chosen = !harness.db().miniOnExit();
    state.setMini(chosen);
    // Watched before continueOnward(), so a finish that comes at once is counted too.
    QSignalSpy finished(&state, &WelcomeScreenState::finished);
    state.continueOnward();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    // Everyone who shows the preference heard of it, and it is stored.
    QCOMPARE(told.size(), 1);
    QCOMPARE(player.miniOnExit(), chosen);
    QCOMPARE(harness.db().miniOnExit(), chosen);
}

// The regional format differs from the expected language wherever a display language is usable, so
// a lookup that consulted it first would fail those rows.
void TestAppStartup::displayLanguageBeforeRegionalFormat_data()
{
    QTest::addColumn<QStringList>("uiLanguages");
    QTest::addColumn<QString>("regional");
    QTest::addColumn<QLocale::Language>("expected");

    // An English Windows with Turkish regional settings reads English.
    QTest::newRow("english display, turkish format")
        << QStringList{u"en-US"_qs, u"tr-TR"_qs} << u"tr_TR"_qs << QLocale::English;
    QTest::newRow("turkish display, german format") << QStringList{u"tr-TR"_qs} << u"de_DE"_qs << QLocale::Turkish;
    QTest::newRow("no display language") << QStringList{} << u"fr_FR"_qs << QLocale::French;
    // "C" names no language, so the search goes on to the next entry, a bare "de" without a
    // country, before it would fall back to French.
    QTest::newRow("unreadable first entry") << QStringList{u"C"_qs, u"de"_qs} << u"fr_FR"_qs << QLocale::German;
}

void TestAppStartup::displayLanguageBeforeRegionalFormat()
{
    QFETCH(QStringList, uiLanguages);
    QFETCH(QString, regional);
    QFETCH(QLocale::Language, expected);
    // Only the language is compared; the territory of the returned locale is left open.
    QCOMPARE(displayLocale(uiLanguages, QLocale(regional)).language(), expected);
}

void TestAppStartup::movesTheStoreAsideWithItsJournal()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString store = dir.filePath(u"preferences.sqlite"_qs);
    const QByteArray damaged("not a database at all");
    // SQLite finds its write-ahead log by adding "-wal" to the database path, so both files must
    // move under the same new name to stay a pair. Each file is closed, and so flushed, at the end
    // of its round.
    for (const auto &[path, bytes] : {std::pair{store, damaged}, std::pair{store + u"-wal"_qs, QByteArray("wal")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QString error;
    const std::optional<QString> moved = moveStoreAside(store, &error);
    QVERIFY2(moved, qPrintable(error));
    QVERIFY(!QFile::exists(store));
    QVERIFY(!QFile::exists(store + u"-wal"_qs));
    QVERIFY(moved->startsWith(store + u".damaged-"_qs));
    QFile kept(*moved);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Comparing the bytes shows that the damaged content itself was kept, not just a file of the
    // right name.
    QCOMPARE(kept.readAll(), damaged);
    QVERIFY(QFile::exists(*moved + u"-wal"_qs));

    // A second damaged store the same second keeps the first one.
    QFile again(store);
    // An empty file is enough here, since only the choice of the new name is tested.
    QVERIFY(again.open(QIODevice::WriteOnly));
    again.close();
    const std::optional<QString> second = moveStoreAside(store, &error);
    QVERIFY(second);
    QVERIFY(*second != *moved);
    QVERIFY(QFile::exists(*moved));

    // With no file to move the result is empty and the reason is in error.
    QVERIFY(!moveStoreAside(dir.filePath(u"missing.sqlite"_qs), &error));
    QVERIFY(!error.isEmpty());
}

// An empty storePath stands for a failure that moving a file cannot cure, so closing is the one
// action left and takes the focus.
void TestAppStartup::failureWindowOffersWhatFits_data()
{
    QTest::addColumn<QString>("storePath");
    QTest::addColumn<QString>("focused");
    QTest::newRow("damaged store") << u"/data/preferences.sqlite"_qs << u"moveAsideButton"_qs;
    QTest::newRow("anything else") << QString() << u"closeButton"_qs;
}

void TestAppStartup::failureWindowOffersWhatFits()
{
    QFETCH(QString, storePath);
    QFETCH(QString, focused);
    QQmlApplicationEngine engine;
    const StartupFailure failure{u"cannot read the preferences store: file is not a database"_qs, storePath};
    // Declared after the engine and therefore destroyed before it, so the window never outlives
    // the engine it was created with.
    std::unique_ptr<QQuickWindow> window(createStartupFailureWindow(engine, failure));
    QVERIFY(window);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));

    auto *detail = window->findChild<QObject *>(u"failureDetail"_qs);
    QVERIFY(detail);
    QVERIFY(detail->property("text").toString().contains(failure.detail));
    // The button exists in both cases and is merely hidden when there is no store to move, so its
    // presence alone proves nothing.
    auto *move = window->findChild<QQuickItem *>(u"moveAsideButton"_qs);
    QVERIFY(move);
    QCOMPARE(move->isVisible(), !storePath.isEmpty());
    // Focus may settle after the window is exposed, hence the retry; until then there may be no
    // focus item to ask for a name.
    QTRY_COMPARE(window->activeFocusItem() ? window->activeFocusItem()->objectName() : QString(), focused);

    // OK on the focused button is its action.
    const char *signal = storePath.isEmpty() ? SIGNAL(quitRequested()) : SIGNAL(moveAsideRequested());
    // The window's own actions would end the test process: only the request is looked at.
    QObject::disconnect(window.get(), signal, nullptr, nullptr);
    // Attached after the disconnect, which removes every receiver of this signal and would have
    // cut off the spy as well.
    QSignalSpy asked(window.get(), signal);
    QTest::keyClick(window.get(), Qt::Key_Return);
    QCOMPARE(asked.size(), 1);
}

QTEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
