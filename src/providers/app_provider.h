#pragma once

#include "models/channel.h"
#include "models/playlist.h"
#include "providers/channel_list_model.h"
#include "providers/channel_source.h"
#include "providers/channels_notifier.h"
#include "providers/playlists_notifier.h"
#include "services/epg_service.h"
#include "services/panel_notification.h"
#include "services/search_index.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <optional>

class DatabaseService;
class LocaleNotifier;
struct WatchEntry;

// The shared application state: everything more than one screen shows or changes. One entry
// per property, named as the screens know them. Notifiers and derived lists are made at their
// first read and then live as long as the state; a derived list is recomputed only when one of
// the entries it watches changes (for the channel list: when its snapshot pointer changes).
class AppState : public QObject
{
    Q_OBJECT
    Q_PROPERTY(ChannelsNotifier *channelsProvider READ channelsProvider CONSTANT FINAL)
    Q_PROPERTY(PlaylistsNotifier *playlistsProvider READ playlistsProvider CONSTANT FINAL)
    Q_PROPERTY(LocaleNotifier *localeProvider READ localeProvider CONSTANT FINAL)
    Q_PROPERTY(QVariantMap activePlaylistProvider READ activePlaylistMap NOTIFY activePlaylistProviderChanged FINAL)
    Q_PROPERTY(int historyVersionProvider READ historyVersion WRITE setHistoryVersion NOTIFY
                   historyVersionProviderChanged FINAL)
    Q_PROPERTY(QVariantMap nowPlayingProvider READ nowPlayingMap NOTIFY nowPlayingProviderChanged FINAL)
    Q_PROPERTY(bool pipModeProvider READ pipMode WRITE setPipMode NOTIFY pipModeProviderChanged FINAL)
    Q_PROPERTY(int multiviewProvider READ multiview WRITE setMultiview NOTIFY multiviewProviderChanged FINAL)
    Q_PROPERTY(QVariant liveCategoryProvider READ liveCategoryValue WRITE setLiveCategoryValue NOTIFY
                   liveCategoryProviderChanged FINAL)
    Q_PROPERTY(QVariant selectedCategoryProvider READ selectedCategoryValue WRITE setSelectedCategoryValue NOTIFY
                   selectedCategoryProviderChanged FINAL)
    Q_PROPERTY(
        QString searchQueryProvider READ searchQuery WRITE setSearchQuery NOTIFY searchQueryProviderChanged FINAL)
    Q_PROPERTY(SearchFilters searchFiltersProvider READ searchFilters NOTIFY searchFiltersProviderChanged FINAL)
    Q_PROPERTY(SearchIndexBuilder *searchIndexProvider READ searchIndexProvider CONSTANT FINAL)
    Q_PROPERTY(bool smartRecsProvider READ smartRecs WRITE setSmartRecs NOTIFY smartRecsProviderChanged FINAL)
    Q_PROPERTY(bool blockedProvider READ blocked WRITE setBlocked NOTIFY blockedProviderChanged FINAL)
    Q_PROPERTY(
        QString announcementProvider READ announcement WRITE setAnnouncement NOTIFY announcementProviderChanged FINAL)
    Q_PROPERTY(QVariantList inboxProvider READ inboxList NOTIFY inboxProviderChanged FINAL)
    Q_PROPERTY(int unreadCountProvider READ unreadCount NOTIFY inboxProviderChanged FINAL)
    Q_PROPERTY(EpgService *epgServiceProvider READ epgServiceProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *favoritesProvider READ favoritesProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *watchHistoryProvider READ watchHistoryProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *filteredChannelsProvider READ filteredChannelsProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *latestMoviesProvider READ latestMoviesProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *latestSeriesProvider READ latestSeriesProvider CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *continueWatchingProvider READ continueWatchingProvider CONSTANT FINAL)

public:
    struct Dependencies
    {
        DatabaseService *store = nullptr;
        LocaleNotifier *locale = nullptr;
        // Empty: the real sources.
        ChannelSource channelSource;
        // The panel client's values at first use; empty: not blocked, no announcement. The
        // process-wide state reads the panel client's (the announcement stored last time).
        std::function<bool()> blocked;
        std::function<QString()> announcement;
    };

    explicit AppState(Dependencies deps, QObject *parent = nullptr);
    ~AppState() override;

    // The process-wide state over the process-wide services; made at first use, never destroyed.
    static AppState &instance();

    ChannelsNotifier *channelsProvider();
    PlaylistsNotifier *playlistsProvider();
    [[nodiscard]] LocaleNotifier *localeProvider() const { return m_locale; }
    EpgService *epgServiceProvider();

    [[nodiscard]] const std::optional<Playlist> &activePlaylist() const { return m_activePlaylist; }
    void setActivePlaylist(std::optional<Playlist> playlist);
    [[nodiscard]] QVariantMap activePlaylistMap() const;

    [[nodiscard]] int historyVersion() const { return m_historyVersion; }
    void setHistoryVersion(int version);
    // The history changed in the store: the views derived from it are recomputed.
    Q_INVOKABLE void bumpHistoryVersion() { setHistoryVersion(m_historyVersion + 1); }

    [[nodiscard]] const std::optional<Channel> &nowPlaying() const { return m_nowPlaying; }
    void setNowPlaying(std::optional<Channel> channel);
    [[nodiscard]] QVariantMap nowPlayingMap() const;

