#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

// One address range of AllowedIPs or Address.
struct IpRange
{
    QHostAddress address;
    int prefix = 0;
    [[nodiscard]] bool contains(const QHostAddress &ip) const { return ip.isInSubnet(address, prefix); }
};

// What the tunnel needs of a WireGuard configuration (wg-quick's INI form).
struct WireGuardSettings
{
    std::array<std::uint8_t, 32> privateKey{};
    std::array<std::uint8_t, 32> peerPublicKey{};
    std::array<std::uint8_t, 32> presharedKey{}; // zeros when absent
    QList<IpRange> addresses;                    // [Interface] Address
    QList<QHostAddress> dns;                     // [Interface] DNS (search domains are skipped)
    int mtu = 1420;                              // [Interface] MTU
    QHostAddress endpoint;
    quint16 endpointPort = 0;
    QList<IpRange> allowedIps;   // [Peer] AllowedIPs; the tunnel accepts inner sources only from these
    int persistentKeepalive = 0; // seconds; 0 is off
};

constexpr int kMinMtu = 576;
constexpr int kMaxMtu = 65535 - 80; // the largest IP packet that still fits one UDP datagram with our headers

// Reads a configuration: keys are the base64 form of 32 bytes; there is an [Interface] with a
// PrivateKey and an Address, and one [Peer] with a PublicKey and an Endpoint (host:port) whose
// host resolves. Gives the settings, or the problem as one line (it never contains a key).
std::variant<WireGuardSettings, QString> readWireGuardConfig(const QString &text);

// Only the check, for callers that do not need the settings.
std::optional<QString> checkWireGuardConfig(const QString &text);
