#pragma once

#include <QLocale>
#include <QObject>
#include <QString>

class DatabaseService;

// Holds the application language as a locale and changes it. A change is stored under
// "app_lang" without waiting for the write; listeners (the QML engine's retranslation among
// them) hear localeChanged right away.
class LocaleNotifier : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString lang READ lang NOTIFY localeChanged FINAL)
    Q_PROPERTY(QLocale locale READ locale NOTIFY localeChanged FINAL)

public:
    explicit LocaleNotifier(DatabaseService &db, QObject *parent = nullptr);

    // The process-wide notifier over the process-wide store.
    static LocaleNotifier &instance();

    [[nodiscard]] QString lang() const;
    [[nodiscard]] QLocale locale() const;

    // Only "tr", "en", "de" and "fr" are taken; another code, or the current one, does nothing.
    Q_INVOKABLE void setLocale(const QString &code);

signals:
    void localeChanged();

private:
    DatabaseService &m_db;
};
