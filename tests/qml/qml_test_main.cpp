#include "l10n/i18n.h"
#include "l10n/locale_notifier.h"
#include "support/temp_store.h"
#include "widgets/app_locale.h"

#include <QObject>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(ZenvioPlugin)

class QmlTestSetup : public QObject
{
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        // The language switch writes "app_lang"; tests write into a store of their own.
        m_store = std::make_unique<test_support::TempStore>();
        m_locale = std::make_unique<LocaleNotifier>(m_store->db());
    }

    void qmlEngineAvailable(QQmlEngine *engine)
    {
        engine->addImportPath(QStringLiteral("qrc:/"));
        I18n::setLang(QStringLiteral("tr"));
        AppLocale::attach(*engine, *m_locale);
    }

    void cleanupTestCase() { m_locale.reset(); }

private:
    std::unique_ptr<test_support::TempStore> m_store;
    std::unique_ptr<LocaleNotifier> m_locale;
};

QUICK_TEST_MAIN_WITH_SETUP(zenvio, QmlTestSetup)

#include "qml_test_main.moc"
