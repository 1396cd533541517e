/*
 * Process-wide Qt and C library settings, split by whether they belong before or after the
 * application object is created, plus the import path for each QML engine passed in.
 */
#include "player/process_setup.h"

#include <QDirIterator>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickWindow>

#include <clocale>

namespace process_setup {

void beforeApplication()
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
}

void useMpvNumericLocale()
{
    std::setlocale(LC_NUMERIC, "C");
}

void afterApplication()
{
    QGuiApplication::setApplicationName(QStringLiteral("ZenvioPlayer"));
    QGuiApplication::setOrganizationName(QStringLiteral("Zenvio"));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZENVIO_VERSION));
    // On Unix, constructing the Qt application adopts the user's locale, so an earlier call would
    // be undone.
    useMpvNumericLocale();
    QDirIterator it(QStringLiteral(":/zenvio/fonts"));
    while (it.hasNext())
        QFontDatabase::addApplicationFont(it.next());
    QGuiApplication::setFont(QFont(QStringLiteral("Inter")));
}

void configureEngine(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/"));
}

} // namespace process_setup
