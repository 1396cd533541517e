/*
 * Runs WelcomeScreenState against a temporary store and checks what it reads at the start, what it
 * writes when the user continues, and how a language choice takes effect. Each test builds its own
 * TempStore and passes its database to a fresh state through setStore before it touches the
 * choices. Choices made on the state stay out of the store until runContinue, which saves them,
 * marks onboarding as done and emits finished with the next route. The language and the
 * mini-on-exit hook outlive a state object, so they are reset around the tests.
 */
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "screens/welcome/welcome_screen_state.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QSignalSpy>
#include <QtTest>

using test_support::await;
using test_support::TempStore;

class TestWelcomeScreenState : public QObject
{
    Q_OBJECT

private slots:
    // Without this the row after "English" would start in "en", and the rows that expect "tr" to
    // be left alone would fail.
    void init() { I18n::setLang(QStringLiteral("tr")); }
    // The hook installed below captures a local of its test by reference; left in place, a later
    // runContinue would write through a dead reference.
    void cleanup() { WelcomeScreenState::setMiniOnExitHook() = nullptr; }

    void choicesStartFromTheirOwners_data()
    {
        QTest::addColumn<bool>("storeValues");
        QTest::addColumn<bool>("mini");
        QTest::addColumn<bool>("hideAdult");
        // With an empty store both choices come up true, so the other row stores false for both: a
        // state that ignored the store would fail there.
        QTest::newRow("defaults") << false << true << true;
        QTest::newRow("stored off") << true << false << false;
    }

    void choicesStartFromTheirOwners()
    {
        QFETCH(bool, storeValues);
        QFETCH(bool, mini);
        QFETCH(bool, hideAdult);
        TempStore store;
        if (storeValues) {
            await(store.db().setSetting(Settings::miniOnExit, false));
            await(store.db().setHideAdultContent(false));
        }
        WelcomeScreenState state;
        state.setStore(&store.db());
        QCOMPARE(state.mini(), mini);
        QCOMPARE(state.hideAdult(), hideAdult);
    }

    void continueStoresChoices_data()
    {
        QTest::addColumn<bool>("mini");
        QTest::addColumn<bool>("hideAdult");
        QTest::addColumn<bool>("hasPlaylist");
        QTest::addColumn<QString>("route");
        QTest::newRow("defaults, first run") << true << true << false << "/setup";
        QTest::newRow("adult visible, no mini") << false << false << false << "/setup";
        // The route depends on the playlist, not on the choices: without one the user goes to
        // "/setup", with one to "/".
        QTest::newRow("a playlist exists") << true << false << true << "/";
    }

    void continueStoresChoices()
    {
        QFETCH(bool, mini);
        QFETCH(bool, hideAdult);
        QFETCH(bool, hasPlaylist);
        QFETCH(QString, route);
        TempStore store;
        DatabaseService &db = store.db();
        if (hasPlaylist) {
            Playlist p;
            p.id = QStringLiteral("100");
            p.name = QStringLiteral("Liste");
            p.m3uUrl = QStringLiteral("http://lists.test/a.m3u");
            p.createdAt = QDateTime::fromMSecsSinceEpoch(100, Qt::UTC);
            await(db.savePlaylist(p));
        }
        WelcomeScreenState state;
        state.setStore(&db);
        state.setMini(mini);
        state.setHideAdult(hideAdult);
        // Nothing but the language is written before "Devam".
        QVERIFY(!db.containsKey(StoreKeys::hideAdult));
        QVERIFY(!db.onboarded());

        // The spy has to exist before runContinue, as the signal is emitted while that runs.
        QSignalSpy finished(&state, &WelcomeScreenState::finished);
        await(state.runContinue());
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toString(), route);
        QVERIFY(!state.busy());

        // Checked after reopening, so the values must have reached the storage and not just the
        // open database object.
        store.reopen();
        QCOMPARE(store.db().miniOnExit(), mini);
        QCOMPARE(store.db().hideAdultContent(), hideAdult);
        QVERIFY(store.db().onboarded());
    }

    void miniChoiceGoesThroughTheHookWhenInstalled()
    {
        TempStore store;
        // Optional, so that a hook that was not called (no value) differs from one called with
        // false.
        std::optional<bool> handed;
        WelcomeScreenState::setMiniOnExitHook() = [&](bool value) -> QCoro::Task<void> {
            handed = value;
            co_return;
        };
        WelcomeScreenState state;
        state.setStore(&store.db());
        state.setMini(false);
        await(state.runContinue());
        QCOMPARE(handed, std::optional<bool>(false));
        // An installed hook replaces the direct write, so the setting's key must still be missing.
        QVERIFY(!store.db().containsKey(StoreKeys::settingPrefix + Settings::miniOnExit));
    }

    void chooseLanguage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("stored");
        QTest::newRow("English") << "en"
                                 << "en" << true;
        QTest::newRow("French") << "fr"
                                << "fr" << true;
        // A refused code leaves language, signal count and store as they were.
        QTest::newRow("not an application language") << "es"
                                                     << "tr" << false;
        QTest::newRow("the current one") << "tr"
                                         << "tr" << false;
    }

    void chooseLanguage()
    {
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QFETCH(bool, stored);
        TempStore store;
        LocaleNotifier locale(store.db());
        WelcomeScreenState state;
        state.setStore(&store.db());
        state.setLocaleNotifier(&locale);
        QSignalSpy changed(&state, &WelcomeScreenState::languageChanged);
        state.chooseLanguage(code);
        QCOMPARE(state.language(), expected);
        QCOMPARE(I18n::lang(), expected);
        QCOMPARE(changed.count(), stored ? 1 : 0);
        // A missing key reads as no value, which shows that nothing was written, not even the
        // unchanged "tr".
        QCOMPARE(store.db().getString(StoreKeys::appLang), stored ? std::optional<QString>(code) : std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestWelcomeScreenState)
#include "tst_welcome_screen_state.moc"
