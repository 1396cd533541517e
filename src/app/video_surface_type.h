#pragma once

#include "player/mpv_engine.h"
#include "player/video_surface.h"

#include <QtQml/qqmlregistration.h>

// VideoSurface is built in the player library; this puts it into the Zenvio QML module.
struct VideoSurfaceType
{
    Q_GADGET
    QML_FOREIGN(VideoSurface)
    QML_NAMED_ELEMENT(VideoSurface)
};

// Engines reach QML only as values of properties (VideoSurface.engine, the player service).
struct MpvEngineType
{
    Q_GADGET
    QML_FOREIGN(MpvEngine)
    QML_ANONYMOUS
};
