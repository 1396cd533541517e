#pragma once

#include <QList>
#include <QPair>
#include <QString>

// The application language: one of "tr", "en", "de", "fr", process-wide.
class I18n
{
public:
    // Code and display name, in the order the language choices show them.
    static const QList<QPair<QString, QString>> &appLanguages();
    static bool isAppLanguage(const QString &code);

    static QString lang();
    // Only application languages are taken; anything else is ignored.
    static void setLang(const QString &code);
};
