#include "app_startup.h"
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

void loadFonts()
{
    QDirIterator it(QStringLiteral(":/zenvio/fonts"));
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
}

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
    // The video surface renders through OpenGL; this must be chosen before any window exists.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("ZenvioPlayer"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zenvio"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZENVIO_VERSION));
    // libmpv refuses to start under a locale whose decimal separator is not ".".
    std::setlocale(LC_NUMERIC, "C");
    loadFonts();

    QQmlApplicationEngine engine;
    // The app's QML module lives in the resources at qrc:/Zenvio.
    engine.addImportPath(QStringLiteral("qrc:/"));
    auto startup = run(engine);
    return QGuiApplication::exec();
}
