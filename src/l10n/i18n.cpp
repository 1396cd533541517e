/*
 * Keeps the language code for the whole process and looks texts up in it. tx() reads the code,
 * asks I18n::map() for that language's hash and falls back to the Turkish text when there is no
 * map or no entry; txf() then fills placeholders in the result. Taking a new code emits
 * LanguageEvents::changed, so that texts already shown can be fetched again.
 */
#include "l10n/i18n.h"

#include "l10n/translation_table.h"

#include <QCoreApplication>
#include <QMutex>

#include <memory>

namespace {
// The interface is written in Turkish; it stays so until start-up or the user says otherwise.
QString &currentLang()
{
    static QString lang = QStringLiteral("tr");
    return lang;
}

using LookupMap = QHash<QString, QString>;

std::unique_ptr<LookupMap> buildMap(int column)
{
    auto map = std::make_unique<LookupMap>();
    const auto &rows = TranslationTable::builtIn().rows;
    map->reserve(rows.size());
    for (const TranslationRow &row : rows) {
        const QString &translation = row.texts[column];
        // An empty cell also removes what an earlier row with the same key put in, so the later
        // row wins even when it has no translation.
        if (translation.isEmpty())
            map->remove(row.texts[0]);
        else
            map->insert(row.texts[0], translation);
    }
    return map;
}
} // namespace

const QList<QPair<QString, QString>> &I18n::appLanguages()
{
    static const QList<QPair<QString, QString>> langs = {
        {QStringLiteral("tr"), QStringLiteral("Türkçe")},
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("de"), QStringLiteral("Deutsch")},
        {QStringLiteral("fr"), QStringLiteral("Français")},
    };
    return langs;
}

bool I18n::isAppLanguage(const QString &code)
{
    const auto &langs = appLanguages();
    return std::any_of(langs.begin(), langs.end(), [&code](const auto &l) { return l.first == code; });
}

QString I18n::lang()
{
    return currentLang();
}

LanguageEvents::LanguageEvents()
{
    // The first caller's thread builds the singleton, so it is handed to the application's thread
    // here, where listeners expect it.
    if (QCoreApplication *app = QCoreApplication::instance())
        moveToThread(app->thread());
}

LanguageEvents &LanguageEvents::instance()
{
    static LanguageEvents events;
    return events;
}

void I18n::setLang(const QString &code)
{
    if (!isAppLanguage(code) || code == currentLang())
        return;
    // Stored before the signal: a directly connected listener calls tx() at once and must see the
    // new code.
    currentLang() = code;
    emit LanguageEvents::instance().changed();
}

const QHash<QString, QString> *I18n::map(const QString &code)
{
    const int column = TranslationTable::columnOf(code);
    // Column 0 is the Turkish key itself and -1 an unknown code.
    if (column < 1)
        return nullptr;
    // Lookups may come from QML's translator on any thread; maps are built once and never freed.
    static QMutex mutex;
    static std::unique_ptr<LookupMap> cache[TranslationTable::kColumns];
    QMutexLocker lock(&mutex);
    if (!cache[column])
        cache[column] = buildMap(column);
    return cache[column].get();
}

QString tx(const QString &text)
{
    const QString lang = I18n::lang();
    if (lang == u"tr")
        return text;
    const LookupMap *map = I18n::map(lang);
    if (!map)
        return text;
    const auto it = map->constFind(text);
    return it == map->constEnd() ? text : it.value();
}

QString txf(const QString &text, std::initializer_list<std::pair<QAnyStringView, QVariant>> values)
{
    // Lookup comes first, with the placeholders still in the key, so a translation has to keep the
    // same names: "Sezon {n}" with n = 2 gives "Sezon 2".
    QString out = tx(text);
    for (const auto &[name, value] : values) {
        const QString placeholder = u'{' + name.toString() + u'}';
        out.replace(placeholder, value.toString());
    }
    return out;
}
