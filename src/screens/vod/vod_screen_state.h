#pragma once

#include "providers/channel_list_model.h"
#include "screens/vod/vod_index.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

class AppState;

// The logic of the movies tab and of the series tab: the items of one stream type as a poster
// grid, narrowed by a group and a typed text (applied 300 ms after typing pauses) and put in
// one of four orders. The group, the text and the order stay when a new catalogue arrives.
class VodScreenState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int contentType READ contentType WRITE setContentType NOTIFY contentTypeChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY contentTypeChanged FINAL)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY contentTypeChanged FINAL)
    Q_PROPERTY(QString pickerTitle READ pickerTitle NOTIFY contentTypeChanged FINAL)
    Q_PROPERTY(QString countText READ countText NOTIFY itemsChanged FINAL)
    Q_PROPERTY(QVariant category READ categoryValue NOTIFY categoryChanged FINAL)
    Q_PROPERTY(QString categoryLabel READ categoryLabel NOTIFY categoryChanged FINAL)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged FINAL)
    Q_PROPERTY(QString query READ query NOTIFY queryChanged FINAL)
    Q_PROPERTY(int sort READ sort WRITE setSort NOTIFY sortChanged FINAL)
    Q_PROPERTY(QString sortLabel READ sortLabel NOTIFY sortChanged FINAL)
    Q_PROPERTY(QStringList sortLabels READ sortLabels NOTIFY sortChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY itemsChanged FINAL)
    Q_PROPERTY(bool pending READ pending NOTIFY pendingChanged FINAL)
    Q_PROPERTY(int totalCount READ totalCount NOTIFY indexChanged FINAL)
    Q_PROPERTY(ChannelListModel *items READ items CONSTANT FINAL)

public:
    static constexpr int kSearchDelayMs = 300;
    // Catalogues up to this many entries are indexed and filtered at once; larger ones on a worker.
    static constexpr qsizetype kInlineLimit = 2000;
    // Tile widths: at most this wide from kWideFrom on, at most kNarrowTile below.
    static constexpr qreal kWideFrom = 900;
    static constexpr qreal kWideTile = 160;
    static constexpr qreal kNarrowTile = 124;

    explicit VodScreenState(QObject *parent = nullptr);
    // Made by QML: the process-wide state is connected as soon as the properties are set, so a
    // tab shown again over a known catalogue has its posters in its first frame.
    void classBegin() override {}
    void componentComplete() override { connectState(); }
    // Tests hand in their own state; the app uses the process-wide one.
    void setDependencies(AppState *state);

    [[nodiscard]] int contentType() const { return m_streamType; }
    void setContentType(int streamType);
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString searchHint() const;
    [[nodiscard]] QString pickerTitle() const;
    [[nodiscard]] QString countText() const;

    [[nodiscard]] const std::optional<QString> &category() const { return m_category; }
    [[nodiscard]] QVariant categoryValue() const;
    [[nodiscard]] QString categoryLabel() const;
    // The picker's answer: undefined (dismissed) changes nothing, "" shows every group, a group
    // title shows that group.
    Q_INVOKABLE void chooseCategory(const QVariant &choice);
    Q_INVOKABLE void clearCategory() { chooseCategory(QString()); }

    [[nodiscard]] QString searchText() const { return m_searchText; }
    void setSearchText(const QString &text);
    // Applies the typed text at once (OK in the search field), without waiting for the pause.
    Q_INVOKABLE void applySearch();
    [[nodiscard]] QString query() const { return m_query; }

    [[nodiscard]] int sort() const { return m_sort; }
    void setSort(int sort);
    [[nodiscard]] QString sortLabel() const;
    [[nodiscard]] static QStringList sortLabels();

    [[nodiscard]] bool catalogueEmpty() const;
    // Nothing to show yet: no catalogue, or its first index is still being built.
    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool pending() const { return m_pending; }
    [[nodiscard]] int totalCount() const { return static_cast<int>(m_index.itemCount()); }
    [[nodiscard]] ChannelListModel *items() const { return m_items; }
    [[nodiscard]] const VodIndex &index() const { return m_index; }

    // The groups as (group title, count) pairs, for the category picker.
    Q_INVOKABLE QVariantList categoryPairs() const;
    // The widest tile for a screen width.
    Q_INVOKABLE static qreal maxTileWidth(qreal screenWidth);
    // Opens a poster's title.
    Q_INVOKABLE void open(int row);

signals:
    void contentTypeChanged();
    void categoryChanged();
    void searchTextChanged();
    void queryChanged();
    void sortChanged();
    void itemsChanged();
    void pendingChanged();
    void indexChanged();

private:
    AppState &state() const;
    void connectState();
    void catalogueChanged();
    void applyIndex(VodIndex index);
    void recompute();
    void setPending(bool pending);
    QCoro::Task<void> indexLater(quint64 generation, ChannelList catalogue, int streamType);
    QCoro::Task<void> filterLater(quint64 generation, VodIndex index, VodIndex::Sort sort, int group,
                                  QStringList words);

    QPointer<AppState> m_state;
    bool m_connected = false;
    int m_streamType = StreamType::Movie;

    VodIndex m_index;
    ChannelList m_indexing;
    quint64 m_indexGeneration = 0;
    quint64 m_listGeneration = 0;

    std::optional<QString> m_category;
    QString m_searchText;
    QString m_query;
    int m_sort = VodIndex::Added;
    bool m_pending = false;

    QTimer m_searchDelay;
    ChannelListModel *m_items;
};
