/*
 * Rewrites each \s in the pattern text into a bracketed class before compiling, so \s must not
 * stand inside another class.
 */
#include "utils/js_regex.h"

QRegularExpression jsRegex(QString pattern, QRegularExpression::PatternOptions options)
{
    static const QString space =
        QStringLiteral("[\\t\\n\\x{0B}\\f\\r "
                       "\\x{A0}\\x{1680}\\x{2000}-\\x{200A}\\x{2028}\\x{2029}\\x{202F}\\x{205F}\\x{3000}\\x{FEFF}]");
    pattern.replace(QStringLiteral("\\s"), space);
    QRegularExpression re(pattern, options);
    re.optimize();
    return re;
}
