/*
 * Turns tab-separated text into translation rows. load() decodes a file and hands it to parse(),
 * which cuts it into lines; parseLine() splits a line at its tabs and appends a row or a problem,
 * so a malformed line does not stop the rest. builtIn() does this once for the embedded resource
 * and logs the problems. escapeField() writes a field in the form that unescapeField() reads back.
 */
#include "l10n/translation_table.h"

#include "utils/log.h"

#include <QFile>

namespace {

void parseLine(QStringView line, int lineNo, TranslationTable &table)
{
    // Goes before the emptiness test, so that a blank line in a file with CRLF endings is skipped
    // and not reported as a line with one field.
    if (line.endsWith(u'\r'))
        line.chop(1);
    if (line.isEmpty() || line.startsWith(u'#'))
        return;
    TranslationRow row;
    row.line = lineNo;
    int fields = 0;
    qsizetype start = 0;
    while (true) {
        // Tabs are found before unescaping, so an escaped "\t" stays inside its field. When no tab
        // is left, the length -1 makes mid() take the rest of the line.
        const qsizetype tab = line.indexOf(u'\t', start);
        const QStringView field = line.mid(start, tab < 0 ? -1 : tab - start);
        // Surplus fields are counted but not stored: the index stays within `texts`, and the
        // message can still give the real number.
        if (fields < TranslationTable::kColumns)
            row.texts[fields] = TranslationTable::unescapeField(field);
        ++fields;
        if (tab < 0)
            break;
        start = tab + 1;
    }
    if (fields != TranslationTable::kColumns) {
        table.problems << QStringLiteral("line %1: %2 fields, expected %3")
                              .arg(lineNo)
                              .arg(fields)
                              .arg(TranslationTable::kColumns);
        return;
    }
    table.rows.append(std::move(row));
}

} // namespace

TranslationTable TranslationTable::parse(QStringView text)
{
    TranslationTable table;
    int lineNo = 0;
    qsizetype start = 0;
    // For "a\nb" (size 3) `start` runs 0, 2, 4 and the loop ends. After a final line break it
    // equals the size, which yields one more empty line that parseLine() skips.
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        // Skipped lines count too, so the numbers match the source text.
        ++lineNo;
        parseLine(text.mid(start, end - start), lineNo, table);
        start = end + 1;
    }
    return table;
}

TranslationTable TranslationTable::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        TranslationTable table;
        table.problems << QStringLiteral("%1: %2").arg(path, file.errorString());
        return table;
    }
    return parse(QString::fromUtf8(file.readAll()));
}

QString TranslationTable::builtInPath()
{
    return QStringLiteral(":/zenvio/l10n/translations.tsv");
}

const TranslationTable &TranslationTable::builtIn()
{
    // A local static is initialised once even if several threads arrive together, so each problem
    // is logged once.
    static const TranslationTable table = [] {
        TranslationTable t = load(builtInPath());
        for (const QString &problem : std::as_const(t.problems))
            qCWarning(lcI18n) << "translation table:" << problem;
        return t;
    }();
    return table;
}

int TranslationTable::columnOf(QStringView code)
{
    // The result indexes TranslationRow::texts, so these numbers must follow its order.
    if (code == u"tr")
        return 0;
    if (code == u"en")
        return 1;
    if (code == u"de")
        return 2;
    if (code == u"fr")
        return 3;
    return -1;
}

QString TranslationTable::unescapeField(QStringView field)
{
    QString out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const QChar c = field[i];
        // A backslash at the very end has nothing to pair with and is kept.
        if (c != u'\\' || i + 1 == field.size()) {
            out += c;
            continue;
        }
        const QChar next = field[i + 1];
        switch (next.unicode()) {
        case u't':
            out += u'\t';
            break;
        case u'n':
            out += u'\n';
            break;
        case u'r':
            out += u'\r';
            break;
        case u'\\':
            out += u'\\';
            break;
        case u'#':
            out += u'#';
            break;
        default:
            out += c;
            out += next;
            break;
        }
        // Steps over the second character of the pair; otherwise the second of two backslashes
        // could start a new escape with the letter after it.
        ++i;
    }
    return out;
}

QString TranslationTable::escapeField(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // A leading '#' would turn the first field's line into a comment.
        if (c == u'#' && out.isEmpty()) {
            out += QLatin1String("\\#");
            continue;
        }
        switch (c.unicode()) {
        case u'\t':
            out += QLatin1String("\\t");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\\':
            // Without doubling, a backslash followed by "n" in the text would be read back as a
            // line break.
            out += QLatin1String("\\\\");
            break;
        default:
            out += c;
        }
    }
    return out;
}
