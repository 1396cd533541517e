#pragma once

#include <QString>

// Where the provider's panel lives. Built in (ZENVIO_PANEL_BASE_URL, the real HTTPS panel); a
// run-time override through the ZENVIO_DEMO_PANEL environment variable is taken only when it
// names this machine (http://127.0.0.1:PORT or http://localhost:PORT), so the demo provider can
// play the panel without a second build, and nothing else can redirect a released player.
namespace panel_origin {

inline constexpr const char *kOverrideVariable = "ZENVIO_DEMO_PANEL";

// The override if it is a loopback address with a port, else the built-in address. A refused
// override is logged once with the reason.
QString resolve(const QString &builtIn, const QString &override);

// The address the process uses: resolve(ZENVIO_PANEL_BASE_URL, $ZENVIO_DEMO_PANEL), read once.
const QString &current();

} // namespace panel_origin
