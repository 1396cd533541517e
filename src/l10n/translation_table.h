#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

// The interface texts: one row per Turkish text with its English, German and French forms.
//
// File format (UTF-8): one row per line, four fields separated by tabs, in the order Turkish,
// English, German, French. Empty lines and lines whose first character is '#' are skipped.
// Inside a field "\t", "\n", "\r" and "\\" stand for tab, line break, carriage return and a
// backslash, and "\#" stands for '#' (needed only at the start of a line); any other backslash is
// kept as written. Quotes have no special meaning.
struct TranslationRow
{
    std::array<QString, 4> texts; // tr, en, de, fr
    int line = 0;                 // 1-based line in the source text
};

struct TranslationTable
{
    static constexpr int kColumns = 4;

    QList<TranslationRow> rows;
    // One entry per malformed line ("line 7: 3 fields, expected 4"); such lines are skipped.
    QStringList problems;

    static TranslationTable parse(QStringView text);
    // Reads a table file; a file that cannot be read gives an empty table with one problem.
    static TranslationTable load(const QString &path);
    // The table built into the application's resources, read once.
    static const TranslationTable &builtIn();
    static QString builtInPath();

    // Column of an application language: "tr" 0, "en" 1, "de" 2, "fr" 3; -1 for anything else.
    static int columnOf(QStringView code);

    static QString unescapeField(QStringView field);
    static QString escapeField(QStringView text);
};
