// DatabaseService: settings, favourites and switches, the parental PIN.
#include "services/database_service.h"

#include "services/store_keys.h"

#include <algorithm>

// --- settings -----------------------------------------------------------------------------------

QString DatabaseService::getSetting(const QString &name, const QString &def) const
{
    return getString(StoreKeys::settingPrefix + name).value_or(def);
}

qint64 DatabaseService::getSetting(const QString &name, qint64 def) const
{
    return getInt(StoreKeys::settingPrefix + name).value_or(def);
}

// The int and qint64 overloads share the same stored form (setInt and getInt), so a value saved
// through one can be read through the other. This one narrows the 64-bit value, so it suits
// settings that fit an int.
int DatabaseService::getSetting(const QString &name, int def) const
{
    return static_cast<int>(getInt(StoreKeys::settingPrefix + name).value_or(def));
}

bool DatabaseService::getSetting(const QString &name, bool def) const
{
    return getBool(StoreKeys::settingPrefix + name).value_or(def);
}

// Not a coroutine: it hands back the task of setString, so `name` is read right here while the key
// is built.
QCoro::Task<void> DatabaseService::setSetting(const QString &name, const QString &value)
{
    return setString(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, qint64 value)
{
    return setInt(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, int value)
{
    return setInt(StoreKeys::settingPrefix + name, value);
}

QCoro::Task<void> DatabaseService::setSetting(const QString &name, bool value)
{
    return setBool(StoreKeys::settingPrefix + name, value);
}

QString DatabaseService::audioLang() const
{
    // The default has to be a QString: a bare "tr" is a char pointer, which converts to bool more
    // readily than to QString and would pick the bool overload.
    return getSetting(Settings::audioLang, QStringLiteral("tr"));
}

QString DatabaseService::subLang() const
{
    return getSetting(Settings::subLang, QStringLiteral("tr"));
}

int DatabaseService::liveBuffer() const
{
    const int v = getSetting(Settings::liveBuffer, 6);
    // A stored value outside the four accepted steps falls back to 6 and is not rounded to the
    // nearest: 12 stays 12, but 10 gives 6.
    return (v == 2 || v == 6 || v == 12 || v == 20) ? v : 6;
}

bool DatabaseService::miniOnExit() const
{
    return getSetting(Settings::miniOnExit, true);
}

int DatabaseService::videoFit() const
{
    // Out-of-range values go to the nearest end: 5 gives 2, -1 gives 0. With nothing stored the
    // result is 2.
    return std::clamp(getSetting(Settings::videoFit, 2), 0, 2);
}

// --- favourites and switches ----------------------------------------------------------------

QSet<QString> DatabaseService::favoriteIdsSync() const
{
    // Stored as a list but handed out as a set, so the order of adding and any duplicates are lost
    // here.
    const QStringList list = getStringList(StoreKeys::favorites).value_or(QStringList());
    return QSet<QString>(list.begin(), list.end());
}

QCoro::Task<QSet<QString>> DatabaseService::getFavoriteIds() const
{
    co_return favoriteIdsSync();
}

// Takes `id` by value, so the coroutine frame owns it across the co_await.
QCoro::Task<void> DatabaseService::toggleFavorite(QString id)
{
    QStringList list = getStringList(StoreKeys::favorites).value_or(QStringList());
    // removeAll also clears an id that was stored twice; a single removal would leave it a
    // favourite.
    if (list.contains(id))
        list.removeAll(id);
    else
        list.append(id);
    co_await setStringList(StoreKeys::favorites, list);
}

bool DatabaseService::hideAdultContent() const
{
    return getBool(StoreKeys::hideAdult).value_or(true);
}

QCoro::Task<void> DatabaseService::setHideAdultContent(bool value)
{
    co_await setBool(StoreKeys::hideAdult, value);
}

bool DatabaseService::onboarded() const
{
    return getBool(StoreKeys::onboarded).value_or(false);
}

QCoro::Task<void> DatabaseService::setOnboarded()
{
    co_await setBool(StoreKeys::onboarded, true);
}

bool DatabaseService::smartRecs() const
{
    return getBool(StoreKeys::smartRecs).value_or(true);
}

QCoro::Task<void> DatabaseService::setSmartRecs(bool value)
{
    co_await setBool(StoreKeys::smartRecs, value);
}

// --- parental PIN ---------------------------------------------------------------------------

QString DatabaseService::hashPin(const QString &pin)
{
    quint32 h = 0;
    for (const QChar c : pin)
        h = h * 31U + c.unicode();
    return QString::number(h, 16);
}

bool DatabaseService::hasParentalPin() const
{
    return getString(StoreKeys::parentalPinHash).has_value();
}

QCoro::Task<void> DatabaseService::setParentalPin(QString pin)
{
    co_await setString(StoreKeys::parentalPinHash, hashPin(pin));
}

// With no PIN stored any input passes, an empty one included; hasParentalPin tells that case from
// a match.
bool DatabaseService::verifyParentalPin(const QString &pin) const
{
    const auto stored = getString(StoreKeys::parentalPinHash);
    return !stored || *stored == hashPin(pin);
}
