/*
 * Drives SettingsScreenState together with a real store, app state, player and routing service,
 * with only the channel source replaced by a lambda. A test prepares the store and queues PIN
 * answers in the fixture, awaits an action on the settings object, then checks three places: the
 * getters, the stored values and the recorded signals. PIN questions travel as signals:
 * pinRequested takes the next queued answer, which goes back through submitPin or cancelPin and
 * lets the waiting coroutine go on. The expected strings are Turkish, so tests that switch the
 * language put it back.
 */
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/player_service.h"
#include "providers/app_provider.h"
#include "screens/settings/settings_screen_state.h"
#include "services/database_service.h"
#include "services/vpn_service.h"
#include "support/await.h"
#include "support/channel_fixtures.h"
#include "support/temp_store.h"
#include "utils/user_error.h"

#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <deque>

using namespace test_support;
using namespace Qt::StringLiterals;

namespace {

Playlist playlist(const QString &id)
{
    return m3uPlaylist(id, u"Liste "_s + id, QUrl(u"http://lists.test/"_s + id));
}

// Takes the first argument of each recorded emission, in order, so a whole sequence of messages
// can be compared at once and an extra or missing one fails the test.
QStringList texts(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.first().toString();
    return out;
}

// A store with one active playlist whose source gives one channel (or fails while `offline`),
// the player and routing services over that store, and the settings state over all of them.
// PIN questions are answered from `answers` in order: a text is typed and confirmed, none is
// a cancel.
struct Fixture
{
    // The initialisers only wire the objects together. The body then saves a playlist, loads it
    // and hands the services to the settings object, so a test starts with a list already loaded.
    Fixture()
        : locale(store.db())
        , state(AppState::Dependencies{&store.db(),
                                       &locale,
                                       [this](Playlist p) -> QCoro::Task<QList<Channel>> {
                                           ++fetches;
                                           // Records how many messages had been shown when the
                                           // fetch began. It reads `messages`, which is built
                                           // after `state`, so the lambda may run only once the
                                           // member initialisers are done.
                                           messagesAtFetch << messages.count();
                                           if (offline)
                                               throw UserError(u"No response from server"_s);
                                           // For playlist "1" the source gives a channel made from
                                           // "new1", while the one put in the cache below is made
                                           // from "cached", so the two origins can be told apart.
                                           co_return QList<Channel>{channel(u"new"_s + p.id, StreamType::Live)};
                                       },
                                       {},
                                       {}})
        , player(playerOptions())
        , vpn(vpnOptions())
        , messages(&settings, &SettingsScreenState::message)
        , asked(&settings, &SettingsScreenState::pinRequested)
    {
        // The language is set through a static call and is not part of the fixture, so each
        // fixture sets the one that the expected texts are written in.
        I18n::setLang(u"tr"_s);
        const Playlist p = playlist(u"1"_s);
        await(store.db().savePlaylist(p));
        // The cached list is stored before the load below, so the provider has a local copy to
        // find.
        await(store.db().cacheChannels(p.id, {channel(u"cached"_s, StreamType::Live)}));
        state.setActivePlaylist(p);
        await(state.channelsProvider()->loadFromPlaylist(p));
        settings.setServices({&state, &store.db(), &player, &vpn, [this] { return damagedKey; }});
        QObject::connect(&settings, &SettingsScreenState::pinRequested, &settings, [this] {
            // With nothing queued the question simply stays open, which lets a test call submitPin
            // itself.
            if (answers.empty())
                return;
            const std::optional<QString> answer = answers.front();
            answers.pop_front();
            // The answer is posted to the event loop, so it arrives after the pinRequested
            // emission has returned and not from inside it. It is captured by value because its
            // queue entry is already gone, and using `settings` as the context drops the timer if
            // that object is destroyed first.
            QTimer::singleShot(0, &settings, [this, answer] {
                if (answer) {
                    // A wrong length is refused and the question stays open: answer it as a cancel.
                    if (!settings.submitPin(*answer)) {
                        refused << *answer;
                        settings.cancelPin();
                    }
                } else {
                    settings.cancelPin();
                }
            });
        });
    }

    // Called from the constructor's initialiser list, so it may use only members declared before
    // `player`; `store` is the first of them.
    PlayerService::Options playerOptions()
    {
        PlayerService::Options options;
        options.store = &store.db();
        options.wakeLock = false;
        return options;
    }

