// The merge of the playlists entered on the panel's web page into the device's own list,
// against a fake panel (and fake Xtream servers for pool codes).
#include "l10n/locale_notifier.h"
#include "providers/app_provider.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "services/web_playlist_sync.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "support/playlist_fixtures.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeHttpServer;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::kXtreamApiPath;
using test_support::m3uLink;
using test_support::TempStore;
using test_support::TestTls;
using test_support::xtreamAccount;
using test_support::XtreamLogin;

namespace {

// Key of the panel's list request, used both to register its answer and to count how often it was
// asked.
const QString kList = u"tv_playlists.php"_s;
// Key of the lookup that turns a pool code into server addresses. Its counter shows whether a
// merge got as far as resolving a code.
const QString kResolve = u"resolve.php"_s;

// Keeps the list's order, so comparing the result checks positions as well as membership.
QStringList idsOf(const QList<Playlist> &list)
{
    QStringList out;
    for (const Playlist &p : list)
        out.append(p.id);
    return out;
}

} // namespace

// A test seeds the store and the fake panel, runs one or more merges, then compares playlists,
// channel cache, active playlist and synced revision. Qt Test calls init() and cleanup() around
// every data row as well, so no row sees what an earlier one stored.
class TstWebPlaylistSync : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entriesBecomePlaylists();
    void unusableEntriesAreSkipped_data();
    void unusableEntriesAreSkipped();
    void poolCodeIsBound_data();
    void poolCodeIsBound();
    void deletedActivePlaylist_data();
    void deletedActivePlaylist();
    void sameRevisionChangesNothing();
    void brokenAnswersChangeNothing_data();
    void brokenAnswersChangeNothing();
    void unchangedEntryIsKeptAndChangedOneReplaced();
    void oneMergeAtATime();

private:
    // Takes the playlists as raw JSON text and splices it in unquoted: serve(9, "[]") answers
    // {"rev":9,"playlists":[]}. A later call in the same test replaces the answer, which is how a
    // test moves the panel to a new revision.
    void serve(qint64 rev, const QByteArray &playlists)
    {
        m_panel->onApi(
            kList, FakeResponse::json(R"({"rev":)" + QByteArray::number(rev) + R"(,"playlists":)" + playlists + "}"));
    }
    // Waits for the merge to end. oneMergeAtATime() calls the sync object directly instead,
    // because it needs a merge still in flight.
    WebPlaylistSync::Outcome run() { return await(m_sync->run()); }
    // Puts a playlist on the device without a merge, so the synced revision stays as it was.
    void store(const Playlist &p) { await(m_state->playlistsProvider()->add(p)); }
    // The single channel is only a marker: the tests ask whether a cache entry exists for the id,
    // not what it holds.
    void cache(const QString &id)
    {
        await(m_store->db().cacheChannels(id, {Channel(u"c"_s, u"C"_s, u"http://h/1.ts"_s, std::nullopt)}));
    }
    bool cached(const QString &id) { return await(m_store->db().getCachedChannels(id)).has_value(); }
    QList<Playlist> playlists() const { return m_state->playlistsProvider()->playlists(); }
    std::optional<Playlist> find(const QString &id) const { return m_state->playlistsProvider()->find(id); }

    // The objects below hold raw pointers to ones above them, so init() builds them from top to
    // bottom and cleanup() releases them in the opposite order.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<LocaleNotifier> m_locale;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<WebPlaylistSync> m_sync;
    // Written by the channel source that init() hands to AppState, so it records load requests,
    // not channels.
    QStringList m_loads; // playlists whose channels were loaded, in order
};

