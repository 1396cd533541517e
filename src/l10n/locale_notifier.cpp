/*
 * Exposes the language held by I18n as properties and keeps no copy of its own. A change passes
 * through I18n first, then starts the database write, then announces itself.
 */
#include "l10n/locale_notifier.h"

#include "l10n/i18n.h"
#include "services/database_service.h"
#include "services/store_keys.h"
#include "utils/log.h"

#include <QCoroTask>

#include <exception>

namespace {
// Nobody awaits this write, so its failure is logged here or lost.
QCoro::Task<void> storeLanguage(DatabaseService *db, QString code)
{
    // `code` is a by-value parameter, so the coroutine keeps its own copy while the write is
    // suspended.
    try {
        co_await db->setString(StoreKeys::appLang, code);
    } catch (const std::exception &e) {
        qCWarning(lcI18n) << "could not store the language:" << e.what();
    }
}
} // namespace

LocaleNotifier::LocaleNotifier(DatabaseService &db, QObject *parent)
    : QObject(parent)
    , m_db(db)
{}

LocaleNotifier &LocaleNotifier::instance()
{
    static LocaleNotifier notifier(DatabaseService::instance());
    return notifier;
}

QString LocaleNotifier::lang() const
{
    return I18n::lang();
}

QLocale LocaleNotifier::locale() const
{
    return QLocale(I18n::lang());
}

void LocaleNotifier::setLocale(const QString &code)
{
    if (!I18n::isAppLanguage(code) || code == I18n::lang())
        return;
    // Must precede localeChanged, whose listeners read lang() and locale() back from I18n.
    I18n::setLang(code);
    storeLanguage(&m_db, code);
    emit localeChanged();
}
