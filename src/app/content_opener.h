#pragma once

#include "models/channel.h"
#include "providers/channel_list_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The common opener of catalogue items: live channels and episodes play, movies and series
// open their detail page. Every "play this" of the catalogue screens goes through play(), the
// one place that hands a channel and its zap list to the page that plays it; the mini player
// hands its stream to the full player through openPlayer(). The requests become pages in
// ContentRoutes (screens/shell/ContentRoutes.qml): nothing else opens the player.
class ContentOpener : public QObject
{
    Q_OBJECT

public:
    enum Route { Play, Detail };
    Q_ENUM(Route)

    explicit ContentOpener(QObject *parent = nullptr);
    // The process-wide opener; QML's ContentOpener singleton is this one (content_opener_type.h).
    static ContentOpener &instance();

    // Live channels (stream type 0) and episodes (ids "ep_…") play; the rest has a detail page.
    static Route routeFor(const Channel &channel);

    // Opens row `row` of `list`; when it plays, the list is its zap list if `withZapList`.
    Q_INVOKABLE void openContent(ChannelListModel *list, int row, bool withZapList = true);
    // Plays row `row` of `list` with the list as zap list, whatever its type.
    Q_INVOKABLE void play(ChannelListModel *list, int row);

    // Opens the full player on `channel` (a record map) with the page's arguments as they are:
    // `isVod` (a bool, or undefined to go by the channel), `zapList` and `queue` (lists of
    // channel maps or list models; null or undefined for none). The mini player hands its
    // stream over this way.
    Q_INVOKABLE void openPlayer(const QVariantMap &channel, const QVariant &isVod, const QVariant &zapList,
                                const QVariant &queue);

    // Opens the page of an actor or director: `role` is "Oyuncu" or "Yönetmen" (untranslated).
    Q_INVOKABLE void openPerson(const QString &name, const QString &role);

    void open(const Channel &channel, const ChannelListModel *zapList);
    void play(const Channel &channel, const ChannelListModel *zapList);
    // Plays a movie or an episode from its detail page: as video on demand, with `queue` (the
    // episodes of the series in order, empty for a movie) as what plays next.
    void playVod(const Channel &channel, const QList<Channel> &queue = {});

    // The channel and zap list of the last play request (the list a frozen copy, empty when
    // none was given), for the C++ side of the page that plays.
    [[nodiscard]] const Channel &lastChannel() const { return m_channel; }
    [[nodiscard]] ChannelListModel *lastZapList() const { return m_zapList; }

signals:
    // `channel` is the whole record (stream address, metadata) as channel_qml::pageRecord gives it.
    // A page should play `channel` with `zapList` (frozen copy, owned here until the next
    // request) as the channels to zap through.
    void playRequested(const QVariantMap &channel, ChannelListModel *zapList);
    // The detail page of a movie or series should open; `channel` is the whole record.
    void detailRequested(const QVariantMap &channel);
    // A page should play `channel` as video on demand, followed by the items of `queue`.
    void vodPlayRequested(const QVariantMap &channel, const QVariantList &queue);
    // The full player should open with these arguments (see openPlayer).
    void playerRequested(const QVariantMap &channel, const QVariant &isVod, const QVariant &zapList,
                         const QVariant &queue);
    // The page of a person should open.
    void personRequested(const QString &name, const QString &role);

private:
    Channel m_channel;
    QPointer<ChannelListModel> m_zapList;
};
