#pragma once

#include <QString>

#include <optional>

// Checks a WireGuard configuration before a tunnel is brought up: keys are the base64 form of
// 32 bytes; there is an [Interface] with a PrivateKey and an Address, and a [Peer] with a
// PublicKey and an Endpoint (host:port) whose host resolves. Gives the problem, or none.
std::optional<QString> checkWireGuardConfig(const QString &text);
