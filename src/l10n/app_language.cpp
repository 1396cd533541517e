#include "l10n/app_language.h"

#include "l10n/i18n.h"
#include "services/database_service.h"
#include "services/store_keys.h"

QCoro::Task<void> settleStartupLanguage(DatabaseService &db, QLocale systemLocale)
{
    const auto stored = db.getString(StoreKeys::appLang);
    if (stored && I18n::isAppLanguage(*stored)) {
        I18n::setLang(*stored);
        co_return;
    }
    if (!db.playlistsSync().isEmpty())
        co_return; // an existing user with an odd value: keep the initial language, write nothing
    // QLocale already maps retired ISO 639 codes ("iw" -> "he").
    QString code = QLocale::languageToCode(systemLocale.language()).toLower();
    if (!I18n::isAppLanguage(code))
        code = QStringLiteral("en");
    I18n::setLang(code);
    co_await db.setString(StoreKeys::appLang, code);
}
