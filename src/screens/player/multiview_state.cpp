/*
 * Runs a grid of channels on the slot engines of a player service. setUp() clears the slots,
 * claims the service in the owners table and asks it for as many engines as there are slots. That
 * request finishes later, so channels assigned early wait in m_pending until multiviewChanged
 * finds the engines ready. Leaving or destroying the view gives the engines back, but only while
 * it is still the owner.
 */
#include "screens/player/multiview_state.h"

#include "models/channel_qml.h"
#include "player/mpv_engine.h"
#include "player/player_service.h"
#include "utils/detached.h"
#include "utils/log.h"
#include "utils/user_error.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace {

// The multi-view that set up a player's slot engines last. Only it may stop them: a view being
// wound down must not silence the one that took its place.
QHash<const PlayerService *, QPointer<MultiviewState>> &owners()
{
    // QPointer entries read as null once their view is destroyed, so a stale entry matches no
    // living view.
    static QHash<const PlayerService *, QPointer<MultiviewState>> table;
    return table;
}

} // namespace

MultiviewState::MultiviewState(QObject *parent)
    : QObject(parent)
{}

MultiviewState::~MultiviewState()
{
    // Calls release() rather than leave(), so no signal is sent from a half-destroyed object.
    release();
}

void MultiviewState::componentComplete()
{
    // While m_building is set, setCount() only stores the number; the engines are requested here,
    // once properties such as the player are in place.
    m_building = false;
    if (m_count > 0)
        setUp();
}

PlayerService *MultiviewState::player() const
{
    // A player that was set and has since been destroyed gives null, not the process-wide service.
    return m_playerSet ? m_player.data() : &PlayerService::instance();
}

void MultiviewState::setPlayer(PlayerService *player)
{
    if (player == m_player && m_playerSet == (player != nullptr))
        return;
    m_player = player;
    // None goes back to the process-wide service.
    m_playerSet = player != nullptr;
    emit playerChanged();
}

QObject *MultiviewState::playerObject() const
{
    return m_player.data();
}

void MultiviewState::setPlayerObject(QObject *player)
{
    setPlayer(qobject_cast<PlayerService *>(player));
}

void MultiviewState::setCount(int count)
{
    count = std::max(count, 0);
    // The same count passes again after leave(), because m_active is then false; this is how a
    // closed view is reopened.
    if (count == m_count && (m_active || count == 0))
        return;
    m_count = count;
    emit countChanged();
    if (!m_building)
        setUp();
}

int MultiviewState::rows() const
{
    const int cols = columns();
    // Rounds up: 5 tiles in 3 columns give (5 + 2) / 3 = 2 rows.
    return m_count <= 0 ? 0 : (m_count + cols - 1) / cols;
}

int MultiviewState::columnsFor(int count)
{
    return count > 4 ? 3 : 2;
}

QSizeF MultiviewState::tileSize(qreal areaWidth, qreal areaHeight, int count)
{
    if (count <= 0)
        return {};
    // Takes the largest 16:9 tile that fits both ways. Spacing aside, 4 tiles in 1200 x 600 allow
    // a width of 600 by columns and 300 * 16 / 9 = 533 by rows, so tiles are 533 x 300. An area
    // smaller than its gaps gives 0.
    const int cols = columnsFor(count);
    const int rowCount = (count + cols - 1) / cols;
    const qreal byWidth = (areaWidth - (cols - 1) * kSpacing) / cols;
    const qreal byHeight = (areaHeight - (rowCount - 1) * kSpacing) / rowCount * 16 / 9;
    const qreal width = std::max<qreal>(0, std::min(byWidth, byHeight));
    return {width, width * 9 / 16};
}

QVariantList MultiviewState::slotChannels() const
{
    QVariantList out;
    out.reserve(m_slots.size());
    // An empty slot becomes an empty map, so list positions stay equal to slot numbers.
    for (const auto &slot : m_slots)
        out.append(slot ? channel_qml::toMap(*slot) : QVariantMap());
    return out;
}

void MultiviewState::setPicking(int slot)
{
    if (slot < -1 || slot >= m_slots.size())
        slot = -1;
    if (slot == m_picking)
        return;
    m_picking = slot;
    emit pickingChanged();
}

bool MultiviewState::enginesReady() const
{
    PlayerService *service = player();
    // The engine count is compared because setupMultiview() runs on after setUp() returns; until
    // it matches, slots must not be played.
    return m_active && service && owners().value(service) == this && service->multiPlayers().size() == m_count;
}

QList<QObject *> MultiviewState::engines() const
{
    QList<QObject *> out;
    if (!enginesReady())
        return out;
    const QList<MpvEngine *> all = player()->multiPlayers();
    out.reserve(all.size());
    for (MpvEngine *engine : all)
        out.append(engine);
    return out;
}

void MultiviewState::setUp()
{
    m_slots = QList<std::optional<Channel>>(m_count);
    m_pending.clear();
    setPicking(-1);
    emit slotChannelsChanged();
    if (m_count == 0) {
        leave();
        return;
    }
    PlayerService *service = player();
    if (!service)
        return;
    m_active = true;
    // Claimed before the request, so an older view closing from now on leaves these engines alone.
    owners().insert(service, this);
    if (!m_playerConnection)
        m_playerConnection =
            connect(service, &PlayerService::multiviewChanged, this, &MultiviewState::onEnginesChanged);
    runDetached(service->setupMultiview(m_count), lcPlayer(), "setting up the multi-view");
    emit enginesChanged();
}

void MultiviewState::onEnginesChanged()
{
    emit enginesChanged();
    if (!enginesReady())
        return;
    // Emptied before playing, so a nested call of this method does not start the same slots twice.
    const QSet<int> pending = std::exchange(m_pending, {});
    for (int slot : pending) {
        if (slot < m_slots.size() && m_slots.at(slot))
            player()->playInSlot(slot, *m_slots.at(slot));
    }
}

void MultiviewState::assignChannel(int slot, const Channel &channel)
{
    if (slot < 0 || slot >= m_slots.size())
        return;
    m_slots[slot] = channel;
    emit slotChannelsChanged();
    // Only the slot number waits; the channel is read from m_slots later, so the last one assigned
    // to a slot is the one that plays.
    if (enginesReady())
        player()->playInSlot(slot, channel);
    else
        m_pending.insert(slot);
}

void MultiviewState::assignChannel(int slot, const QVariantMap &channel)
{
    try {
        assignChannel(slot, channel_qml::playableFromMap(channel));
    } catch (const ArgumentError &e) {
        qCWarning(lcPlayer) << "not a channel:" << e.what();
    }
}

void MultiviewState::leave()
{
    // Read first because release() clears the flag; a view that was not active sends no signal.
    const bool wasActive = m_active;
    release();
    if (wasActive)
        emit enginesChanged();
}

void MultiviewState::release()
{
    if (!m_active)
        return;
    m_active = false;
    m_pending.clear();
    PlayerService *service = player();
    // If another view has claimed the service, its engines are neither stopped nor released here.
    if (!service || owners().value(service) != this)
        return;
    owners().remove(service);
    // Silenced at once; releasing the engines themselves takes a while.
    for (MpvEngine *engine : service->multiPlayers())
        engine->stop();
    runDetached(service->setupMultiview(0), lcPlayer(), "closing the multi-view");
}
