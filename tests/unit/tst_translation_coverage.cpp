/*
 * Checks that texts looked up with qsTr, tx or txf have complete rows in the translation table.
 * lookupLiterals turns source text into literals with line numbers, and missingTranslations
 * compares these with a table and returns one message per gap. Both are first tried on small
 * samples and a three-row table, then run over the real sources and the built-in table.
 */
#include "support/lookup_scan.h"

#include <QDir>
#include <QTest>

using namespace Qt::StringLiterals;
using test_support::LookupLiteral;

namespace {
// Keeps the order of the literals and drops their line numbers, which reportsLineNumbers checks
// separately.
QStringList texts(const QList<LookupLiteral> &literals)
{
    QStringList out;
    for (const auto &l : literals)
        out << l.text;
    return out;
}

// Tab-separated columns: Turkish key, English, German, French. The German cell of the second row
// is empty on purpose, for the row "German missing".
const QString kFixtureTable =
    u"Ana Sayfa\tHome\tStartseite\tAccueil\n"
    u"Ayarlar\tSettings\t\tParamètres\n"
    u"\"{name}\" güncellendi\t\"{name}\" updated\t„{name}“ aktualisiert\t« {name} » mise à jour\n"_s;
} // namespace

class TestTranslationCoverage : public QObject
{
    Q_OBJECT

private slots:
    void findsLiterals_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("qml qsTr") << u"Text { text: qsTr(\"Ana Sayfa\") }"_s << QStringList{u"Ana Sayfa"_s};
        QTest::newRow("qml single quotes") << u"text: qsTr('Kanal ara')"_s << QStringList{u"Kanal ara"_s};
        QTest::newRow("tx with QStringLiteral") << u"tx(QStringLiteral(\"Kapat\"))"_s << QStringList{u"Kapat"_s};
        QTest::newRow("txf with u _s and values")
            << u"txf(u\"Sezon {n}\"_s, {{\"n\", 2}})"_s << QStringList{u"Sezon {n}"_s};
        // The scanner must undo the escapes of the scanned source, or the text would not equal its
        // key in the table.
        QTest::newRow("escaped quotes") << u"txf(u\"\\\"{name}\\\" güncellendi\"_s, {})"_s
                                        << QStringList{u"\"{name}\" güncellendi"_s};
        // The scanner sees a backslash, u and four digits here and must return the single
        // character.
        QTest::newRow("unicode escape") << u"qsTr(\"Yükleniyor\\u2026\")"_s << QStringList{u"Yükleniyor…"_s};
        QTest::newRow("spaces and line break") << u"tx (\n    u\"Ara\")"_s << QStringList{u"Ara"_s};
        QTest::newRow("several on a line") << u"qsTr(\"A\") + qsTr(\"B\")"_s << QStringList{u"A"_s, u"B"_s};
        // Names that merely end in tx, member calls and qualified calls are not lookups.
        QTest::newRow("other names ignored")
            << u"ctx(\"x\"); obj.tx(\"y\"); I18n::txf(\"z\"); mytx(\"w\")"_s << QStringList();
        // The text behind a variable cannot be read from the source, so such calls yield nothing.
        QTest::newRow("variables ignored") << u"tx(message); qsTr(label)"_s << QStringList();
    }

    void findsLiterals()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, expected);
        QCOMPARE(texts(test_support::lookupLiterals(source, u"f.qml"_s)), expected);
    }

    void reportsLineNumbers()
    {
        const auto found = test_support::lookupLiterals(u"a\nb\n  qsTr(\"X\")\n"_s, u"f.qml"_s);
        QCOMPARE(found.size(), 1);
        // Lines count from 1, and two line breaks precede the call.
        QCOMPARE(found.first().line, 3);
    }

    // The check itself, on a tiny table: it must fail for a missing row and a missing column.
    void fixtureVerdicts_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QStringList>("problems");
        QTest::newRow("all present") << u"qsTr(\"Ana Sayfa\"); txf(u\"\\\"{name}\\\" güncellendi\"_s, {})"_s
                                     << QStringList();
        QTest::newRow("row missing") << u"Text { text: qsTr(\"Canlı TV\") }"_s
                                     << QStringList{u"src.qml:1: \"Canlı TV\" has no row"_s};
        QTest::newRow("German missing") << u"\n tx(u\"Ayarlar\"_s)"_s
                                        << QStringList{u"src.qml:2: \"Ayarlar\" has no \"de\" text"_s};
        // Keys match exactly, including case: the table has a capital S.
        QTest::newRow("near miss is missing")
            << u"qsTr(\"Ana sayfa\")"_s << QStringList{u"src.qml:1: \"Ana sayfa\" has no row"_s};
    }

    void fixtureVerdicts()
    {
        QFETCH(QString, source);
        QFETCH(QStringList, problems);
        const TranslationTable table = TranslationTable::parse(kFixtureTable);
        // Guards the sample itself, since a row that failed to parse would show up as a wrong
        // verdict below.
        QCOMPARE(table.rows.size(), 3);
        QCOMPARE(test_support::missingTranslations(test_support::lookupLiterals(source, u"src.qml"_s), table),
                 problems);
    }

    void everyLiteralInTheSourcesHasARow()
    {
        const QString root = qEnvironmentVariable("ZENVIO_SOURCE_DIR");
        // An unset variable fails the test; skipping would let gaps go unnoticed.
        QVERIFY2(!root.isEmpty(), "ZENVIO_SOURCE_DIR is not set");
        const QString src = QDir(root).filePath(u"src"_s);
        // A wrong path would yield no literals, hence no gaps, and the test would pass without
        // checking anything.
        QVERIFY(QDir(src).exists());
        const QList<LookupLiteral> literals = test_support::lookupLiteralsUnder(src);
        const QStringList missing = test_support::missingTranslations(literals, TranslationTable::builtIn());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(u'\n')));
    }
};

QTEST_GUILESS_MAIN(TestTranslationCoverage)
#include "tst_translation_coverage.moc"
