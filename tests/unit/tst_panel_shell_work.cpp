// The panel's share of the shell's start: stored playlists rewritten onto moved domains.
#include "providers/panel_shell_work.h"
#include "providers/playlists_notifier.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/playlist_fixtures.h"
#include "support/temp_store.h"
#include "utils/ordered_string_map.h"

#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

using test_support::await;
using test_support::m3uLink;
using test_support::TempStore;
using test_support::xtreamAccount;

namespace {

// Reduces playlists to their ids, in order, so that one comparison covers both which ones are
// there and how they are sorted.
QStringList idsOf(const QList<Playlist> &playlists)
{
    QStringList out;
    for (const Playlist &p : playlists)
        out.append(p.id);
    return out;
}

} // namespace

// Each test stores playlists first, builds a PlaylistsNotifier on the same database, runs
// applyPanelDomainMoves() and then compares both the notifier and the store.
class TstPanelShellWork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void movedPlaylistsAreReplacedInPlace();
    void withoutMovesNothingIsWritten();

private:
    void store(const Playlist &p) { await(m_store->db().savePlaylist(p)); }

    // Outlives m_panel, which is declared later and points into this database.
    std::unique_ptr<TempStore> m_store;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_panel;
};

void TstPanelShellWork::init()
{
    m_store = std::make_unique<TempStore>();
    // No panel call is made here; the address only has to be well formed.
    m_panel = std::make_unique<PanelService>(
        PanelService::Options{QStringLiteral("https://127.0.0.1:1"), &m_store->db(), &m_nam});
}

void TstPanelShellWork::cleanup()
{
    // Same order as the members' own destruction: the service goes before the database it points
    // to.
    m_panel.reset();
    m_store.reset();
}

void TstPanelShellWork::movedPlaylistsAreReplacedInPlace()
{
    // toJson() writes the text in the form the service parses, so the rule is stored just as a
    // real one would be.
    OrderedStringMap moves;
    moves.insert(QStringLiteral("old.example"), QStringLiteral("new.example"));
    await(m_store->db().setString(StoreKeys::domainMoves, moves.toJson()));
    // "a" has the moved host as address and as name, "b" lies on another domain, and "c" sits on a
    // subdomain of the moved one.
    store(xtreamAccount(QStringLiteral("a"), QStringLiteral("old.example"), QStringLiteral("http://old.example:8080")));
    store(xtreamAccount(QStringLiteral("b"), QStringLiteral("Mine"), QStringLiteral("http://other.example")));
    store(m3uLink(QStringLiteral("c"), QStringLiteral("http://tv.old.example/get.php?x=1")));
    PlaylistsNotifier playlists(m_store->db());
    // The spy starts after the notifier is built, so it counts only changes made by the call
    // below.
    QSignalSpy changed(&playlists, &PlaylistsNotifier::playlistsChanged);

    await(applyPanelDomainMoves(m_panel.get(), &playlists));

    QCOMPARE(idsOf(playlists.playlists()),
             (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    // One signal each for "a" and "c"; "b" has nothing to move and must not be written again.
    QCOMPARE(changed.count(), 2);
    const Playlist a = *playlists.find(QStringLiteral("a"));
    QCOMPARE(a.xtreamHost, QStringLiteral("http://new.example:8080"));
    QCOMPARE(a.name, QStringLiteral("new.example")); // a name that was the host follows it
    QCOMPARE(playlists.find(QStringLiteral("b"))->xtreamHost, QStringLiteral("http://other.example"));
    QCOMPARE(playlists.find(QStringLiteral("c"))->m3uUrl, QStringLiteral("http://tv.new.example/get.php?x=1"));

    // The store holds the rewritten playlists too.
    const QList<Playlist> stored = m_store->db().playlistsSync();
    QCOMPARE(idsOf(stored), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    QCOMPARE(stored.at(0).xtreamHost, QStringLiteral("http://new.example:8080"));
    QCOMPARE(stored.at(2).m3uUrl, QStringLiteral("http://tv.new.example/get.php?x=1"));
}

void TstPanelShellWork::withoutMovesNothingIsWritten()
{
    // This host would be rewritten if a move were stored. None is, so the absence of a signal
    // comes from the missing rule and not from the address.
    store(xtreamAccount(QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("http://old.example")));
    PlaylistsNotifier playlists(m_store->db());
    QSignalSpy changed(&playlists, &PlaylistsNotifier::playlistsChanged);

    await(applyPanelDomainMoves(m_panel.get(), &playlists));

    QCOMPARE(changed.count(), 0);
    QCOMPARE(playlists.find(QStringLiteral("a"))->xtreamHost, QStringLiteral("http://old.example"));
}

QTEST_GUILESS_MAIN(TstPanelShellWork)
#include "tst_panel_shell_work.moc"
