#include "l10n/i18n.h"

namespace {
// The interface is written in Turkish; it stays so until start-up or the user says otherwise.
QString &currentLang()
{
    static QString lang = QStringLiteral("tr");
    return lang;
}
} // namespace

const QList<QPair<QString, QString>> &I18n::appLanguages()
{
    static const QList<QPair<QString, QString>> langs = {
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
    };
    return langs;
}

bool I18n::isAppLanguage(const QString &code)
{
    const auto &langs = appLanguages();
    return std::any_of(langs.begin(), langs.end(), [&code](const auto &l) { return l.first == code; });
}

QString I18n::lang()
{
    return currentLang();
}

void I18n::setLang(const QString &code)
{
    if (isAppLanguage(code))
        currentLang() = code;
}
