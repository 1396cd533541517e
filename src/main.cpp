#include "app/app_locale.h"
#include "app_startup.h"
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/process_setup.h"
#include "services/database_service.h"
#include "utils/log.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlExtensionPlugin>
#include <QQuickWindow>

#include <clocale>
#include <exception>
#include <optional>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

// A failed start shows a window saying what failed and what can be done, instead of ending
// with a line in the log.
void showFailure(QQmlApplicationEngine &engine, const StartupFailure &failure)
{
    qCCritical(lcStartup).noquote() << "start-up failed:" << failure.detail;
    if (!failure.storePath.isEmpty()) {
        // The language was not settled yet: the system's display language, nothing stored.
        const QLocale system = QLocale::system();
        const QString code = QLocale::languageToCode(displayLocale(system.uiLanguages(), system).language());
        I18n::setLang(I18n::isAppLanguage(code) ? code : QStringLiteral("en"));
        AppLocale::attach(engine, LocaleNotifier::instance());
    }
    QQuickWindow *window = createStartupFailureWindow(engine, failure);
    if (!window) {
        QCoreApplication::exit(1);
        return;
    }
    window->show();
}

QCoro::Task<void> run(QQmlApplicationEngine &engine)
{
    std::optional<StartupFailure> failure;
    try {
        co_await startApplication(engine);
    } catch (const StartupError &e) {
        failure = e.failure();
    } catch (const std::exception &e) {
        failure = StartupFailure{QString::fromUtf8(e.what()), {}};
    }
    if (failure)
        showFailure(engine, *failure);
}

} // namespace

int main(int argc, char *argv[])
{
    process_setup::beforeApplication();
    QGuiApplication app(argc, argv);
    process_setup::afterApplication();

    QQmlApplicationEngine engine;
    process_setup::configureEngine(engine);
    auto startup = run(engine);
    const int code = QGuiApplication::exec();
    // Writes queued while quitting (the player's last position among them) reach the disk.
    DatabaseService::instance().drain();
    return code;
}
