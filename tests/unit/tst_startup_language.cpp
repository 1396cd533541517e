/*
 * Checks which interface language settleStartupLanguage picks and what it leaves in the store,
 * given the stored language, the presence of a playlist and the system locale. A supported stored
 * language wins. Without one, a store that has a playlist keeps the current language and its
 * stored value, while a store without playlists takes the system language, or English if that is
 * unsupported, and saves it. The store is reopened before and after the call, so both sides go
 * through a fresh opening.
 */
#include "l10n/app_language.h"
#include "l10n/i18n.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/temp_store.h"

#include <QtTest>

using test_support::await;
using test_support::TempStore;

class TestStartupLanguage : public QObject
{
    Q_OBJECT

private slots:
    void settle_data()
    {
        QTest::addColumn<QString>("stored"); // "" = absent
        QTest::addColumn<bool>("hasPlaylist");
        QTest::addColumn<QString>("system");  // a locale name
        QTest::addColumn<QString>("initial"); // current language before start-up
        QTest::addColumn<QString>("expectedLang");
        QTest::addColumn<QString>("expectedStored"); // "" = absent
        QTest::newRow("first run, German system") << "" << false << "de_DE"
                                                  << "tr"
                                                  << "de"
                                                  << "de";
        QTest::newRow("first run, Japanese system") << "" << false << "ja_JP"
                                                    << "tr"
                                                    << "en"
                                                    << "en";
        // Starts from English, unlike the other rows, because ending on Turkish would prove
        // nothing if it were already the current language.
        QTest::newRow("first run, Turkish system") << "" << false << "tr_TR"
                                                   << "en"
                                                   << "tr"
                                                   << "tr";
        // The C locale stands for no supported language, so it ends in English just as Japanese
        // does.
        QTest::newRow("first run, C locale") << "" << false << "C"
                                             << "tr"
                                             << "en"
                                             << "en";
        QTest::newRow("stored French wins") << "fr" << true << "de_DE"
                                            << "tr"
                                            << "fr"
                                            << "fr";
        QTest::newRow("stored French, no playlists") << "fr" << false << "de_DE"
                                                     << "tr"
                                                     << "fr"
                                                     << "fr";
        // The playlist marks an existing installation: the current "tr" stays, the system's German
        // is ignored, and the unsupported "es" is left in the store.
        QTest::newRow("unsupported stored, playlists exist") << "es" << true << "de_DE"
                                                             << "tr"
                                                             << "tr"
                                                             << "es";
        // With no playlist the unsupported "es" counts as absent, so the system's German is chosen
        // and overwrites it.
        QTest::newRow("unsupported stored, first run") << "es" << false << "de_DE"
                                                       << "tr"
                                                       << "de"
                                                       << "de";
        QTest::newRow("missing, playlists exist") << "" << true << "de_DE"
                                                  << "tr"
                                                  << "tr"
                                                  << "";
    }

    void settle()
    {
        QFETCH(QString, stored);
        QFETCH(bool, hasPlaylist);
        QFETCH(QString, system);
        QFETCH(QString, initial);
        TempStore s;
        // The key is written only for a non-empty value, so "" in the table really tests a missing
        // key and not an empty one.
        if (!stored.isEmpty())
            await(s.db().setString(StoreKeys::appLang, stored));
        if (hasPlaylist) {
            Playlist p;
            p.id = QStringLiteral("1");
            p.name = QStringLiteral("Liste");
            p.createdAt = QDateTime::currentDateTimeUtc();
            await(s.db().savePlaylist(p));
        }
        // Sets the language in force before the call, which is the one that must remain when a
        // playlist exists and no supported language is stored.
        I18n::setLang(initial);
        s.reopen();
        await(settleStartupLanguage(s.db(), QLocale(system)));
        // QTEST looks up the expected value by its column name, which is why the two expected
        // columns are not fetched above.
        QTEST(I18n::lang(), "expectedLang");
        s.reopen();
        // A missing key is read as an empty string here, to match the "" that marks absence in the
        // table.
        QTEST(s.db().getString(StoreKeys::appLang).value_or(QString()), "expectedStored");
    }
};

QTEST_GUILESS_MAIN(TestStartupLanguage)
#include "tst_startup_language.moc"
