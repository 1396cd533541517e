#include "app/app_locale.h"
#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "player/process_setup.h"
#include "services/database_service.h"
#include "support/temp_store.h"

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
        // Panel calls a screen makes (notifications read, …) stay on this machine: a closed port.
        test_support::useFreshProcessStore(m_home);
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
