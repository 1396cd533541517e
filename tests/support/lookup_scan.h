#pragma once

#include "l10n/translation_table.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace test_support {

// A text literal handed to qsTr(), tx() or txf() somewhere in the sources.
struct LookupLiteral
{
    QString text;
    QString file;
    int line = 0;
};

// The literals passed as the first argument of qsTr/tx/txf in one source text (C++ or QML):
// "…", u"…", QStringLiteral("…"), u"…"_s and QML's '…', with their escapes resolved.
QList<LookupLiteral> lookupLiterals(QStringView source, const QString &file);

// Every literal of the .cpp, .h and .qml files under a folder (recursively).
QList<LookupLiteral> lookupLiteralsUnder(const QString &dir);

// One line per literal that lacks a row, or whose row lacks an English, German or French text.
QStringList missingTranslations(const QList<LookupLiteral> &literals, const TranslationTable &table);

} // namespace test_support
