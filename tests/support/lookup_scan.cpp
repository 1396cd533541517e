/*
 * Finds the text literals that sources pass to qsTr(), tx() or txf() and reports the ones whose
 * translations are incomplete. lookupLiteralsUnder() hands each file it can open to
 * lookupLiterals(), which matches the calls by regular expression and resolves the escapes.
 * missingTranslations() then looks each resolved text up by the first column of the table, so the
 * two must agree character for character.
 */
#include "support/lookup_scan.h"

#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>

namespace test_support {

namespace {

QString unescape(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c != u'\\' || i + 1 == body.size()) {
            out += c;
            continue;
        }
        const QChar e = body[++i];
        switch (e.unicode()) {
        case u'n':
            out += u'\n';
            break;
        case u't':
            out += u'\t';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'u':
            if (i + 4 < body.size()) {
                bool ok = false;
                const char16_t unit = char16_t(body.mid(i + 1, 4).toUShort(&ok, 16));
                if (ok) {
                    out += QChar(unit);
                    i += 4;
                    break;
                }
            }
            out += e;
            break;
        default: // \" \' \\ and anything else: the character itself
            out += e;
        }
    }
    return out;
}

} // namespace

QList<LookupLiteral> lookupLiterals(QStringView source, const QString &file)
{
    // The call, optionally QStringLiteral( or a u prefix, then a quoted literal.
    static const QRegularExpression callRe(QStringLiteral(
        R"re((?<![\w.:])(?:qsTr|tx|txf)\s*\(\s*(?:QStringLiteral\s*\(\s*)?u?(?:"((?:[^"\\\n]|\\.)*)"|'((?:[^'\\\n]|\\.)*)'))re"));
    QList<LookupLiteral> out;
    const QString text = source.toString();
    for (const QRegularExpressionMatch &m : callRe.globalMatch(text)) {
        // A group that took no part starts at -1, while an empty "" still has a start, so empty
        // literals are listed too.
        const int group = m.capturedStart(1) >= 0 ? 1 : 2;
        const qsizetype at = m.capturedStart(0);
        out.append({unescape(m.capturedView(group)), file, int(QStringView(text).left(at).count(u'\n')) + 1});
    }
    return out;
}

QList<LookupLiteral> lookupLiteralsUnder(const QString &dir)
{
    QList<LookupLiteral> out;
    QDirIterator it(dir, {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.qml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        out += lookupLiterals(QString::fromUtf8(file.readAll()), path);
    }
    return out;
}

QStringList missingTranslations(const QList<LookupLiteral> &literals, const TranslationTable &table)
{
    // Points into table.rows, without copies. When two rows share a first text, the later one
    // wins.
    QHash<QString, const TranslationRow *> rows;
    for (const TranslationRow &row : table.rows)
        rows.insert(row.texts[0], &row);
    static const char *const kLanguages[] = {"tr", "en", "de", "fr"};
    QStringList out;
    for (const LookupLiteral &literal : literals) {
        // The text goes in last, so a %1 inside it is not taken for a placeholder.
        const QString where = QStringLiteral("%1:%2: \"%3\"").arg(literal.file).arg(literal.line).arg(literal.text);
        const TranslationRow *row = rows.value(literal.text);
        if (!row) {
            out << where + QStringLiteral(" has no row");
            continue;
        }
        // Column 0 is the lookup key itself, so checking starts at 1; kLanguages follows the
        // column order.
        for (int column = 1; column < TranslationTable::kColumns; ++column) {
            if (row->texts[column].trimmed().isEmpty())
                out << where + QStringLiteral(" has no \"%1\" text").arg(QLatin1String(kLanguages[column]));
        }
    }
    return out;
}

} // namespace test_support
