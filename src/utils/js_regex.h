#pragma once

#include <QRegularExpression>
#include <QString>

// Compiles a pattern whose "\s" (outside character classes) means what it means in JavaScript:
// any Unicode white space, including no-break and typographic spaces. PCRE's own "\s" covers
// only ASCII unless Unicode properties are switched on, which would also widen "\d" and "\w".
QRegularExpression jsRegex(QString pattern,
                           QRegularExpression::PatternOptions options = QRegularExpression::NoPatternOption);
