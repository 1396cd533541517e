#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// How the application's traffic leaves the computer. Stored by name, in this order.
enum class VpnMode { off, http, socks5, wireguard };

// Where the last connection attempt stands.
enum class VpnState { off, connecting, connected, failed };

// "off", "http", "socks5", "wireguard"
QString vpnModeName(VpnMode mode);
// The mode of that name; none for any other text.
std::optional<VpnMode> vpnModeFromName(const QString &name);

// The routing configuration the user chose. "pass" and "wg" are secrets.
struct VpnConfig
{
    VpnMode mode = VpnMode::off;
    QString host;
    int port = 0;
    QString user;
    QString pass;
    QString wg; // WireGuard configuration text ([Interface] and [Peer] sections)

    friend bool operator==(const VpnConfig &, const VpnConfig &) = default;
};

using SecretTransform = std::function<QString(const QString &)>;

// {"mode","host","port","user","pass","wg"} in this order; "pass" and "wg" go through seal
// (an empty secret stays empty).
QByteArray vpnConfigToJson(const VpnConfig &config, const SecretTransform &seal);

// Reads the stored form leniently: an unknown mode is off, missing texts are "", a missing port
// is 0, a number's integer part is the port. Any failure (not JSON, not an object, a secret that
// does not open) gives the default configuration.
VpnConfig vpnConfigFromJson(const QString &json, const SecretTransform &open);

// The result of a route test.
struct VpnCheckResult
{
    bool ok = false;
    QString ip;
    QString country;
    QString error;

    friend bool operator==(const VpnCheckResult &, const VpnCheckResult &) = default;
};
