#include "app_startup.h"

#include "l10n/app_language.h"
#include "l10n/locale_notifier.h"
#include "services/database_service.h"
#include "utils/log.h"
#include "widgets/app_locale.h"

#include <QCursor>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScreen>

namespace {

constexpr QSize kMinimumWindow(900, 600);
constexpr QSize kPreferredWindow(1280, 800);

// Centres the window on the screen that holds the pointer (the primary screen when none does).
void placeWindow(QQuickWindow &window)
{
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    window.setTitle(QStringLiteral("ZenvioPlayer"));
    window.setMinimumSize(kMinimumWindow);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QSize size = kPreferredWindow.boundedTo(area.size()).expandedTo(kMinimumWindow);
    window.setScreen(screen);
    window.setGeometry(QRect(
        QPoint(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 2), size));
}

} // namespace

QCoro::Task<void> startApplication(QQmlApplicationEngine &engine)
{
    // 1. The store, loaded whole, before anything reads a setting.
    DatabaseService &db = DatabaseService::instance();
    co_await db.init();

    // 2. The language, so the first text lookup already uses it.
    co_await settleStartupLanguage(db, QLocale::system());
    // qsTr() in QML answers from the translation table; a language change retranslates at once.
    AppLocale::attach(engine, LocaleNotifier::instance());

    // 3. Panel identity, 4. traffic routing (at most 10 s), 5. the player engine, and
    //    6. the remote-control focus mode join here as their services arrive.

    // 7. The window and the root of the interface.
    engine.load(QUrl(QStringLiteral("qrc:/Zenvio/ZenvioPlayerApp.qml")));
    const auto roots = engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!window) {
        qCCritical(lcStartup) << "the interface could not be loaded";
        QCoreApplication::exit(1);
        co_return;
    }
    placeWindow(*window);
    window->show();
}
