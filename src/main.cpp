#include "app_startup.h"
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

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

namespace {

QCoro::Task<void> run(QQmlApplicationEngine &engine)
{
    try {
        co_await startApplication(engine);
    } catch (const std::exception &e) {
        qCCritical(lcStartup) << "start-up failed:" << e.what();
        QCoreApplication::exit(1);
    }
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
