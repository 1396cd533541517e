/*
 * Checks the translation tables behind tx() and txf(), the switch of language through
 * LocaleNotifier with its signals and stored value, and the translator that offers the same tables
 * to Qt. The source text itself is the key, so a text without a row comes back unchanged. The
 * current language is shared by the whole process: the tests set it through I18n or a notifier,
 * and cleanup() puts it back to Turkish after each run.
 */
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "l10n/table_translator.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestI18n : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after every test function and data row, also after a failed one.
    // setLocaleIgnores() depends on it, because it expects "tr" to be the current language when it
    // starts.
    void cleanup() { I18n::setLang(u"tr"_s); }

    void lookup_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("en row") << u"en"_s << u"Ana Sayfa"_s << u"Home"_s;
        QTest::newRow("de row") << u"de"_s << u"Ana Sayfa"_s << u"Startseite"_s;
        QTest::newRow("fr row") << u"fr"_s << u"Altyazı"_s << u"Sous-titres"_s;
        QTest::newRow("tr unchanged") << u"tr"_s << u"Ana Sayfa"_s << u"Ana Sayfa"_s;
        // A missing row is no error: the caller gets its own text back.
        QTest::newRow("no row stays Turkish") << u"en"_s << u"Böyle bir metin yok"_s << u"Böyle bir metin yok"_s;
        QTest::newRow("key is case-sensitive") << u"en"_s << u"ana sayfa"_s << u"ana sayfa"_s;
        // Keys are not all Turkish; an English source text can have rows as well.
        QTest::newRow("English key") << u"de"_s << u"No response from server"_s << u"Keine Antwort vom Server"_s;
    }

    void lookup()
    {
        QFETCH(QString, lang);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        I18n::setLang(lang);
        QCOMPARE(I18n::lang(), lang);
        QCOMPARE(tx(text), expected);
    }

    void txf_data()
    {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tr") << u"tr"_s << u"\"Spor\" güncellendi"_s;
        QTest::newRow("en") << u"en"_s << u"\"Spor\" updated"_s;
        // The quotation marks belong to the template, so each language can bring its own around
        // the same value.
        QTest::newRow("de") << u"de"_s << u"„Spor“ aktualisiert"_s;
    }

    void txf()
    {
        QFETCH(QString, lang);
        QFETCH(QString, expected);
        I18n::setLang(lang);
        // The leading :: is needed because the test method of the same name hides the free
        // function inside the class.
        QCOMPARE(::txf(u"\"{name}\" güncellendi"_s, {{"name", u"Spor"_s}}), expected);
    }

    void txfPlaceholders_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Values in order: name = "A", n = 3.
        QTest::newRow("missing value stays") << u"{role} · {n}"_s << u"{role} · 3"_s;
        QTest::newRow("every occurrence") << u"{n}{n} {name}"_s << u"33 A"_s;
        QTest::newRow("no placeholder") << u"düz metin"_s << u"düz metin"_s;
        QTest::newRow("value inserted verbatim") << u"{name}"_s << u"A"_s;
    }

    // No language is set here: the texts are returned as they are in Turkish, so only the filling
    // is tested.
    void txfPlaceholders()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(::txf(text, {{"name", u"A"_s}, {"n", 3}}), expected);
    }

    void txfReplacesInOrderGiven()
    {
        // A value that itself looks like a placeholder is replaced by a later pair.
        QCOMPARE(::txf(u"{a}"_s, {{"a", u"{b}"_s}, {"b", u"x"_s}}), u"x"_s);
        // With the pairs swapped, b finds nothing in "{a}" yet. Then a turns it into "{b}", and no
        // later pair is left to replace that.
        QCOMPARE(::txf(u"{a}"_s, {{"b", u"x"_s}, {"a", u"{b}"_s}}), u"{b}"_s);
    }

    void txfTranslatesBeforeFilling()
    {
        I18n::setLang(u"fr"_s);
        // The lookup uses the text with {n} still in it. Filled first, it would be "Sezon 2",
        // which is not the key.
        QCOMPARE(::txf(u"Sezon {n}"_s, {{"n", 2}}), u"Saison 2"_s);
        // Without values the text is still translated and the placeholder stays.
        QCOMPARE(::txf(u"Sezon {n}"_s, {}), u"Saison {n}"_s);
    }

    void mapOnlyForTranslatedLanguages_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("hasMap");
        QTest::newRow("en") << u"en"_s << true;
        QTest::newRow("de") << u"de"_s << true;
        QTest::newRow("fr") << u"fr"_s << true;
        // Turkish needs no table because its texts are the keys.
        QTest::newRow("tr") << u"tr"_s << false;
        QTest::newRow("es") << u"es"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void mapOnlyForTranslatedLanguages()
    {
        QFETCH(QString, code);
        QFETCH(bool, hasMap);
        const auto *map = I18n::map(code);
        QCOMPARE(map != nullptr, hasMap);
        if (map) {
            // A lower bound rather than an exact count, so new rows do not break the test but a
            // largely empty table does.
            QVERIFY(map->size() > 300);
            QCOMPARE(I18n::map(code), map); // built once and kept
        }
    }

    void setLocaleChangesAndStores()
    {
        // The store comes before the notifier, which works on its database and must be destroyed
        // first.
        test_support::TempStore store;
        LocaleNotifier notifier(store.db());
        QSignalSpy changed(&notifier, &LocaleNotifier::localeChanged);
        // A second signal comes from a process-wide object, for listeners that do not know the
        // notifier.
        QSignalSpy events(&LanguageEvents::instance(), &LanguageEvents::changed);
        notifier.setLocale(u"de"_s);
        // Both signals have been sent by the time setLocale() returns; there is no wait for the
        // event loop.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(events.count(), 1);
        QCOMPARE(I18n::lang(), u"de"_s);
        QCOMPARE(notifier.lang(), u"de"_s);
        QCOMPARE(notifier.locale().language(), QLocale::German);
        QCOMPARE(tx(u"Ana Sayfa"_s), u"Startseite"_s);
        QCOMPARE(store.db().getString(StoreKeys::appLang), std::optional<QString>(u"de"_s));
        // The write reaches the file: once a later write on the single writer has committed, a
        // restarted store reads the language back.
        test_support::await(store.db().setString(u"probe"_s, u"x"_s));
        store.reopen();
        QCOMPARE(store.db().getString(StoreKeys::appLang), std::optional<QString>(u"de"_s));
    }

    // Codes must match exactly, so "EN" is refused although "en" has a table. The current code is
    // a valid one but changes nothing.
    void setLocaleIgnores_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("not an application language") << u"es"_s;
        QTest::newRow("upper case") << u"EN"_s;
        QTest::newRow("empty") << QString();
        QTest::newRow("the current code") << u"tr"_s;
    }

    void setLocaleIgnores()
    {
        QFETCH(QString, code);
        test_support::TempStore store;
        LocaleNotifier notifier(store.db());
        QSignalSpy changed(&notifier, &LocaleNotifier::localeChanged);
        QSignalSpy events(&LanguageEvents::instance(), &LanguageEvents::changed);
        notifier.setLocale(code);
        // The direct way in is tried as well: it must refuse unknown codes too and send no event.
        I18n::setLang(code);
        QCOMPARE(changed.count(), 0);
        QCOMPARE(events.count(), 0);
        QCOMPARE(I18n::lang(), u"tr"_s);
        // Nothing is written for the current code either, so the key exists only after a real
        // change.
        QVERIFY(!store.db().containsKey(StoreKeys::appLang));
    }

    void translatorAnswersAnyContext()
    {
        TableTranslator translator;
        I18n::setLang(u"en"_s);
        // The context plays no part in the lookup; the next line passes none at all.
        QCOMPARE(translator.translate("SomeScreen", "Ana Sayfa"), u"Home"_s);
        QCOMPARE(translator.translate(nullptr, "Ayarlar"), u"Settings"_s);
        QCOMPARE(translator.translate("SomeScreen", "Böyle bir metin yok"), QString()); // source text is kept
        I18n::setLang(u"tr"_s);
        // Turkish gives an empty answer, which tells Qt to keep the source text. tx() would return
        // the text itself.
        QCOMPARE(translator.translate("SomeScreen", "Ana Sayfa"), QString());
        // Qt's installTranslator() returns false for a translator that calls itself empty, so this
        // must hold in Turkish too.
        QVERIFY(!translator.isEmpty());
    }

    // The translator is installed once. It looks at the current language on each call, so a switch
    // needs no new installation.
    void installedTranslatorFollowsLanguage()
    {
        TableTranslator translator;
        QCoreApplication::installTranslator(&translator);
        I18n::setLang(u"fr"_s);
        QCOMPARE(QCoreApplication::translate("Any", "Ana Sayfa"), u"Accueil"_s);
        I18n::setLang(u"de"_s);
        QCOMPARE(QCoreApplication::translate("Other", "Ana Sayfa"), u"Startseite"_s);
        I18n::setLang(u"tr"_s);
        QCOMPARE(QCoreApplication::translate("Any", "Ana Sayfa"), u"Ana Sayfa"_s);
        // Taken out again so that the application keeps no pointer to this local object.
        QCoreApplication::removeTranslator(&translator);
    }
};

// No window is needed, but installing a translator does need the QCoreApplication that this macro
// creates.
QTEST_GUILESS_MAIN(TestI18n)
#include "tst_i18n.moc"
