/*
 * Writes a VpnConfig as JSON text and reads it back. The two secrets pass through a transform the
 * caller supplies, one that seals on writing and one that opens on reading; the other fields are
 * stored as they are. Reading yields either the stored configuration or the default one, so the
 * result alone does not tell a damaged record from a stored default.
 */
#include "models/vpn_config.h"

#include "utils/json_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <exception>

namespace {

// The modes vpnModeFromName searches. A new mode needs an entry here and a case in vpnModeName, or
// its stored name will not read back.
constexpr VpnMode kModes[] = {VpnMode::off, VpnMode::http, VpnMode::socks5, VpnMode::wireguard};

// The text form of a stored value: texts as they are, numbers and booleans as written, "" for
// anything missing or null.
QString textOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double: {
        const double d = value.toDouble();
        // Below 9.0e15 a double holds whole numbers exactly and they fit qint64, so 1234567 stays
        // "1234567" instead of taking the six-digit form "1.23457e+06".
        if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 9.0e15)
            return QString::number(static_cast<qint64>(d));
        return QString::number(d);
    }
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Object:
    case QJsonValue::Array:
        return QString::fromUtf8(value.isObject() ? QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    default:
        return {};
    }
}

} // namespace

QString vpnModeName(VpnMode mode)
{
    switch (mode) {
    case VpnMode::off:
        return QStringLiteral("off");
    case VpnMode::http:
        return QStringLiteral("http");
    case VpnMode::socks5:
        return QStringLiteral("socks5");
    case VpnMode::wireguard:
        return QStringLiteral("wireguard");
    }
    return QStringLiteral("off");
}

std::optional<VpnMode> vpnModeFromName(const QString &name)
{
    // Searching through vpnModeName keeps both directions in step. The comparison is exact, so
    // "HTTP" finds nothing.
    for (VpnMode mode : kModes) {
        if (vpnModeName(mode) == name)
            return mode;
    }
    return std::nullopt;
}

QByteArray vpnConfigToJson(const VpnConfig &config, const SecretTransform &seal)
{
    // An empty secret skips the transform, so it reads back as empty; with no transform set, the
    // text passes unchanged.
    const auto secret = [&seal](const QString &clear) { return clear.isEmpty() || !seal ? clear : seal(clear); };
    JsonWriter out;
    out.beginObject();
    out.key("mode");
    out.value(QStringView(vpnModeName(config.mode)));
    out.key("host");
    out.value(QStringView(config.host));
    out.key("port");
    out.value(config.port);
    out.key("user");
    out.value(QStringView(config.user));
    out.key("pass");
    out.value(QStringView(secret(config.pass)));
    out.key("wg");
    out.value(QStringView(secret(config.wg)));
    out.endObject();
    return out.take();
}

VpnConfig vpnConfigFromJson(const QString &json, const SecretTransform &open)
{
    // The transform is the caller's code and may throw. Catching around the whole read means a
    // secret that does not open gives the default configuration, never a half-filled one.
    try {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError || !doc.isObject())
            return {};
        const QJsonObject o = doc.object();
        const auto secret = [&open](const QString &stored) {
            return stored.isEmpty() || !open ? stored : open(stored);
        };
        VpnConfig config;
        config.mode = vpnModeFromName(textOf(o.value(QLatin1StringView("mode")))).value_or(VpnMode::off);
        config.host = textOf(o.value(QLatin1StringView("host")));
        const QJsonValue port = o.value(QLatin1StringView("port"));
        if (port.isDouble()) {
            // The fraction goes first, then the range is checked, then the cast follows, which
            // would be undefined outside int: 8080.9 gives 8080, while 3e9 gives the default
            // configuration.
            const double d = std::trunc(port.toDouble());
            if (!std::isfinite(d) || d < -2147483648.0 || d > 2147483647.0)
                return {};
            config.port = static_cast<int>(d);
        } else if (!port.isUndefined() && !port.isNull()) {
            return {}; // a port that is not a number is a damaged record
        }
        config.user = textOf(o.value(QLatin1StringView("user")));
        config.pass = secret(textOf(o.value(QLatin1StringView("pass"))));
        config.wg = secret(textOf(o.value(QLatin1StringView("wg"))));
        return config;
    } catch (const std::exception &) {
        return {};
    }
}
