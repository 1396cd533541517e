#pragma once

#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "providers/channel_list_model.h"
#include "providers/channels_notifier.h"
#include "providers/playlist_list_model.h"
#include "providers/playlists_notifier.h"
#include "services/epg_service.h"
#include "services/search_index.h"

#include <QJSEngine>
#include <QQmlEngine>
#include <QtQml/qqmlregistration.h>

// The shared state lives in the core library; this makes it the AppState singleton of the
// Zenvio QML module, always the one process-wide instance (owned by C++, never by an engine).
struct AppStateType
{
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(AppState)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *)
    {
        AppState *state = &AppState::instance();
        QJSEngine::setObjectOwnership(state, QJSEngine::CppOwnership);
        return state;
    }
};

// The values behind AppState's entries reach QML only through its properties.
struct ChannelsNotifierType
{
    Q_GADGET
    QML_FOREIGN(ChannelsNotifier)
    QML_ANONYMOUS
};

struct PlaylistsNotifierType
{
    Q_GADGET
    QML_FOREIGN(PlaylistsNotifier)
    QML_ANONYMOUS
};

struct LocaleNotifierType
{
    Q_GADGET
    QML_FOREIGN(LocaleNotifier)
    QML_ANONYMOUS
};

struct ChannelListModelType
{
    Q_GADGET
    QML_FOREIGN(ChannelListModel)
    QML_ANONYMOUS
};

struct PlaylistListModelType
{
    Q_GADGET
    QML_FOREIGN(PlaylistListModel)
    QML_ANONYMOUS
};

struct EpgServiceType
{
    Q_GADGET
    QML_FOREIGN(EpgService)
    QML_ANONYMOUS
};

struct SearchIndexBuilderType
{
    Q_GADGET
    QML_FOREIGN(SearchIndexBuilder)
    QML_ANONYMOUS
};

// Read-only in QML: screens change the filters through their state classes.
struct SearchFiltersType
{
    Q_GADGET
    QML_FOREIGN(SearchFilters)
    QML_VALUE_TYPE(searchFilters)
};
