/*
 * Turns the choice of a catalogue item into a signal that carries what a page needs. The calls
 * that take a list and a row check the row and pass its channel on; open() lets routeFor() choose
 * between playing and the detail page. play() also freezes the zap list and keeps the request, so
 * later readers see the same channel and list as the signal's receivers.
 */
#include "app/content_opener.h"

#include "models/channel_qml.h"

#include <QJSEngine>

ContentOpener::ContentOpener(QObject *parent)
    : QObject(parent)
{}

ContentOpener &ContentOpener::instance()
{
    static auto *opener = new ContentOpener;
    return *opener;
}

ContentOpener::Route ContentOpener::routeFor(const Channel &channel)
{
    // Episodes are told by their id prefix, so "ep_12" plays even though its stream type is not
    // live.
    if (channel.streamType == StreamType::Live || channel.id.startsWith(QLatin1String("ep_")))
        return Play;
    return Detail;
}

void ContentOpener::openContent(ChannelListModel *list, int row, bool withZapList)
{
    if (!list || row < 0 || row >= list->count())
        return;
    open(list->at(row), withZapList ? list : nullptr);
}

void ContentOpener::play(ChannelListModel *list, int row)
{
    if (!list || row < 0 || row >= list->count())
        return;
    play(list->at(row), list);
}

void ContentOpener::openPlayer(const QVariantMap &channel, const QVariant &isVod, const QVariant &zapList,
                               const QVariant &queue)
{
    emit playerRequested(channel, isVod, zapList, queue);
}

void ContentOpener::openPerson(const QString &name, const QString &role)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return;
    // Every role other than "Yönetmen", an empty one included, is sent as "Oyuncu".
    emit personRequested(trimmed, role == u"Yönetmen" ? role : QStringLiteral("Oyuncu"));
}

void ContentOpener::open(const Channel &channel, const ChannelListModel *zapList)
{
    if (routeFor(channel) == Play)
        play(channel, zapList);
    else
        emit detailRequested(channel_qml::pageRecord(channel));
}

void ContentOpener::play(const Channel &channel, const ChannelListModel *zapList)
{
    // The list on screen may change while the player runs (a search, a new catalogue): the
    // player gets the list as it was when the channel was chosen.
    auto *frozen = new ChannelListModel(this);
    // Without a zap list the copy stays empty, so receivers get an empty model and not a null
    // pointer.
    if (zapList)
        frozen->reset(zapList->base(), zapList->rowsOf());
    QJSEngine::setObjectOwnership(frozen, QJSEngine::CppOwnership);
    // deleteLater leaves the previous copy alive until control returns to the event loop, as a
    // page may still be using it.
    if (m_zapList)
        m_zapList->deleteLater();
    // Both members are set before the signal, so a directly connected slot that calls
    // lastChannel() or lastZapList() gets this request.
    m_zapList = frozen;
    m_channel = channel;
    emit playRequested(channel_qml::pageRecord(channel), frozen);
}

void ContentOpener::playVod(const Channel &channel, const QList<Channel> &queue)
{
    m_channel = channel;
    emit vodPlayRequested(channel_qml::pageRecord(channel), channel_qml::toList(queue));
}
