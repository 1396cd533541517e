// The destination table: every label has its row in the translation table, the bottom bar's
// slots are one each, every route names one page, and every screen the table names is a QML
// file of the module that compiles.
#include "app/destinations.h"
#include "l10n/i18n.h"
#include "l10n/translation_table.h"
#include "player/process_setup.h"
#include "screens/shell/main_shell_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QSet>
#include <QSignalSpy>
#include <QtTest>

// Refers to the statically linked QML plugin so that the linker keeps it. Without this line the
// engine in screensCompile could miss the module the screens belong to.
Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

using namespace Qt::StringLiterals;

namespace {

// Walks the rows one by one and compares the key with the first text, so a label is its own
// first-language text. No match gives null, which the tests check before they read the row.
const TranslationRow *translationOf(QStringView key)
{
    for (const TranslationRow &row : TranslationTable::builtIn().rows) {
        if (row.texts[0] == key)
            return &row;
    }
    return nullptr;
}

// Collects pointers to the table's own rows rather than copies, because routesNameOnePageEach
// compares addresses.
QList<const Destinations::Row *> pages()
{
    QList<const Destinations::Row *> out;
    for (const Destinations::Row &row : Destinations::table()) {
        if (!row.isSection())
            out.append(&row);
    }
    return out;
}

} // namespace

