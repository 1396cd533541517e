/*
 * Works out the mini player's size and place, decides when it shows, and either ends its stream or
 * hands it back to the full player. Geometry is computed on each read from the area and an
 * optional dragged corner, so a change only needs geometryChanged. Visibility and title come from
 * AppState, whose two signals watchState() forwards as shownChanged.
 */
#include "screens/player/pip_player_state.h"

#include "models/channel_qml.h"
#include "player/player_service.h"
#include "providers/app_provider.h"
#include "utils/detached.h"
#include "utils/log.h"

#include <algorithm>

namespace {

constexpr qreal kWideFrom = 1200;
constexpr qreal kMediumFrom = 720;

// Points `model` at the service's own list, or gives null when there is none.
QObject *handOver(ChannelListModel &model, const std::optional<QList<Channel>> &channels)
{
    // Null tells the receiver that there is no list, which a model without rows would not.
    // Clearing also drops the channels of an earlier request.
    if (!channels) {
        model.clear();
        return nullptr;
    }
    model.reset(*channels);
    return &model;
}

} // namespace

PipPlayerState::PipPlayerState(QObject *parent)
    : QObject(parent)
{}

void PipPlayerState::setServices(AppState *state, PlayerService *player)
{
    m_state = state;
    m_player = player;
    watchState();
}

void PipPlayerState::componentComplete()
{
    // setServices() may have connected already; then its choice stands and no second shownChanged
    // is sent.
    if (!m_pipConnection)
        watchState();
}

void PipPlayerState::watchState()
{
    // Without this, a second setServices() would leave the former state still triggering
    // shownChanged.
    disconnect(m_pipConnection);
    disconnect(m_nowPlayingConnection);
    m_pipConnection = connect(&appState(), &AppState::pipModeProviderChanged, this, &PipPlayerState::shownChanged);
    m_nowPlayingConnection =
        connect(&appState(), &AppState::nowPlayingProviderChanged, this, &PipPlayerState::shownChanged);
    emit shownChanged();
}

AppState &PipPlayerState::appState() const
{
    return m_state ? *m_state : AppState::instance();
}

PlayerService &PipPlayerState::player() const
{
    return m_player ? *m_player : PlayerService::instance();
}

QSizeF PipPlayerState::sizeFor(qreal areaWidth)
{
    const qreal width = areaWidth >= kWideFrom ? 400 : areaWidth >= kMediumFrom ? 320 : 220;
    return {width, width * 9 / 16};
}

QPointF PipPlayerState::defaultPosition(QSizeF area)
{
    // In an area of 1280 x 720 the window is 400 x 225, so its corner lands at x = 1280 - 20 - 400
    // = 860 and y = 720 - 24 - 225 = 471.
    const QSizeF size = sizeFor(area.width());
    const qreal bottom = area.width() >= kMediumFrom ? kMarginBottomWide : kMarginBottomNarrow;
    return {area.width() - kMarginRight - size.width(), area.height() - bottom - size.height()};
}

void PipPlayerState::setAreaWidth(qreal width)
{
    // qFuzzyCompare is relative and unreliable next to zero; adding 1 to both sides lets widths
    // near zero compare as equal.
    if (qFuzzyCompare(width + 1, m_area.width() + 1))
        return;
    m_area.setWidth(width);
    emit geometryChanged();
}

void PipPlayerState::setAreaHeight(qreal height)
{
    if (qFuzzyCompare(height + 1, m_area.height() + 1))
        return;
    m_area.setHeight(height);
    emit geometryChanged();
}

QPointF PipPlayerState::clamped(QPointF at) const
{
    const QSizeF size = sizeFor(m_area.width());
    // std::clamp needs an upper bound that is not below the lower one, so an area smaller than the
    // window pins it to 0. In 1000 x 600 the limits are 680 and 420.
    const qreal maxX = std::max<qreal>(0, m_area.width() - size.width());
    const qreal maxY = std::max<qreal>(0, m_area.height() - size.height());
    return {std::clamp<qreal>(at.x(), 0, maxX), std::clamp<qreal>(at.y(), 0, maxY)};
}

QPointF PipPlayerState::position() const
{
    // A place chosen in a larger window is pulled back inside when the window shrinks.
    return m_offset ? clamped(*m_offset) : defaultPosition(m_area);
}

bool PipPlayerState::shown() const
{
    const AppState &state = appState();
    return state.pipMode() && state.nowPlaying().has_value();
}

QString PipPlayerState::title() const
{
    const auto &channel = appState().nowPlaying();
    return channel ? channel->displayName : QString();
}

void PipPlayerState::startDrag()
{
    if (m_dragging)
        return;
    m_dragging = true;
    emit draggingChanged();
}

void PipPlayerState::dragBy(qreal dx, qreal dy)
{
    // The first drag starts from the default corner and fixes m_offset, which makes moved() true.
    // Clamping at each step means that movement past an edge is not saved up.
    m_offset = clamped(position() + QPointF(dx, dy));
    emit geometryChanged();
}

void PipPlayerState::endDrag()
{
    if (!m_dragging)
        return;
    m_dragging = false;
    emit draggingChanged();
}

void PipPlayerState::openFull()
{
    const auto &channel = appState().nowPlaying();
    if (!channel)
        return;
    const PlayerService &service = player();
    emit openFullRequested(channel_qml::toMap(*channel), service.miniIsVod(),
                           handOver(m_handOverZap, service.miniZapList()),
                           handOver(m_handOverQueue, service.miniQueue()));
}

void PipPlayerState::closeMiniPlayer()
{
    runDetached(closeMiniPlayer(&appState(), &player()), lcPlayer(), "closing the mini player");
}

QCoro::Task<void> PipPlayerState::closeMiniPlayer(QPointer<AppState> state, QPointer<PlayerService> player)
{
    if (!state || !player)
        co_return;
    // Cleared before the wait, so the window disappears at once instead of when the engine has
    // stopped.
    state->setPipMode(false);
    state->setNowPlaying(std::nullopt);
    // Saves a movie's position before the engine stops.
    QCoro::Task<void> stopped = player->stop();
    co_await std::move(stopped);
    // The state may have been destroyed during the wait, hence the second check. Bumping after the
    // stop lets the lists reload with the position just saved.
    if (state)
        state->bumpHistoryVersion();
}
