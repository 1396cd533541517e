#pragma once

#include "providers/channel_list_model.h"
#include "screens/live_tv/category_list_model.h"
#include "screens/live_tv/live_tv_index.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;
class DatabaseService;

// The logic of the live TV tab: the index of the live channels by group, the list of the open
// view (a group, every channel, or search results), the search with its pause after typing,
// the recent and favourite rows, favourite toggling with its message, and the playlist reload.
class LiveTvScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant category READ categoryValue NOTIFY categoryChanged FINAL)
    Q_PROPERTY(bool inCategory READ inCategory NOTIFY categoryChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged FINAL)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged FINAL)
    Q_PROPERTY(bool searching READ searching NOTIFY queryChanged FINAL)
    Q_PROPERTY(bool showGuide READ showGuide WRITE setShowGuide NOTIFY showGuideChanged FINAL)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged FINAL)
    Q_PROPERTY(int liveCount READ liveCount NOTIFY indexChanged FINAL)
    Q_PROPERTY(bool catalogueEmpty READ catalogueEmpty NOTIFY indexChanged FINAL)
    Q_PROPERTY(bool listPending READ listPending NOTIFY listPendingChanged FINAL)
    Q_PROPERTY(QString message READ message NOTIFY messageChanged FINAL)
    Q_PROPERTY(CategoryListModel *categories READ categories CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *channels READ channels CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *recent READ recent CONSTANT FINAL)
    Q_PROPERTY(ChannelListModel *favorites READ favorites CONSTANT FINAL)

public:
    static constexpr int kSearchDelayMs = 250;
    static constexpr int kMessageMs = 2000;
    static constexpr qsizetype kRecentLimit = 20;
    static constexpr int kMultiviewSlots = 4;
    static constexpr qreal kWideFrom = 720;
    // Lists up to this size are indexed and searched at once; longer ones on a worker.
    static constexpr qsizetype kInlineLimit = 2000;

    explicit LiveTvScreenState(QObject *parent = nullptr);
    // Tests hand in their own state and store; the app uses the process-wide ones.
    void setDependencies(AppState *state, DatabaseService *store);

    [[nodiscard]] std::optional<QString> category() const;
    [[nodiscard]] QVariant categoryValue() const;
    [[nodiscard]] bool inCategory() const { return category().has_value(); }
    [[nodiscard]] QString title() const;
    // The heading of a view id: "Tüm kanallar" for every channel, else the cleaned group name.
    Q_INVOKABLE static QString label(const QString &category);
    Q_INVOKABLE static QString allId() { return LiveTvIndex::allId(); }

    [[nodiscard]] QString searchText() const { return m_searchText; }
    // What the user typed; applied as the query once typing pauses.
    void setSearchText(const QString &text);
    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] bool searching() const { return !m_query.trimmed().isEmpty(); }

    [[nodiscard]] bool showGuide() const { return m_showGuide; }
    void setShowGuide(bool on);
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] int liveCount() const { return static_cast<int>(m_index.live.size()); }
    [[nodiscard]] bool catalogueEmpty() const;
    [[nodiscard]] bool listPending() const { return m_listPending; }
    [[nodiscard]] QString message() const { return m_message; }

    [[nodiscard]] CategoryListModel *categories() const { return m_categories; }
    [[nodiscard]] ChannelListModel *channels() const { return m_channels; }
    [[nodiscard]] ChannelListModel *recent() const { return m_recent; }
    [[nodiscard]] ChannelListModel *favorites() const { return m_favorites; }
    [[nodiscard]] const LiveTvIndex &index() const { return m_index; }

    // Shows the channels view of a view id (a group title, "Diğer" or allId()).
    Q_INVOKABLE void open(const QString &category);
    // Back to the categories view.
    Q_INVOKABLE void back();
    // Reloads the active playlist from its source; a second press while it runs does nothing.
    Q_INVOKABLE void refresh();
    QCoro::Task<void> runRefresh();
    // Flips the favourite mark of a row and says so for two seconds.
    Q_INVOKABLE void toggleFavorite(ChannelListModel *list, int row);
    // Plays a row with its list as zap list.
    Q_INVOKABLE void play(ChannelListModel *list, int row);
    // The groups as (group title, count) pairs, for the category picker.
    Q_INVOKABLE QVariantList categoryPairs() const;
    // The multi-view takes over the tab.
    Q_INVOKABLE void openMultiview();
    // The multi-view button is offered only on wide layouts.
    Q_INVOKABLE static bool multiviewOffered(qreal width) { return width >= kWideFrom; }

signals:
    void categoryChanged();
    void titleChanged();
    void searchTextChanged();
    void queryChanged();
    void showGuideChanged();
    void refreshingChanged();
    void indexChanged();
    void listPendingChanged();
    void messageChanged();
    // A reload ended without new channels.
    void refreshFailed();

private:
    AppState &state() const;
    DatabaseService &store() const;
    void connectState();
    void catalogueChanged();
    void applyIndex(LiveTvIndex index);
    void recomputeList();
    void recomputeRecent();
    void applyQuery();
    void clearSearch();
    void setListPending(bool pending);
    void showMessage(const QString &text);
    QCoro::Task<void> indexLater(quint64 generation, ChannelList catalogue);
    QCoro::Task<void> filterLater(quint64 generation, QStringList folded, QList<qsizetype> rows, QStringList words);

    QPointer<AppState> m_state;
    DatabaseService *m_store = nullptr;
    bool m_connected = false;

    LiveTvIndex m_index;
    ChannelList m_indexing;
    quint64 m_indexGeneration = 0;
    quint64 m_listGeneration = 0;

    QString m_searchText;
    QString m_query;
    bool m_showGuide = false;
    bool m_refreshing = false;
    bool m_listPending = false;
    QString m_message;
    QString m_lastTitle;

    QTimer m_searchDelay;
    QTimer m_messageTimer;
    CategoryListModel *m_categories;
    ChannelListModel *m_channels;
    ChannelListModel *m_recent;
    ChannelListModel *m_favorites;
};
