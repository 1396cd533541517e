/*
 * Chooses the first page and the active playlist at start, and answers the shell's section, back
 * and announcement requests. bootstrap() launches runBootstrap() without waiting for it. That run
 * either asks for another route when the store has no playlists, or awaits the domain moves,
 * settles the active playlist, starts its channel load and then reports bootstrapped. Other
 * services take part through the process-wide hooks, which must be filled before the run reads
 * them.
 */
#include "screens/shell/main_shell_state.h"

#include "app/destinations.h"
#include "services/database_service.h"
#include "utils/log.h"

#include <QPointer>

#include <exception>

namespace {

const QString kWelcomeRoute = QStringLiteral("/welcome");
const QString kSetupRoute = QStringLiteral("/setup");

} // namespace

MainShellState::Hooks &MainShellState::hooks()
{
    // Built on first use and handed out by reference, so what start-up assigns here is what
    // runBootstrap() later reads.
    static Hooks hooks;
    return hooks;
}

MainShellState::MainShellState(QObject *parent)
    : QObject(parent)
{}

DatabaseService &MainShellState::store() const
{
    return m_store ? *m_store : DatabaseService::instance();
}

void MainShellState::setIndex(int index)
{
    if (index < 0 || index >= Destinations::sectionCount() || index == m_index)
        return;
    m_index = index;
    emit indexChanged();
}

int MainShellState::bottomBarSlotFor(int index)
{
    return Destinations::bottomBarSlotFor(index);
}

int MainShellState::destinationForBottomBarSlot(int slot)
{
    return Destinations::sectionForBottomBarSlot(slot);
}

void MainShellState::closeAnnouncement()
{
    if (m_announcementClosed)
        return;
    m_announcementClosed = true;
    emit announcementClosedChanged();
}

std::optional<Playlist> MainShellState::pickActivePlaylist(const QList<Playlist> &playlists,
                                                           const std::optional<QString> &storedId)
{
    if (playlists.isEmpty())
        return std::nullopt;
    if (storedId) {
        for (const Playlist &p : playlists) {
            if (p.id == *storedId)
                return p;
        }
    }
    // Reached without a stored id and also with one that matches nothing: ids "a" and "b" with "c"
    // stored give "a".
    return playlists.first();
}

MainShellState::BackAction MainShellState::backAction(bool miniPlayerShown, bool liveCategoryOpen) const
{
    // Checked before the section, so an open mini player is closed first even on the home section.
    if (miniPlayerShown)
        return CloseMiniPlayer;
    if (m_index == kHome)
        return PassThrough;
    // Only the live TV screen shows its category; elsewhere it is no layer of its own.
    if (liveCategoryOpen && m_index == kLiveTv)
        return CloseLiveCategory;
    return GoHome;
}

void MainShellState::bootstrap()
{
    if (m_started)
        return;
    // Nobody awaits this run: everything it throws is caught and logged here.
    [](QPointer<MainShellState> self) -> QCoro::Task<void> {
        // The pointer is a parameter and not a capture: the closure dies at the end of the
        // statement, while parameters live on in the coroutine's frame.
        try {
            auto run = self->runBootstrap();
            co_await std::move(run);
        } catch (const std::exception &e) {
            qCWarning(lcStartup) << "shell start failed:" << e.what();
        }
    }(this);
}

QCoro::Task<void> MainShellState::runBootstrap()
{
    if (m_started)
        co_return;
    // Set before the first suspension, so a second call during the awaited domain moves returns at
    // once.
    m_started = true;
    QPointer<MainShellState> self(this);
    DatabaseService &db = store();

    const QList<Playlist> playlists = db.playlistsSync();
    if (playlists.isEmpty()) {
        emit replaceRouteRequested(db.onboarded() ? kSetupRoute : kWelcomeRoute);
        co_return;
    }

    // Someone who already has playlists never needs the welcome screen. The write lands in
    // memory at once; nothing waits for the disk.
    if (!db.onboarded()) {
        [](DatabaseService *store) -> QCoro::Task<void> {
            try {
                auto write = store->setOnboarded();
                co_await std::move(write);
            } catch (const std::exception &e) {
                qCWarning(lcStore) << "could not store the onboarding flag:" << e.what();
            }
        }(&db);
    }

    const Hooks &h = hooks();
    if (h.applyDomainMoves) {
        auto moves = h.applyDomainMoves();
        co_await std::move(moves);
        // The object may have been destroyed during the wait, so no member is touched before this
        // check.
        if (!self)
            co_return;
    }

    std::optional<Playlist> active = h.activePlaylist ? h.activePlaylist() : std::nullopt;
    if (!active) {
        // Domain moves may have rewritten the stored playlists.
        active = pickActivePlaylist(db.playlistsSync(), db.activePlaylistId());
        // A playlist that came from the shared state is not published back to it; this runs just
        // for one picked here.
        if (active && h.setActivePlaylist)
            h.setActivePlaylist(*active);
    }
    m_active = active;
    emit activePlaylistChanged();
    if (m_active) {
        // Without a channelsLoaded hook the catalogue counts as not loaded, and the load starts.
        if (h.loadChannels && !(h.channelsLoaded && h.channelsLoaded()))
            h.loadChannels(*m_active);
        emit activePlaylistRestored(m_active->id);
    }

    m_bootstrapped = true;
    emit bootstrappedChanged();
    if (h.startPanelWork)
        h.startPanelWork(this);
}
