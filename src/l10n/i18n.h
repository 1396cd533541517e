#pragma once

#include <QAnyStringView>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <utility>

// The application language: one of "tr", "en", "de", "fr", process-wide. The interface is
// written in Turkish and every Turkish text is its own key into the translation table.
class I18n
{
public:
    // Code and display name, in the order the language choices show them.
    static const QList<QPair<QString, QString>> &appLanguages();
    static bool isAppLanguage(const QString &code);

    static QString lang();
    // Only application languages are taken; anything else is ignored.
    static void setLang(const QString &code);

    // Turkish text -> translation for "en", "de" or "fr", built from the table on first use and
    // kept for the life of the process; nullptr for any other code. A later row with the same key
    // wins; an empty translation is left out, so that text stays Turkish.
    static const QHash<QString, QString> *map(const QString &code);
};

// Says that the language changed: I18n::setLang took a new code. Lives in the application's
// thread. Texts computed in C++ are read again by whoever shows them when this fires.
class LanguageEvents : public QObject
{
    Q_OBJECT

public:
    static LanguageEvents &instance();

signals:
    void changed();

private:
    LanguageEvents();
};

// Calls `fn` in `context`'s thread each time the language changes, for as long as `context` lives.
template <typename Fn> QMetaObject::Connection onLanguageChange(const QObject *context, Fn fn)
{
    return QObject::connect(&LanguageEvents::instance(), &LanguageEvents::changed, context, std::move(fn));
}

// The text in the current language; a text without a row stays as written.
QString tx(const QString &text);

// tx(text), then every "{name}" replaced by the text form of its value, in the order given.
// A placeholder without a value stays as it is: txf(u"Sezon {n}"_s, {{"n", 2}}).
QString txf(const QString &text, std::initializer_list<std::pair<QAnyStringView, QVariant>> values);