// The slots share the process-wide language, so a test that changes it relies on cleanup to put it
// back.
class TestDestinations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { I18n::setLang(u"tr"_s); }
    // Runs after each test even when a check has returned early, so a failure in
    // labelsFollowTheLanguage does not leave English set for the tests that follow.
    void cleanup() { I18n::setLang(u"tr"_s); }

    // Sections come first: the shell's index is the position in the table.
    void sectionsLeadTheTable()
    {
        const QList<Destinations::Row> &table = Destinations::table();
        // Several tests loop over the sections and would pass without checking anything if there
        // were none.
        QVERIFY(Destinations::sectionCount() > 0);
        for (int i = 0; i < table.size(); ++i)
            QCOMPARE(table.at(i).isSection(), i < Destinations::sectionCount());
        // One step outside either end of the range gives null instead of a neighbouring row.
        QCOMPARE(Destinations::section(-1), nullptr);
        QCOMPARE(Destinations::section(Destinations::sectionCount()), nullptr);
    }

    void labelsHaveRowsInEveryLanguage()
    {
        QSet<QString> ids;
        for (int i = 0; i < Destinations::sectionCount(); ++i) {
            const Destinations::Row &row = *Destinations::section(i);
            QVERIFY2(!ids.contains(row.id.toString()), qPrintable(row.id.toString()));
            ids.insert(row.id.toString());
            // An icon may be missing when the row's robot flag is set.
            QVERIFY2(row.robot || !row.icon.isEmpty(), qPrintable(row.id.toString()));
            // The short label is looked up like the full one, since the bottom bar shows it on its
            // own.
            for (const QStringView key : {row.label, row.shortLabel}) {
                QVERIFY2(!key.isEmpty(), qPrintable(row.id.toString()));
                const TranslationRow *found = translationOf(key);
                QVERIFY2(found, qPrintable(u"\"%1\" has no row"_s.arg(key)));
                for (const QString &text : found->texts)
                    QVERIFY2(!text.isEmpty(), qPrintable(u"\"%1\" misses a language"_s.arg(key)));
            }
        }
    }

    // QML gets the labels in the current language, and hears when it changes.
    void labelsFollowTheLanguage()
    {
        Destinations destinations;
        QSignalSpy changed(&destinations, &Destinations::labelsChanged);
        const int home = 0;
        const Destinations::Row &row = *Destinations::section(home);
        QCOMPARE(destinations.sections().at(home).toMap().value(u"label"_s).toString(), row.label.toString());
        I18n::setLang(u"en"_s);
        // Exactly one signal per language change; a second one would make QML read the labels
        // twice.
        QCOMPARE(changed.count(), 1);
        const TranslationRow *english = translationOf(row.label);
        QVERIFY(english);
        // Index 1 holds the English text, and index 0 the Turkish one that serves as the key.
        QCOMPARE(destinations.sections().at(home).toMap().value(u"label"_s).toString(), english->texts[1]);
        const TranslationRow *englishShort = translationOf(row.shortLabel);
        QVERIFY(englishShort);
        // Compares slot 0 with the short label of section 0, so it holds as long as the first
        // section also has the first slot.
        QCOMPARE(destinations.bottomBar().at(0).toMap().value(u"short"_s).toString(), englishShort->texts[1]);
    }

    // Slots 0..n-1, one section each, both ways; a section without a slot lights the first.
    void bottomBarSlotsAreUnique()
    {
        const int slotCount = Destinations::bottomBarSlotCount();
        QVERIFY(slotCount > 0);
        QSet<int> seen;
        for (int i = 0; i < Destinations::sectionCount(); ++i) {
            const int slot = Destinations::section(i)->bottomBarSlot;
            if (slot < 0) {
                // A negative slot means the section is not in the bar.
                QCOMPARE(MainShellState::bottomBarSlotFor(i), 0);
                continue;
            }
            QVERIFY2(slot < slotCount, qPrintable(Destinations::section(i)->id.toString()));
            QVERIFY2(!seen.contains(slot), qPrintable(u"slot %1 twice"_s.arg(slot)));
            seen.insert(slot);
            // Section to slot and slot back to section must agree, otherwise a tap would open one
            // section and light another.
            QCOMPARE(MainShellState::bottomBarSlotFor(i), slot);
            QCOMPARE(MainShellState::destinationForBottomBarSlot(slot), i);
        }
        // Each slot seen is below slotCount and none repeats, so an equal count leaves no gap.
        // With four slots, 0, 1 and 3 alone would give a size of 3 and fail here.
        QCOMPARE(seen.size(), slotCount);
        // Slots just outside the range fall back to the first section.
        QCOMPARE(MainShellState::destinationForBottomBarSlot(-1), 0);
        QCOMPARE(MainShellState::destinationForBottomBarSlot(slotCount), 0);

        const QVariantList bar = Destinations().bottomBar();
        QCOMPARE(bar.size(), slotCount);
        for (int slot = 0; slot < slotCount; ++slot) {
            const QVariantMap item = bar.at(slot).toMap();
            QCOMPARE(item.value(u"slot"_s).toInt(), slot);
            QCOMPARE(item.value(u"destination"_s).toInt(), MainShellState::destinationForBottomBarSlot(slot));
        }
    }

    void routesNameOnePageEach()
    {
        QSet<QString> routes;
        for (const Destinations::Row *row : pages()) {
            const QString route = row->route.toString();
            QVERIFY2(route.startsWith(u'/'), qPrintable(route));
            QVERIFY2(!routes.contains(route), qPrintable(route));
            routes.insert(route);
            // Compares addresses, so the lookup must return the table's row itself; an equal copy
            // would fail, and so would another row.
            QCOMPARE(&Destinations::page(route), row);
            QVERIFY2(row->label.isEmpty() && row->bottomBarSlot < 0, qPrintable(route));
        }
        QVERIFY(routes.contains(u"/"_s));
        // An unknown route opens the shell.
        QCOMPARE(Destinations::page(u"/nowhere").route.toString(), u"/"_s);
        // The QML side takes the same fallback, here for a name that lacks the leading slash as
        // well.
        QCOMPARE(Destinations().pageFor(u"nowhere"_s).value(u"url"_s).toString(),
                 Destinations::screenUrl(Destinations::page(u"/")).toString());
        // The player pops itself; a close request of any other page is the router's to carry out.
        for (const Destinations::Row *row : pages())
            QCOMPARE(row->closesItself, row->route == u"/player");
    }

    void screensCompile_data()
    {
        QTest::addColumn<QUrl>("url");
        QSet<QUrl> seen;
        for (const Destinations::Row &row : Destinations::table()) {
            const QUrl url = Destinations::screenUrl(row);
            // Rows may share a screen. Each file is compiled once, under the id of the first row
            // that names it.
            if (seen.contains(url))
                continue;
            seen.insert(url);
            QTest::newRow(qPrintable(row.id.toString())) << url;
        }
    }

    void screensCompile()
    {
        QFETCH(QUrl, url);
        // A fresh engine for each screen, so one screen's loaded types cannot hide a missing
        // import in the next.
        QQmlEngine engine;
        process_setup::configureEngine(engine);
        QQmlComponent component(&engine, url);
        // Checked without waiting, which works for URLs that load at once, such as resources or
        // local files. The error string names the QML line that failed.
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));
    }
};

QTEST_MAIN(TestDestinations)
#include "tst_destinations.moc"
