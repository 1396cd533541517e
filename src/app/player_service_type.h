#pragma once

#include "player/player_service.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The player service lives in the player library; this makes it the PlayerService singleton of
// the Zenvio QML module, always the one process-wide instance (owned by C++, never by an engine).
struct PlayerServiceType
{
    Q_GADGET
    QML_FOREIGN(PlayerService)
    QML_NAMED_ELEMENT(PlayerService)
    QML_SINGLETON

public:
    static PlayerService *create(QQmlEngine *, QJSEngine *)
    {
        PlayerService *service = &PlayerService::instance();
        QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
        return service;
    }
};