void TstWebPlaylistSync::init()
{
    m_store = std::make_unique<TempStore>();
    m_locale = std::make_unique<LocaleNotifier>(m_store->db());
    m_panel = std::make_unique<FakePanel>();
    m_service = std::make_unique<PanelService>(
        PanelService::Options{m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 0.5, [] {
                                  return DeviceFacts{u"salon"_s, std::nullopt, u"tv"_s};
                              }});
    // Finished before the sync object is built, so no merge can start on a service that is still
    // initialising.
    await(m_service->init());
    // This list is a plain member and outlives the objects rebuilt here; without clearing it,
    // loads from the previous row would be counted.
    m_loads.clear();
    // The playlist is taken by value, so the coroutine owns its copy. It returns no channels,
    // since the tests only look at which ids were asked for and in what order.
    ChannelSource source = [this](Playlist p) -> QCoro::Task<QList<Channel>> {
        m_loads.append(p.id);
        co_return QList<Channel>{};
    };
    m_state = std::make_unique<AppState>(AppState::Dependencies{&m_store->db(), m_locale.get(), source, {}, {}});
    // The clock is fixed at 5000 ms after the epoch, so a creation time can be compared exactly.
    m_sync = std::make_unique<WebPlaylistSync>(WebPlaylistSync::Dependencies{
        m_service.get(), m_state.get(), &m_store->db(), [] { return QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC); }});
}

void TstWebPlaylistSync::cleanup()
{
    // The users go before what they point to: the sync object holds the service, the state and the
    // database, and the state holds the database and the locale notifier.
    m_sync.reset();
    m_state.reset();
    m_service.reset();
    m_panel.reset();
    m_locale.reset();
    m_store.reset();
}

void TstWebPlaylistSync::entriesBecomePlaylists()
{
    // The ids come as a number and as a string on purpose: 7 and "8" must both end up behind the
    // same web_ prefix.
    serve(3, R"([
        {"id":7,"name":"Salon","type":"m3u","m3u_url":"http://line.test:8080/get.php?username=al&password=p%2Bw&type=m3u_plus"},
        {"id":"8","name":"Liste","type":"m3u","m3u_url":"https://lists.test/mine.m3u"},
        {"id":9,"name":"Hesap","type":"xtream","host":"http://x.test:80","username":"u","password":"p"}])");
    const auto outcome = run();

    QVERIFY(outcome.changed);
    QCOMPARE(idsOf(playlists()), (QStringList{u"web_7"_s, u"web_8"_s, u"web_9"_s}));
    // The Xtream link inside an M3U entry is the account itself, on the link's scheme, host and port.
    const Playlist salon = *find(u"web_7"_s);
    QCOMPARE(salon.type, PlaylistType::xtream);
    QCOMPARE(salon.xtreamHost, u"http://line.test:8080"_s);
    QCOMPARE(salon.xtreamUsername, u"al"_s);
    // The link carries p%2Bw. Percent-decoding must give p+w; a plus kept encoded or read as a
    // space would break the login.
    QCOMPARE(salon.xtreamPassword, u"p+w"_s);
    // The entry became an account, so the link must not stay behind as a second source.
    QVERIFY(!salon.m3uUrl);
    const Playlist list = *find(u"web_8"_s);
    QCOMPARE(list.type, PlaylistType::m3u);
    QCOMPARE(list.m3uUrl, u"https://lists.test/mine.m3u"_s);
    QCOMPARE(list.createdAt, QDateTime::fromMSecsSinceEpoch(5000, Qt::UTC));
    // With no active playlist the first one added becomes active and loads.
    QCOMPARE(outcome.added->id, u"web_7"_s);
    QCOMPARE(m_state->activePlaylist()->id, u"web_7"_s);
    // Polled, because the load need not be done when the merge returns. The exact match also shows
    // that web_8 and web_9 were not loaded.
    QTRY_COMPARE(m_loads, QStringList{u"web_7"_s});
    QCOMPARE(m_service->syncedWebRev(), qint64(3));
}

