/*
 * Checks the translation table on two levels: the parser and the field escapes on short inline
 * texts, then the content of the built-in table. A row holds four texts in the order Turkish,
 * English, German, French, and the Turkish one is the key. A line with the wrong number of fields
 * adds an entry to problems and no row, while parsing goes on, so tests look at rows and problems
 * together.
 */
#include "l10n/translation_table.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// Sorting lets a translation move its placeholders around; repeated names stay in the list, so
// their number must agree too.
QStringList placeholders(const QString &text)
{
    // Matches lower-case ASCII letters in braces and nothing else; a name with a digit or capital
    // would escape the comparison.
    static const QRegularExpression re(u"\\{[a-z]+\\}"_s);
    QStringList out;
    for (const auto &m : re.globalMatch(text))
        out << m.captured();
    out.sort();
    return out;
}
} // namespace

class TestTranslationTable : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("firstRow");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("problems");
        const QStringList plain{u"Ana"_s, u"Home"_s, u"Start"_s, u"Accueil"_s};
        QTest::newRow("one row") << u"Ana\tHome\tStart\tAccueil\n"_s << plain << 1 << 0;
        QTest::newRow("no final line break") << u"Ana\tHome\tStart\tAccueil"_s << plain << 1 << 0;
        QTest::newRow("CRLF") << u"Ana\tHome\tStart\tAccueil\r\n"_s << plain << 1 << 0;
        // The header and the empty line are skipped, but the last line has three tabs and so
        // counts as a row of four blank fields, which makes two.
        QTest::newRow("comments and blank lines")
            << u"# header\n\nAna\tHome\tStart\tAccueil\n  \t\t\t\n"_s << plain << 2 << 0;
        // A backslash followed by t is text inside the field, while a real tab separates fields.
        QTest::newRow("escapes") << u"a\\tb\tline\\nbreak\tback\\\\slash\t\\#hash"_s
                                 << QStringList{u"a\tb"_s, u"line\nbreak"_s, u"back\\slash"_s, u"#hash"_s} << 1 << 0;
        QTest::newRow("unknown escape kept")
            << u"a\\xb\tc\\\td\te"_s << QStringList{u"a\\xb"_s, u"c\\"_s, u"d"_s, u"e"_s} << 1 << 0;
        QTest::newRow("quotes are literal")
            << u"\"{name}\" güncellendi\t\"{name}\" updated\t„{name}“\t« {name} »"_s
            << QStringList{u"\"{name}\" güncellendi"_s, u"\"{name}\" updated"_s, u"„{name}“"_s, u"« {name} »"_s} << 1
            << 0;
        // An empty cell is no parse problem; the check of the built-in table is what rejects it.
        QTest::newRow("empty column kept empty")
            << u"Ana\tHome\t\tAccueil"_s << QStringList{u"Ana"_s, u"Home"_s, QString(), u"Accueil"_s} << 1 << 0;
        // The short line is reported and left out, so the first row is the one after it.
        QTest::newRow("too few fields") << u"Ana\tHome\tStart\nBir\tOne\tEins\tUn"_s
                                        << QStringList{u"Bir"_s, u"One"_s, u"Eins"_s, u"Un"_s} << 1 << 1;
        QTest::newRow("too many fields") << u"Ana\tHome\tStart\tAccueil\tx"_s << QStringList() << 0 << 1;
    }

    void parse()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, firstRow);
        QFETCH(int, rows);
        QFETCH(int, problems);
        const TranslationTable table = TranslationTable::parse(text);
        QCOMPARE(table.rows.size(), rows);
        QCOMPARE(table.problems.size(), problems);
        // An empty expectation means no row was parsed, and calling first on an empty list is not
        // allowed.
        if (!firstRow.isEmpty()) {
            const auto &texts = table.rows.first().texts;
            QCOMPARE(QStringList(texts.begin(), texts.end()), firstRow);
        }
    }

    void problemNamesLine()
    {
        const TranslationTable table = TranslationTable::parse(u"# c\nA\tB\tC\tD\nbroken\n"_s);
        // Comment lines count too: the faulty line is the second one with data but the third of
        // the text.
        QCOMPARE(table.problems, QStringList{u"line 3: 1 fields, expected 4"_s});
        QCOMPARE(table.rows.first().line, 2);
    }

    void escapeRoundTrip_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << u"Ana Sayfa"_s;
        QTest::newRow("controls") << u"a\tb\nc\rd"_s;
        // A backslash followed by t must come back as two characters, so escaping has to mark the
        // backslash itself.
        QTest::newRow("backslashes") << u"\\t is not a tab\\"_s;
        QTest::newRow("leading hash") << u"#1 hit"_s;
    }

    void escapeRoundTrip()
    {
        QFETCH(QString, text);
        const QString escaped = TranslationTable::escapeField(text);
        // A raw tab would split the field, a line break would end the row, and a leading # would
        // turn the whole line into a comment.
        QVERIFY(!escaped.contains(u'\t') && !escaped.contains(u'\n') && !escaped.startsWith(u'#'));
        QCOMPARE(TranslationTable::unescapeField(escaped), text);
        // Using the text in all four fields puts it both at the start of the line, where #
        // matters, and at the end, where a carriage return could be taken for part of the line
        // break.
        const QString line = escaped + u'\t' + escaped + u'\t' + escaped + u'\t' + escaped;
        const TranslationTable table = TranslationTable::parse(line);
        QCOMPARE(table.rows.size(), 1);
        QCOMPARE(table.rows.first().texts[3], text);
    }

    void missingFileIsAProblem()
    {
        const TranslationTable table = TranslationTable::load(u"/nonexistent/translations.tsv"_s);
        QVERIFY(table.rows.isEmpty());
        // A file that cannot be read gives an empty table with one problem, so callers have to
        // look at problems.
        QCOMPARE(table.problems.size(), 1);
    }

    void builtInTableIsWellFormed()
    {
        const TranslationTable &table = TranslationTable::builtIn();
        QVERIFY2(table.problems.isEmpty(), qPrintable(table.problems.join(u'\n')));
        // The loop below would pass on an empty or badly shortened table, so a minimum size is
        // required first.
        QVERIFY(table.rows.size() > 300);
        QSet<QString> keys;
        for (const TranslationRow &row : table.rows) {
            const QString where = u"line %1 (%2)"_s.arg(row.line).arg(row.texts[0]);
            // The key identifies a row; with a duplicate it would be unclear which translation
            // applies.
            QVERIFY2(!keys.contains(row.texts[0]), qPrintable(u"duplicate key at "_s + where));
            keys.insert(row.texts[0]);
            for (const QString &text : row.texts) {
                QVERIFY2(!text.isEmpty() && text == text.trimmed(), qPrintable(u"blank or padded at "_s + where));
                // Each text is compared with the key, so a placeholder lost, added or renamed in
                // one language fails with its line and key.
                QVERIFY2(placeholders(text) == placeholders(row.texts[0]),
                         qPrintable(u"placeholders differ at "_s + where));
            }
        }
    }

    void builtInTableHoldsFixedRows_data()
    {
        QTest::addColumn<QStringList>("row");
        QTest::newRow("PIN") << QStringList{
            u"+18 kategoriler PIN ile korunur"_s, u"18+ categories are protected by a PIN"_s,
            u"18+-Kategorien sind per PIN geschützt"_s, u"Les catégories 18+ sont protégées par un code PIN"_s};
        QTest::newRow("home") << QStringList{u"Ana Sayfa"_s, u"Home"_s, u"Startseite"_s, u"Accueil"_s};
        QTest::newRow("subtitles") << QStringList{u"Altyazı"_s, u"Subtitles"_s, u"Untertitel"_s, u"Sous-titres"_s};
        QTest::newRow("smart picks") << QStringList{u"Akıllı öneri"_s, u"Smart picks"_s, u"Smarte Tipps"_s,
                                                    u"Suggestions intelligentes"_s};
    }

    void builtInTableHoldsFixedRows()
    {
        QFETCH(QStringList, row);
        const auto &rows = TranslationTable::builtIn().rows;
        // Searches by key, so rows may move within the table without breaking the test.
        const auto it = std::find_if(rows.begin(), rows.end(),
                                     [&row](const TranslationRow &r) { return r.texts[0] == row.first(); });
        // Has to come before the iterator is used; on failure QVERIFY leaves the slot.
        QVERIFY(it != rows.end());
        QCOMPARE(QStringList(it->texts.begin(), it->texts.end()), row);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("column");
        QTest::newRow("tr") << u"tr"_s << 0;
        QTest::newRow("en") << u"en"_s << 1;
        QTest::newRow("de") << u"de"_s << 2;
        QTest::newRow("fr") << u"fr"_s << 3;
        // An unknown language gives -1, which must be ruled out before the result is used as an
        // index.
        QTest::newRow("es") << u"es"_s << -1;
    }

    void columns()
    {
        QFETCH(QString, code);
        QFETCH(int, column);
        QCOMPARE(TranslationTable::columnOf(code), column);
    }
};

QTEST_GUILESS_MAIN(TestTranslationTable)
#include "tst_translation_table.moc"
