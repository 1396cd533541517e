/*
 * Defines the logging categories, each with a warning threshold, so their debug and info lines
 * stay silent until a logging rule enables them.
 */
#include "utils/log.h"

Q_LOGGING_CATEGORY(lcStore, "zenvio.store", QtWarningMsg)
Q_LOGGING_CATEGORY(lcStartup, "zenvio.startup", QtWarningMsg)
Q_LOGGING_CATEGORY(lcNet, "zenvio.net", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPlayer, "zenvio.player", QtWarningMsg)
Q_LOGGING_CATEGORY(lcI18n, "zenvio.i18n", QtWarningMsg)
Q_LOGGING_CATEGORY(lcPanel, "zenvio.panel", QtWarningMsg)
Q_LOGGING_CATEGORY(lcState, "zenvio.state", QtWarningMsg)
Q_LOGGING_CATEGORY(lcVpn, "zenvio.vpn", QtWarningMsg)
