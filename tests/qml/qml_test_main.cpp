#include "app/app_locale.h"
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/process_setup.h"
#include "services/database_service.h"
#include "support/await.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    // Screens read and write the process-wide store: give it a fresh folder of its own.
    void applicationAvailable()
    {
        qputenv("XDG_DATA_HOME", m_home.filePath(QStringLiteral("data")).toUtf8());
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("config")).toUtf8());
        // Panel calls a screen makes (notifications read, …) stay on this machine: a closed port.
        qputenv("ZENVIO_DEMO_PANEL", "http://127.0.0.1:9");
        test_support::await(DatabaseService::instance().init());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        process_setup::configureEngine(*engine);
        I18n::setLang(QStringLiteral("tr"));
        AppLocale::attach(*engine, LocaleNotifier::instance());
    }

private:
    QTemporaryDir m_home;
};

QUICK_TEST_MAIN_WITH_SETUP(zenvio, QmlTestSetup)

#include "qml_test_main.moc"