void TstWebPlaylistSync::unusableEntriesAreSkipped_data()
{
    // Each entry uses id 1, so it addresses the stored web_1 and could overwrite or delete it if
    // it were handled wrongly.
    QTest::addColumn<QByteArray>("entry");
    QTest::newRow("empty link") << QByteArray(R"({"id":1,"name":"Yeni","type":"m3u","m3u_url":""})");
    QTest::newRow("file link") << QByteArray(R"({"id":1,"name":"Yeni","type":"m3u","m3u_url":"file:///etc/passwd"})");
    QTest::newRow("no password") << QByteArray(
        R"({"id":1,"name":"Yeni","type":"xtream","host":"http://x.test","username":"u"})");
    QTest::newRow("ftp host") << QByteArray(
        R"({"id":1,"name":"Yeni","type":"xtream","host":"ftp://x.test","username":"u","password":"p"})");
    // NOPE is no address, so it is looked up as a pool code, and the panel answers that lookup
    // with 404.
    QTest::newRow("unknown pool code") << QByteArray(
        R"({"id":1,"name":"Yeni","type":"xtream","host":"NOPE","username":"u","password":"p"})");
}

void TstWebPlaylistSync::unusableEntriesAreSkipped()
{
    QFETCH(QByteArray, entry);
    m_panel->onApi(kResolve, FakeResponse::withStatus(404));
    const Playlist old = m3uLink(u"web_1"_s, u"http://old.test/a.m3u"_s);
    store(old);
    cache(old.id);
    // The unusable entry leaves its stored playlist as it was; an entry without an id is never
    // taken for anything.
    serve(2, "[" + entry + R"(,{"name":"Kimliksiz","type":"m3u","m3u_url":"http://a.test/b.m3u"}])");
    const auto outcome = run();

    QVERIFY(!outcome.changed);
    QVERIFY(!outcome.added);
    // web_1 is still named in the panel's list, so an unusable entry must not count as a deletion
    // either.
    QCOMPARE(playlists(), QList<Playlist>{old});
    QVERIFY(cached(old.id));
    // Skipped entries do not hold the revision back: it moves to 2 although nothing changed.
    QCOMPARE(m_service->syncedWebRev(), qint64(2));
}

void TstWebPlaylistSync::poolCodeIsBound_data()
{
    QTest::addColumn<bool>("secondAccepts");
    QTest::newRow("the server that answers") << true;
    QTest::newRow("none answers: the first") << false;
}

void TstWebPlaylistSync::poolCodeIsBound()
{
    QFETCH(bool, secondAccepts);
    FakeHttpServer first;
    FakeHttpServer second;
    // The first server never accepts ali/pw, so in both rows it can be chosen only as the
    // fallback.
    first.on(kXtreamApiPath, XtreamLogin{u"someone"_s, u"else"_s});
    second.on(kXtreamApiPath, XtreamLogin{secondAccepts ? u"ali"_s : u"x"_s, u"pw"_s});
    // The order in this answer matters: when no server accepts the login, the first one listed is
    // taken.
    m_panel->onApi(kResolve, FakeResponse::json(R"({"servers":[")" + first.origin().toUtf8() + R"(",")" +
                                                second.origin().toUtf8() + R"("]})"));
    serve(4, R"([{"id":3,"name":"Kod","type":"xtream","host":"GOLD","username":"ali","password":"pw"}])");
    run();

    const auto p = find(u"web_3"_s);
    QVERIFY(p);
    // With secondAccepts true, ali/pw fails on the first server and works on the second, so the
    // second is kept. With false both refuse, and the first is stored.
    QCOMPARE(p->xtreamHost, secondAccepts ? second.origin() : first.origin());
    QCOMPARE(m_service->poolCodeOf(u"web_3"_s), u"GOLD"_s);

    // The entry turns from a code into an address: the pool binding goes.
    serve(5, R"([{"id":3,"name":"Kod","type":"xtream","host":"http://plain.test","username":"ali","password":"pw"}])");
    run();
    QCOMPARE(find(u"web_3"_s)->xtreamHost, u"http://plain.test"_s);
    QVERIFY(!m_service->poolCodeOf(u"web_3"_s));
}

void TstWebPlaylistSync::deletedActivePlaylist_data()
{
    QTest::addColumn<bool>("othersStay");
    QTest::newRow("first remaining becomes active") << true;
    QTest::newRow("the only playlist: none active") << false;
}

void TstWebPlaylistSync::deletedActivePlaylist()
{
    QFETCH(bool, othersStay);
    // This id has no web_ prefix: the playlist belongs to the device, so its absence from the
    // panel's list must not delete it.
    const Playlist local = xtreamAccount(u"1700000000000"_s, u"Ev"_s, u"http://home.test"_s);
    const Playlist gone = xtreamAccount(u"web_1"_s, u"Web 1"_s, u"http://w1.test"_s);
    const Playlist kept = m3uLink(u"web_2"_s, u"http://w2.test/l.m3u"_s);
    // The order of adding sets up the result: local, gone, kept. Once gone is removed, local is
    // the first one left.
    if (othersStay)
        store(local);
    store(gone);
    if (othersStay)
        store(kept);
    m_state->setActivePlaylist(gone);
    cache(gone.id);
    // Gives the deletion a pool binding to clear, besides the playlist and its cached channels.
    await(m_service->bindPlaylist(gone.id, u"GOLD"_s));
    // The kept entry repeats the stored link, so it must not be reported as added. The empty list
    // in the other row is a valid answer that deletes the last web playlist.
    serve(6, othersStay ? R"([{"id":2,"name":"web_2","type":"m3u","m3u_url":"http://w2.test/l.m3u"}])" : "[]");
    const auto outcome = run();

    QVERIFY(outcome.changed);
    QVERIFY(!outcome.added);
    QVERIFY(!find(gone.id));
    QVERIFY(!cached(gone.id));
    QVERIFY(!m_service->poolCodeOf(gone.id));
    if (othersStay) {
        QCOMPARE(idsOf(playlists()), (QStringList{local.id, kept.id}));
        QCOMPARE(m_state->activePlaylist(), local);
        // Nothing cleared the record since init(), so the single id also shows that no channels
        // were loaded for the deleted playlist.
        QTRY_COMPARE(m_loads, QStringList{local.id});
    } else {
        QVERIFY(playlists().isEmpty());
        QVERIFY(!m_state->activePlaylist());
    }
    QCOMPARE(m_service->syncedWebRev(), qint64(6));
}

void TstWebPlaylistSync::sameRevisionChangesNothing()
{
    const Playlist web = m3uLink(u"web_1"_s, u"http://w1.test/l.m3u"_s);
    store(web);
    await(m_service->setSyncedWebRev(8));
    // Merging this list would remove web_1 and add web_2, so either half of an unwanted merge
    // would show.
    serve(8, R"([{"id":2,"name":"Başka","type":"m3u","m3u_url":"http://other.test/x.m3u"}])");
    const auto outcome = run();

    QVERIFY(!outcome.changed);
    QCOMPARE(playlists(), QList<Playlist>{web});
    // The list is still asked for once, since the revision comes in the same answer.
    QCOMPARE(m_panel->apiCount(kList), 1);
    QCOMPARE(m_panel->apiCount(kResolve), 0);
}

void TstWebPlaylistSync::brokenAnswersChangeNothing_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    // Where a body has a revision it is 9, ahead of the stored 8, so the equal-revision check
    // cannot be what protects the playlist.
    QTest::newRow("no playlists list") << QByteArray(R"({"rev":9})") << 200;
    QTest::newRow("playlists not a list") << QByteArray(R"({"rev":9,"playlists":{"id":1}})") << 200;
    QTest::newRow("not an object") << QByteArray(R"([])") << 200;
    // The body alone is a valid order to delete everything; only the status tells that it must not
    // be followed.
    QTest::newRow("server error") << QByteArray(R"({"rev":9,"playlists":[]})") << 503;
}

void TstWebPlaylistSync::brokenAnswersChangeNothing()
{
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    const Playlist web = m3uLink(u"web_1"_s, u"http://w1.test/l.m3u"_s);
    store(web);
    m_state->setActivePlaylist(web);
    cache(web.id);
    await(m_service->setSyncedWebRev(8));
    m_panel->onApi(kList, FakeResponse::json(body, status));
    const auto outcome = run();

    QVERIFY(!outcome.changed);
    QCOMPARE(playlists(), QList<Playlist>{web});
    QVERIFY(cached(web.id));
    QCOMPARE(m_state->activePlaylist(), web);
    // Staying at 8 lets a later good answer with revision 9 still be merged, as the end of this
    // test does.
    QCOMPARE(m_service->syncedWebRev(), qint64(8));
    // The failed merge let go of the running flag: the next one goes through.
    QVERIFY(!WebPlaylistSync::running());
    // Same revision as the broken answers, but with a real empty list, which does delete web_1.
    serve(9, "[]");
    QVERIFY(run().changed);
    QVERIFY(playlists().isEmpty());
    QCOMPARE(m_service->syncedWebRev(), qint64(9));
}

void TstWebPlaylistSync::unchangedEntryIsKeptAndChangedOneReplaced()
{
    const QByteArray a = R"({"id":1,"name":"A","type":"m3u","m3u_url":"http://a.test/l.m3u"})";
    serve(1, "[" + a + R"(,{"id":2,"name":"B","type":"m3u","m3u_url":"http://b.test/l.m3u"}])");
    run();
    const Playlist firstA = *find(u"web_1"_s);
    QCOMPARE(m_state->activePlaylist()->id, u"web_1"_s);
    // Both get a cache, so the checks below can tell the replaced playlist from the untouched one.
    cache(u"web_1"_s);
    cache(u"web_2"_s);
    // web_1 also became active in the first merge; its load is forgotten here so that the last
    // check sees only the new one.
    m_loads.clear();

    // Only the active one changes: it moves to the end, loses its cache and is loaded anew.
    serve(
        2,
        R"([{"id":1,"name":"A2","type":"m3u","m3u_url":"http://a.test/l.m3u"},{"id":2,"name":"B","type":"m3u","m3u_url":"http://b.test/l.m3u"}])");
    const auto outcome = run();
    QVERIFY(outcome.changed);
    // A replaced active playlist is reported as added, although its id is not new.
    QCOMPARE(outcome.added->name, u"A2"_s);
    QCOMPARE(idsOf(playlists()), (QStringList{u"web_2"_s, u"web_1"_s}));
    QCOMPARE(find(u"web_1"_s)->createdAt, firstA.createdAt);
    QVERIFY(!cached(u"web_1"_s));
    QVERIFY(cached(u"web_2"_s));
    // The active playlist must be the replacement, not the old copy with the same id and the name
    // A.
    QCOMPARE(m_state->activePlaylist()->name, u"A2"_s);
    QTRY_COMPARE(m_loads, QStringList{u"web_1"_s});
}

void TstWebPlaylistSync::oneMergeAtATime()
{
    // The delay keeps the first merge waiting for the panel while the second one is tried.
    m_panel->onApi(kList, FakeResponse::json(R"({"rev":3,"playlists":[]})").after(400ms));
    auto first = m_sync->run();
    // The second merge may start only once the flag is up, or it could be the one that goes
    // through.
    QTRY_VERIFY(WebPlaylistSync::running());
    // A second merge, also from another instance, returns at once without asking the panel.
    WebPlaylistSync other(WebPlaylistSync::Dependencies{m_service.get(), m_state.get(), &m_store->db()});
    const auto second = await(other.run());
    QVERIFY(!second.changed);
    // The refused merge must leave the flag alone, since the first merge still holds it.
    QVERIFY(WebPlaylistSync::running());
    // The task is move-only, so it is handed over here to be waited for.
    await(std::move(first));
    QVERIFY(!WebPlaylistSync::running());
    QCOMPARE(m_panel->apiCount(kList), 1);
    QCOMPARE(m_service->syncedWebRev(), qint64(3));
}

// Runs without a GUI application; the event loop that the network and the coroutines need is still
// there.
QTEST_GUILESS_MAIN(TstWebPlaylistSync)
#include "tst_web_playlist_sync.moc"
