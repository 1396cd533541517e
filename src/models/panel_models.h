#pragma once

#include "utils/user_error.h"

#include <QList>
#include <QSizeF>
#include <QString>

#include <optional>

// The panel did not know a provider code (or knew it without any server).
class PoolNotFoundException : public UserError
{
public:
    explicit PoolNotFoundException(const QString &code);

    [[nodiscard]] const QString &code() const noexcept { return m_code; }
    // "\"ABC\" kodu bulunamadı. …" as the user reads it.
    static QString messageFor(const QString &code);

private:
    QString m_code;
};

// A panel call whose answer the caller needs came back with a status other than 200.
class PanelHttpError : public UserError
{
public:
    explicit PanelHttpError(int status);

    [[nodiscard]] int status() const noexcept { return m_status; }

private:
    int m_status;
};

// A panel call whose answer the caller needs got no answer at all (no connection, time-out).
class PanelNetworkError : public UserError
{
public:
    PanelNetworkError();
};

// What the device tells about itself; the panel client derives the device type from it.
struct DeviceFacts
{
    QString computerName;
    // Physical size of the primary screen in millimetres, when the display reports one.
    std::optional<QSizeF> primaryScreenMm;
    // "tv" or "desktop" forces the type (ZENVIO_DEVICE_TYPE); anything else leaves it to the rule.
    QString typeOverride;
};

namespace DeviceType {
inline const QString desktop = QStringLiteral("desktop");
inline const QString tv = QStringLiteral("tv");
} // namespace DeviceType

// One title of a person's filmography as the panel lists it.
struct PersonCredit
{
    bool isTv = false; // "type" is "tv"
    QString title;
    QString original; // the untranslated title
    int year = 0;     // 0 when unknown

    friend bool operator==(const PersonCredit &, const PersonCredit &) = default;
};

// What the panel knows about an actor or director. Every text is plain text ("" when missing).
struct PersonInfo
{
    QString name;
    QString photo;
    QString bio;
    QString birthday; // in the panel's own format
    QString place;
    QList<PersonCredit> credits;

    friend bool operator==(const PersonInfo &, const PersonInfo &) = default;
};

// What the panel tells a television about pairing it with a phone. Every field is "" when the
// answer lacks it.
struct TvLink
{
    QString mac;  // the device address the pairing page asks for
    QString code; // the short pairing code
    QString url;  // the pairing page link the QR code carries
    QString site; // the pairing site's host name, shown as text

    friend bool operator==(const TvLink &, const TvLink &) = default;
};