    VpnService::Options vpnOptions()
    {
        VpnService::Options options;
        options.store = &store.db();
        options.secrets = &store.secrets();
        options.dataDir = store.dir();
        // Names an engine inside the temporary directory that the fixture never creates, so these
        // tests have none there to launch.
        options.enginePath = store.dir() + u"/absent"_s;
        return options;
    }

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse. The store comes first because the objects after it hold pointers into it, and the
    // spies follow the settings object they listen to.
    TempStore store;
    LocaleNotifier locale;
    bool offline = false;
    int fetches = 0;
    QList<qsizetype> messagesAtFetch;
    QString damagedKey;
    AppState state;
    PlayerService player;
    VpnService vpn;
    SettingsScreenState settings;
    QSignalSpy messages;
    QSignalSpy asked;
    std::deque<std::optional<QString>> answers;
    QStringList refused;
};

// Wraps a literal as a typed answer, so that rows can mix typed PINs with std::nullopt, which
// stands for a cancel.
std::optional<QString> pin(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList titles(const QSignalSpy &spy)
{
    QStringList out;
    for (const auto &args : spy)
        out << args.first().toString();
    return out;
}

} // namespace

// Makes the element type of the `given` columns known to Qt's meta-type system. The macro
// specialises a Qt template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestSettingsScreenState : public QObject
{
    Q_OBJECT

private slots:
    void choiceLabels_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");

        // The store reads an unknown buffer as 6.
        QTest::newRow("buffer 7") << u"live_buffer"_s << QVariant(7) << u"Normal · 6 sn"_s;
        QTest::newRow("buffer 2") << u"live_buffer"_s << QVariant(2) << u"Hızlı · 2 sn"_s;
        QTest::newRow("buffer 20") << u"live_buffer"_s << QVariant(20) << u"En yüksek · 20 sn"_s;
        QTest::newRow("audio de") << u"audio_lang"_s << QVariant(u"de"_s) << u"Almanca"_s;
        // No audio choice has the key "ja", so the label falls back to the key itself.
        QTest::newRow("audio unknown") << u"audio_lang"_s << QVariant(u"ja"_s) << u"ja"_s;
        QTest::newRow("subtitle off") << u"sub_lang"_s << QVariant(u"off"_s) << u"Kapalı"_s;
    }

    void choiceLabels()
    {
        QFETCH(QString, setting);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        Fixture f;
        // The column is a QVariant because the buffer is stored as a number and the languages as
        // text; each value is written with the matching type.
        if (stored.typeId() == QMetaType::Int)
            await(f.store.db().setSetting(setting, stored.toInt()));
        else
            await(f.store.db().setSetting(setting, stored.toString()));
        QString key;
        QVariantList choices;
        // The key is read through the settings getter and not taken from the row, so the store's
        // own correction is part of the test: a stored 7 comes back as "6", whose label is "Normal
        // · 6 sn".
        if (setting == u"live_buffer"_s) {
            key = f.settings.liveBuffer();
            choices = SettingsScreenState::bufferChoices();
        } else if (setting == u"audio_lang"_s) {
            key = f.settings.audioLang();
            choices = SettingsScreenState::audioChoices();
        } else {
            key = f.settings.subLang();
            choices = SettingsScreenState::subtitleChoices();
        }
        QCOMPARE(SettingsScreenState::labelFor(choices, key, true), shown);
    }

    void translatedLabelsAndLanguageNames()
    {
        Fixture f;
        I18n::setLang(u"en"_s);
        QCOMPARE(SettingsScreenState::labelFor(SettingsScreenState::bufferChoices(), u"12"_s, true),
                 I18n::map(u"en"_s)->value(u"Yüksek · 12 sn"_s));
        // If the English entry were the same as the Turkish text, the check above would pass
        // without any translation taking place; this one rules that out.
        QVERIFY(SettingsScreenState::labelFor(SettingsScreenState::bufferChoices(), u"12"_s, true) !=
                u"Yüksek · 12 sn"_s);
        // Language names are shown in their own language whatever the interface language.
        QCOMPARE(SettingsScreenState::labelFor(SettingsScreenState::languageChoices(), u"de"_s, false), u"Deutsch"_s);
        // The language outlives the fixture, so it is put back for the code that runs next.
        I18n::setLang(u"tr"_s);
    }

