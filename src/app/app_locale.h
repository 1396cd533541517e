#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class LocaleNotifier;
class QJSEngine;
class QQmlEngine;

// QML's view of the application language: `AppLocale.lang`, the language choices and
// `AppLocale.setLocale(code)`. Texts in QML use qsTr(), answered from the translation table;
// a language change retranslates every engine attached below, so visible texts switch at once.
class AppLocale : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString lang READ lang NOTIFY langChanged FINAL)
    Q_PROPERTY(QVariantList languages READ languages CONSTANT FINAL)

public:
    // Installs the table translator on the application (once per process), retranslates the
    // engine whenever the notifier changes the language, and makes that notifier the one QML
    // reaches through AppLocale. Call before the engine loads anything.
    static void attach(QQmlEngine &engine, LocaleNotifier &notifier);
    static AppLocale *create(QQmlEngine *engine, QJSEngine *scriptEngine);

    [[nodiscard]] QString lang() const;
    // [{code, name}] in the order the language choices show them.
    [[nodiscard]] QVariantList languages() const;

    Q_INVOKABLE void setLocale(const QString &code);
    // The flag pictures of a language, in the order they alternate.
    Q_INVOKABLE static QStringList flagsFor(const QString &code);

signals:
    void langChanged();

private:
    explicit AppLocale(LocaleNotifier &notifier);

    QPointer<LocaleNotifier> m_notifier;
};