    [[nodiscard]] bool pipMode() const { return m_pipMode; }
    void setPipMode(bool on);
    [[nodiscard]] int multiview() const { return m_multiview; }
    void setMultiview(int count);

    [[nodiscard]] const std::optional<QString> &liveCategory() const { return m_liveCategory; }
    void setLiveCategory(std::optional<QString> category);
    [[nodiscard]] QVariant liveCategoryValue() const;
    void setLiveCategoryValue(const QVariant &value);

    [[nodiscard]] const std::optional<QString> &selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(std::optional<QString> category);
    [[nodiscard]] QVariant selectedCategoryValue() const;
    void setSelectedCategoryValue(const QVariant &value);

    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    [[nodiscard]] const SearchFilters &searchFilters() const { return m_searchFilters; }
    void setSearchFilters(const SearchFilters &filters);
    // The index of the active catalogue, rebuilt on a worker whenever the channel list changes
    // (with the stored people map of that moment); the empty index until the first build ends.
    SearchIndexBuilder *searchIndexProvider();
    [[nodiscard]] SearchIndex::Ptr searchIndex();
    // The search of the current query and filters over the current index.
    const SearchResults &searchResults();

    bool smartRecs();
    void setSmartRecs(bool on);
    bool blocked();
    void setBlocked(bool on);
    QString announcement();
    void setAnnouncement(const QString &text);

    // The stored notifications, newest first, as the panel client last handed them over.
    const QList<PanelNotification> &inbox();
    void setInbox(QList<PanelNotification> list);
    [[nodiscard]] QVariantList inboxList();
    [[nodiscard]] int unreadCount();
    // Where the inbox comes from at first read (the process-wide state: the panel client's
    // stored inbox); empty: no notifications.
    void setInboxSource(std::function<QList<PanelNotification>()> source) { m_inboxSource = std::move(source); }

    ChannelListModel *favoritesProvider();
    ChannelListModel *watchHistoryProvider();
    ChannelListModel *filteredChannelsProvider();
    ChannelListModel *latestMoviesProvider();
    ChannelListModel *latestSeriesProvider();
    ChannelListModel *continueWatchingProvider();
    // The latest rows and continue watching are found on a worker from the catalogue snapshot;
    // false while an answer for the current snapshot or history is still on its way.
    [[nodiscard]] bool derivedListsSettled() const
    {
        return m_latestApplied == m_latestGeneration && m_continueApplied == m_continueGeneration;
    }

    // Loads the active playlist's channels again (the retry of the error views).
    Q_INVOKABLE void reloadActivePlaylist();

signals:
    void activePlaylistProviderChanged();
    void historyVersionProviderChanged();
    void nowPlayingProviderChanged();
    void pipModeProviderChanged();
    void multiviewProviderChanged();
    void liveCategoryProviderChanged();
    void selectedCategoryProviderChanged();
    void searchQueryProviderChanged();
    void searchFiltersProviderChanged();
    void searchResultsProviderChanged();
    void smartRecsProviderChanged();
    void blockedProviderChanged();
    void announcementProviderChanged();
    void inboxProviderChanged();
    void derivedListsSettledChanged();

private:
    void channelsChanged();
    [[nodiscard]] const QList<Channel> &channelData();
    void recomputeFavorites();
    void recomputeWatchHistory();
    void recomputeFiltered();
    void recomputeLatest();
    void recomputeContinueWatching();
    void recomputeSearchResults();
    QCoro::Task<void> computeLatest(ChannelList channels, quint64 generation);
    QCoro::Task<void> computeContinueWatching(ChannelList channels, QList<WatchEntry> history, quint64 generation);
    // Runs a change of the pending work and reports a change of derivedListsSettled().
    template <typename Change> void changeDerived(Change change);

    Dependencies m_deps;
    LocaleNotifier *m_locale = nullptr;
    ChannelsNotifier *m_channels = nullptr;
    PlaylistsNotifier *m_playlists = nullptr;
    EpgService *m_epg = nullptr;
    // The snapshot the derived lists were last computed from.
    ChannelList m_seenChannels;

    std::optional<Playlist> m_activePlaylist;
    int m_historyVersion = 0;
    std::optional<Channel> m_nowPlaying;
    bool m_pipMode = false;
    int m_multiview = 0;
    std::optional<QString> m_liveCategory;
    std::optional<QString> m_selectedCategory;
    QString m_searchQuery;
    SearchFilters m_searchFilters;
    SearchIndexBuilder *m_searchIndex = nullptr;
    std::optional<SearchResults> m_searchResults;
    std::optional<bool> m_smartRecs;
    std::optional<bool> m_blocked;
    std::optional<QString> m_announcement;
    std::optional<QList<PanelNotification>> m_inbox;
    std::function<QList<PanelNotification>()> m_inboxSource;

    ChannelListModel *m_favorites = nullptr;
    ChannelListModel *m_watchHistory = nullptr;
    ChannelListModel *m_filtered = nullptr;
    ChannelListModel *m_latestMovies = nullptr;
    ChannelListModel *m_latestSeries = nullptr;
    ChannelListModel *m_continueWatching = nullptr;
    // Each computation carries the generation it was started for; only the newest is applied.
    quint64 m_latestGeneration = 0;
    quint64 m_latestApplied = 0;
    quint64 m_continueGeneration = 0;
    quint64 m_continueApplied = 0;
};
