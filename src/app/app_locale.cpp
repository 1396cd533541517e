/*
 * Ties the application language to QML. attach() runs first: it installs the translator and
 * remembers the notifier, and create() later builds the QML singleton around that notifier. One
 * localeChanged signal then drives both the engine's retranslation and the langChanged signal of
 * AppLocale.
 */
#include "app/app_locale.h"

#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "l10n/table_translator.h"

#include <QCoreApplication>
#include <QQmlEngine>
#include <QVariantMap>

namespace {
QPointer<LocaleNotifier> &attachedNotifier()
{
    // The QPointer turns null when the notifier is destroyed, so create() then falls back to the
    // process-wide one.
    static QPointer<LocaleNotifier> notifier;
    return notifier;
}
} // namespace

void AppLocale::attach(QQmlEngine &engine, LocaleNotifier &notifier)
{
    static bool translatorInstalled = false;
    if (!translatorInstalled) {
        // Owned by the application object, consulted by every qsTr() from now on.
        QCoreApplication::installTranslator(new TableTranslator(QCoreApplication::instance()));
        translatorInstalled = true;
    }
    attachedNotifier() = &notifier;
    // UniqueConnection keeps a repeated attach() of the same pair from retranslating twice per
    // change.
    QObject::connect(&notifier, &LocaleNotifier::localeChanged, &engine, &QQmlEngine::retranslate,
                     Qt::UniqueConnection);
}

AppLocale *AppLocale::create(QQmlEngine *, QJSEngine *)
{
    LocaleNotifier *notifier = attachedNotifier();
    return new AppLocale(notifier ? *notifier : LocaleNotifier::instance());
}

AppLocale::AppLocale(LocaleNotifier &notifier)
    : m_notifier(&notifier)
{
    connect(&notifier, &LocaleNotifier::localeChanged, this, &AppLocale::langChanged);
}

QString AppLocale::lang() const
{
    return I18n::lang();
}

QVariantList AppLocale::languages() const
{
    QVariantList out;
    for (const auto &[code, name] : I18n::appLanguages())
        out.append(QVariantMap{{QStringLiteral("code"), code}, {QStringLiteral("name"), name}});
    return out;
}

void AppLocale::setLocale(const QString &code)
{
    // The notifier may be destroyed before this object; the request is then dropped.
    if (m_notifier)
        m_notifier->setLocale(code);
}

QStringList AppLocale::flagsFor(const QString &code)
{
    if (code == u"tr")
        return {QStringLiteral("tr")};
    if (code == u"en")
        return {QStringLiteral("us"), QStringLiteral("gb")};
    if (code == u"de")
        return {QStringLiteral("de")};
    if (code == u"fr")
        return {QStringLiteral("fr")};
    // Any other code gets a flag too, so the result is never empty.
    return {QStringLiteral("gb")};
}