    void pinEntry_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("taken");
        QTest::newRow("four digits") << u"1234"_s << true;
        QTest::newRow("three digits") << u"123"_s << false;
        QTest::newRow("five digits") << u"12345"_s << false;
        QTest::newRow("letters") << u"12a4"_s << false;
        QTest::newRow("empty") << QString() << false;
        // These are decimal digits in Unicode and QChar::isDigit accepts them, so a check built on
        // that alone would let them through. Only the ASCII digits 0 to 9 may count.
        QTest::newRow("eastern digits") << u"١٢٣٤"_s << false;
    }

    void pinEntry()
    {
        QFETCH(QString, text);
        QFETCH(bool, taken);
        QCOMPARE(SettingsScreenState::isPin(text), taken);
    }

    // Turning adult content off: the PIN dialog's answers and what follows.
    void hideAdultOff_data()
    {
        QTest::addColumn<QString>("storedPin"); // "" = none yet
        QTest::addColumn<QList<std::optional<QString>>>("given");
        QTest::addColumn<bool>("turnedOff");
        QTest::addColumn<QStringList>("expectedTitles");
        QTest::addColumn<QStringList>("expectedMessages");
        QTest::addColumn<QString>("pinAfter"); // a PIN that verifies afterwards; "" = none stored

        const QString create = u"Yeni ebeveyn PIN'i"_s;
        const QString again = u"PIN'i tekrar gir"_s;
        const QString verify = u"Ebeveyn PIN'i"_s;
        using L = QList<std::optional<QString>>;
        QTest::newRow("no PIN: create, cancel")
            << QString() << L{std::nullopt} << false << QStringList{create} << QStringList() << QString();
        QTest::newRow("no PIN: create, cancel second") << QString() << L{pin("1234"), std::nullopt} << false
                                                       << QStringList{create, again} << QStringList() << QString();
        // With no PIN stored, turning the filter off first creates one: "1234" answers the create
        // question, the same text answers the repeat question, and only then is the PIN saved and
        // the filter turned off.
        QTest::newRow("no PIN: create twice") << QString() << L{pin("1234"), pin("1234")} << true
                                              << QStringList{create, again} << QStringList() << u"1234"_s;
        // Two valid but different entries end the attempt with a message, and neither is stored.
        QTest::newRow("no PIN: mismatch")
            << QString() << L{pin("1234"), pin("4321")} << false << QStringList{create, again}
            << QStringList{u"PIN'ler eşleşmedi"_s} << QString();
        // submitPin refuses "123" and the fixture then cancels, so the repeat question never
        // appears and no message is shown.
        QTest::newRow("no PIN: three digits")
            << QString() << L{pin("123")} << false << QStringList{create} << QStringList() << QString();
        QTest::newRow("PIN: right") << u"2580"_s << L{pin("2580")} << true << QStringList{verify} << QStringList()
                                    << u"2580"_s;
        // One wrong PIN ends the attempt with a message; the question is not asked again, and the
        // stored PIN still verifies.
        QTest::newRow("PIN: wrong") << u"2580"_s << L{pin("1111")} << false << QStringList{verify}
                                    << QStringList{u"PIN hatalı"_s} << u"2580"_s;
        QTest::newRow("PIN: cancel") << u"2580"_s << L{std::nullopt} << false << QStringList{verify} << QStringList()
                                     << u"2580"_s;
    }

    // Plays one scripted dialogue and checks that the return value, the settings getter and the
    // store agree on its outcome, and that an abandoned or failed attempt changes nothing.
    void hideAdultOff()
    {
        QFETCH(QString, storedPin);
        QFETCH(QList<std::optional<QString>>, given);
        QFETCH(bool, turnedOff);
        QFETCH(QStringList, expectedTitles);
        QFETCH(QStringList, expectedMessages);
        QFETCH(QString, pinAfter);

        Fixture f;
        if (!storedPin.isEmpty())
            await(f.store.db().setParentalPin(storedPin));
        // The answers must be queued before the call, because the fixture takes one from the front
        // each time a PIN is requested.
        f.answers.assign(given.begin(), given.end());
        // A new store hides adult content, which is the starting point that turning it off relies
        // on.
        QVERIFY(f.settings.hideAdult());
        // Created after the fixture has done its own load, so only reloads caused by the setting
        // are counted.
        QSignalSpy reloads(f.state.channelsProvider(), &ChannelsNotifier::stateChanged);

        QCOMPARE(await(f.settings.setHideAdult(false)), turnedOff);
        QCOMPARE(f.settings.hideAdult(), !turnedOff);
        QCOMPARE(f.store.db().hideAdultContent(), !turnedOff);
        QCOMPARE(titles(f.asked), expectedTitles);
        QCOMPARE(texts(f.messages), expectedMessages);
        QVERIFY(!f.settings.pinPending());
        QCOMPARE(f.settings.hasPin(), !pinAfter.isEmpty());
        if (!pinAfter.isEmpty())
            QVERIFY(f.store.db().verifyParentalPin(pinAfter));
        // A change reloads the active playlist's channels so the categories follow it.
        QCOMPARE(reloads.count() > 0, turnedOff);
    }

    // Leaves the fixture's answer queue empty and plays the user by hand, to see the state between
    // a refused entry and an accepted one.
    void threeDigitsKeepTheQuestionOpen()
    {
        Fixture f;
        QSignalSpy pending(&f.settings, &SettingsScreenState::pinPendingChanged);
        bool done = false;
        bool result = true;
        // A coroutine lambda reaches its captures through the closure object, so `run` must stay
        // alive while the task is suspended. A temporary lambda called in place would leave them
        // dangling.
        auto run = [&]() -> QCoro::Task<void> {
            result = co_await f.settings.createPin();
            done = true;
        };
        // The task is kept and not awaited here; awaiting it would block the test before it could
        // answer the questions.
        auto task = run();
        QTRY_VERIFY_WITH_TIMEOUT(f.settings.pinPending(), 20000);
        QVERIFY(!f.settings.submitPin(u"123"_s));
        QVERIFY(f.settings.pinPending());
        // A refused entry must not raise pinRequested again: the same question is still waiting.
        QCOMPARE(f.asked.count(), 1);
        QVERIFY(f.settings.submitPin(u"1234"_s));
        // The second entry may be sent only after the repeat question has been raised, which shows
        // as the count going from 1 to 2.
        QTRY_COMPARE_WITH_TIMEOUT(f.asked.count(), 2, 20000);
        QVERIFY(f.settings.submitPin(u"1234"_s));
        QTRY_VERIFY_WITH_TIMEOUT(done, 20000);
        QVERIFY(result);
        QVERIFY(f.store.db().verifyParentalPin(u"1234"_s));
    }

    void turningOnNeverAsks_data()
    {
        QTest::addColumn<QString>("storedPin");
        QTest::newRow("no PIN") << QString();
        QTest::newRow("PIN") << u"2580"_s;
    }

    void turningOnNeverAsks()
    {
        QFETCH(QString, storedPin);
        Fixture f;
        if (!storedPin.isEmpty())
            await(f.store.db().setParentalPin(storedPin));
        // The filter is on by default, so it is first turned off directly in the store, which
        // needs no PIN even in the row that has one.
        await(f.store.db().setHideAdultContent(false));
        QVERIFY(await(f.settings.setHideAdult(true)));
        QVERIFY(f.store.db().hideAdultContent());
        QCOMPARE(f.asked.count(), 0);
    }

    void changePin_data()
    {
        QTest::addColumn<QList<std::optional<QString>>>("given");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<QString>("pinAfter");
        QTest::addColumn<QStringList>("expectedMessages");
        using L = QList<std::optional<QString>>;
        // The three answers are the current PIN, the new one and its repeat.
        QTest::newRow("right, then new twice")
            << L{pin("2580"), pin("1111"), pin("1111")} << true << u"1111"_s << QStringList();
        // A wrong current PIN stops the change before a new one is asked for, so a single answer
        // is enough.
        QTest::newRow("wrong") << L{pin("0000")} << false << u"2580"_s << QStringList{u"PIN hatalı"_s};
        QTest::newRow("right, then mismatch")
            << L{pin("2580"), pin("1111"), pin("2222")} << false << u"2580"_s << QStringList{u"PIN'ler eşleşmedi"_s};
    }

    // The old PIN must go on verifying unless all the steps succeed. The filter stays on in every
    // row, since changing the PIN must not open the content it guards.
    void changePin()
    {
        QFETCH(QList<std::optional<QString>>, given);
        QFETCH(bool, changed);
        QFETCH(QString, pinAfter);
        QFETCH(QStringList, expectedMessages);
        Fixture f;
        await(f.store.db().setParentalPin(u"2580"_s));
        f.answers.assign(given.begin(), given.end());
        QCOMPARE(await(f.settings.changePin()), changed);
        QVERIFY(f.store.db().verifyParentalPin(pinAfter));
        QCOMPARE(texts(f.messages), expectedMessages);
        QVERIFY(f.store.db().hideAdultContent());
    }

    // The message comes after the reload, and tells how it ended.
    void clearCacheWaitsForTheReload_data()
    {
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("expected");
        QTest::newRow("online") << false << u"Önbellek temizlendi, liste yenilendi"_s;
        // The old list stays on screen, so the notifier keeps no error text of its own.
        QTest::newRow("offline") << true << u"Önbellek temizlendi, liste yenilenemedi"_s;
    }

    void clearCacheWaitsForTheReload()
    {
        QFETCH(bool, offline);
        QFETCH(QString, expected);
        Fixture f;
        f.offline = offline;
        // Drops anything recorded by the fixture's own load. The one-element list expected below
        // then also proves that clearing the cache fetched exactly once.
        f.messagesAtFetch.clear();
        QSignalSpy images(&f.settings, &SettingsScreenState::imageCacheClearRequested);
        await(f.settings.clearCache());
        // Online, the reload fills the cache again. Offline, it stays empty, because a failed
        // reload does not bring back what was cleared.
        QCOMPARE(await(f.store.db().getCachedChannels(u"1"_s)).has_value(), !offline);
        // The cache was empty, so the list came from its source, before anything was said.
        QCOMPARE(f.messagesAtFetch, QList<qsizetype>{0});
        QCOMPARE(texts(f.messages), QStringList{expected});
        QCOMPARE(images.count(), 1);
        QVERIFY(!f.settings.clearingCache());
    }

    void clearHistory()
    {
        Fixture f;
        await(f.store.db().saveLastWatched(u"m1"_s, WatchUpdate{120, 3600, {}}));
        QCOMPARE(f.store.db().watchEntryList().size(), 1);
        // Read after the entry is saved, so that only the clearing counts towards the expected
        // step of one.
        const int version = f.state.historyVersion();
        await(f.settings.clearHistory());
        QVERIFY(f.store.db().watchEntryList().isEmpty());
        QCOMPARE(f.state.historyVersion(), version + 1);
    }

    void smartRecsAndLanguage()
    {
        Fixture f;
        QVERIFY(f.state.smartRecs());
        f.settings.setSmartRecs(false);
        // setSmartRecs is not awaited, so the test polls until the change has reached the app
        // state.
        QTRY_VERIFY_WITH_TIMEOUT(!f.state.smartRecs(), 20000);
        QVERIFY(!f.store.db().smartRecs());

        QSignalSpy changed(&f.settings, &SettingsScreenState::changed);
        f.settings.chooseLanguage(u"fr"_s);
        QCOMPARE(f.settings.appLang(), u"fr"_s);
        // Only a lower bound is checked, so choosing a language may emit `changed` more than once.
        QVERIFY(changed.count() >= 1);
        f.settings.chooseLanguage(u"tr"_s);
    }

    void playerChoicesReachThePlayer()
    {
        Fixture f;
        // Choices are passed as text keys, and the player must end up with the number: "20"
        // becomes 20 seconds.
        f.settings.chooseBuffer(u"20"_s);
        QCOMPARE(f.player.liveBufferSecs(), 20);
        f.settings.chooseAudio(u"en"_s);
        QCOMPARE(f.player.audioLanguage(), u"en"_s);
        f.settings.chooseSubtitle(u"off"_s);
        QCOMPARE(f.player.subtitleLanguage(), u"off"_s);
        f.settings.setMiniOnExit(false);
        QVERIFY(!f.player.miniOnExit());
        QVERIFY(!f.settings.miniOnExit());
    }

    void damagedKeyNotice()
    {
        Fixture f;
        QCOMPARE(f.settings.damagedKeyPath(), QString());
        // Set after the fixture has called setServices, so the getter has to ask its callback
        // again and not keep the first, empty answer.
        f.damagedKey = u"/data/secret.key.damaged-1"_s;
        QCOMPARE(f.settings.damagedKeyPath(), f.damagedKey);
    }
};

QTEST_GUILESS_MAIN(TestSettingsScreenState)
#include "tst_settings_screen_state.moc"
