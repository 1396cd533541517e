// Domain moves and pool information from the panel's domain.php, per playlist host.
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/playlist_fixtures.h"
#include "support/slowdown.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>
#include <QtTest>

using test_support::await;
using test_support::FakePanel;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::m3uLink;
using test_support::TempStore;
using test_support::TestTls;
using test_support::xtreamAccount;

namespace {

const QString kDomain = QStringLiteral("domain.php");

} // namespace

// init() gives each test a new store, fake panel and service, so neither stored data nor the
// service's memory of hosts already asked carries over. A test scripts domain.php, passes
// playlists to syncDomains() and then checks which hosts were asked, what was stored under
// playlistPools and domainMoves, and what the service derives from that. The stored JSON is
// compared as text, so the order of its keys counts too.
class TstPanelDomains : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void answersBindMoveAndAreAskedOnce();
    void notFoundUnbindsOnlyEmptyPools();
    void failedHostsAreAskedAgain();
    void movesFollowEachOther();

private:
    PanelService &service() { return *m_service; }
    // Writes straight to the database, past the service, to set up what an earlier run would have
    // left there.
    void set(const QString &key, const QString &value) { await(m_store->db().setString(key, value)); }
    std::optional<QString> stored(const QString &key) const { return m_store->db().getString(key); }
    // Repeats are kept, so the list shows both the order of the questions and how often a host was
    // asked.
    QStringList askedHosts() const
    {
        QStringList out;
        for (const FakeRequest &r : m_panel->apiRequests(kDomain))
            out.append(r.queryValue(QStringLiteral("host")));
        return out;
    }

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
};

void TstPanelDomains::init()
{
    m_store = std::make_unique<TempStore>();
    m_panel = std::make_unique<FakePanel>();
    // Time-outs at 1/40: a dropped answer fails fast.
    m_service = std::make_unique<PanelService>(PanelService::Options{
        m_panel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), test_support::kSlowdown / 40.0});
}

void TstPanelDomains::cleanup()
{
    // The service goes first because it was given a pointer to the store's database; the store,
    // which owns that, goes last.
    m_service.reset();
    m_panel.reset();
    m_store.reset();
}

void TstPanelDomains::answersBindMoveAndAreAskedOnce()
{
    // The answer is untidy on purpose: blanks and a trailing slash around a server, mixed case in
    // both domains. The checks below expect the trimmed, lower-case forms.
    m_panel->onApi(kDomain, [](const FakeRequest &r) {
        if (r.queryValue(QStringLiteral("host")) == QLatin1String("line.old.tv"))
            return FakeResponse::json(R"({"code":"GOLD","servers":[" http://s1.new.tv:8080/ ","http://s2.new.tv"],
                                          "moved_from":"Line.OLD.tv","domain":"line.NEW.tv"})");
        return FakeResponse::withStatus(404);
    });
    // A binding of a playlist that is not in the list passed to the sync, which has to leave it
    // alone.
    await(service().bindPlaylist(QStringLiteral("x"), QStringLiteral("OTHER")));
    // p1 and p3 share a host although letter case, scheme and port differ, so they make one
    // question. p4 has a numeric address and p5 is localhost, so neither is asked about.
    const QList<Playlist> lists{
        xtreamAccount(QStringLiteral("p1"), QStringLiteral("p1"), QStringLiteral("http://LINE.old.tv:8080")),
        m3uLink(QStringLiteral("p2"), QStringLiteral("http://other.com/get.php?type=m3u")),
        m3uLink(QStringLiteral("p3"), QStringLiteral("https://line.old.tv/list.m3u")),
        xtreamAccount(QStringLiteral("p4"), QStringLiteral("p4"), QStringLiteral("http://192.168.1.9:8080")),
        m3uLink(QStringLiteral("p5"), QStringLiteral("http://localhost/list.m3u")),
    };
    await(service().syncDomains(lists));

    // One question per host, in order of first appearance; addresses without a domain skipped.
    QCOMPARE(askedHosts(), (QStringList{QStringLiteral("line.old.tv"), QStringLiteral("other.com")}));
    // One answer binds both p1 and p3, and new entries follow the old one. p2 is missing because
    // its host was answered with 404.
    QCOMPARE(stored(StoreKeys::playlistPools), QStringLiteral(R"({"x":"OTHER","p1":"GOLD","p3":"GOLD"})"));
    QCOMPARE(service().poolServers(QStringLiteral("GOLD")),
             (QStringList{QStringLiteral("http://s1.new.tv:8080"), QStringLiteral("http://s2.new.tv")}));
    QCOMPARE(stored(StoreKeys::domainMoves), QStringLiteral(R"({"line.old.tv":"line.new.tv"})"));
    // The bound pool's first server is used, not p1's own address with the domain replaced.
    QCOMPARE(service().serverFor(QStringLiteral("p1")), QStringLiteral("http://s1.new.tv:8080"));
    // Only the host changes; scheme and path stay as they were.
    QCOMPARE(service().movedPlaylist(lists.at(2))->m3uUrl, QStringLiteral("https://line.new.tv/list.m3u"));

    // Both hosts answered: neither is asked again in this process, whatever the playlists.
    await(service().syncDomains(lists +
                                QList<Playlist>{m3uLink(QStringLiteral("p6"), QStringLiteral("http://fresh.net/x"))}));
    // The 404 for other.com counts as an answer, so only the host of the added p6 is new.
    QCOMPARE(askedHosts(),
             (QStringList{QStringLiteral("line.old.tv"), QStringLiteral("other.com"), QStringLiteral("fresh.net")}));
}

void TstPanelDomains::notFoundUnbindsOnlyEmptyPools()
{
    m_panel->onApi(kDomain, FakeResponse::json(R"({"error":"unknown host"})", 404));
    set(StoreKeys::poolPrefix + QStringLiteral("FULL"), QStringLiteral("http://s1"));
    // EMPTY has no servers stored while FULL has one, and that difference decides which binding
    // survives the 404.
    await(service().bindPlaylist(QStringLiteral("empty"), QStringLiteral("EMPTY")));
    await(service().bindPlaylist(QStringLiteral("full"), QStringLiteral("FULL")));
    await(service().bindPlaylist(QStringLiteral("elsewhere"), QStringLiteral("EMPTY")));
    await(service().syncDomains(
        {xtreamAccount(QStringLiteral("empty"), QStringLiteral("empty"), QStringLiteral("http://a.example.com")),
         xtreamAccount(QStringLiteral("full"), QStringLiteral("full"), QStringLiteral("http://a.example.com:81")),
         xtreamAccount(QStringLiteral("plain"), QStringLiteral("plain"), QStringLiteral("http://a.example.com"))}));
    // Port 81 is not part of the question, so three playlists lead to a single request.
    QCOMPARE(askedHosts(), QStringList{QStringLiteral("a.example.com")});
    // Only playlists of the asked host, and only those whose pool has no servers.
    QCOMPARE(stored(StoreKeys::playlistPools), QStringLiteral(R"({"full":"FULL","elsewhere":"EMPTY"})"));
    // A 404 does not even create the key for the moves.
    QVERIFY(!stored(StoreKeys::domainMoves));
}

void TstPanelDomains::failedHostsAreAskedAgain()
{
    // Three ways to fail: a connection dropped without an answer, one that stays silent until the
    // time-out, and an answer that is not JSON. Only the remaining host gets a usable one.
    m_panel->onApi(kDomain, [](const FakeRequest &r) {
        const QString host = r.queryValue(QStringLiteral("host"));
        if (host == QLatin1String("down.com"))
            return FakeResponse::dropped();
        if (host == QLatin1String("slow.com"))
            return FakeResponse::stalled();
        if (host == QLatin1String("garbled.com"))
            return FakeResponse::text("<html>", "text/html");
        return FakeResponse::json(R"({"code":"OK","servers":["http://ok1"]})");
    });
    const QList<Playlist> lists{m3uLink(QStringLiteral("d"), QStringLiteral("http://down.com/l.m3u")),
                                m3uLink(QStringLiteral("s"), QStringLiteral("http://slow.com/l.m3u")),
                                m3uLink(QStringLiteral("g"), QStringLiteral("http://garbled.com/l.m3u")),
                                m3uLink(QStringLiteral("o"), QStringLiteral("http://ok.com/l.m3u"))};
    await(service().syncDomains(lists));
    QCOMPARE(service().poolCodeOf(QStringLiteral("o")), QStringLiteral("OK"));
    QCOMPARE(service().poolCodeOf(QStringLiteral("d")), std::nullopt);

    const auto countFor = [this](const QString &host) { return static_cast<int>(askedHosts().count(host)); };
    const int downBefore = countFor(QStringLiteral("down.com"));
    await(service().syncDomains(lists));
    // Only a rise is asked for, so the test does not depend on how many requests one sync makes to
    // a host that drops the connection.
    QVERIFY(countFor(QStringLiteral("down.com")) > downBefore);
    // One request per sync makes two for a failed host, while ok.com, once answered, stays at one.
    QCOMPARE(countFor(QStringLiteral("slow.com")), 2);
    QCOMPARE(countFor(QStringLiteral("garbled.com")), 2);
    QCOMPARE(countFor(QStringLiteral("ok.com")), 1);
}

void TstPanelDomains::movesFollowEachOther()
{
    QString movedFrom;
    QString movedTo;
    // The strings are captured by reference, so changing them between syncs changes the next
    // answer. They have to outlive the last request.
    m_panel->onApi(kDomain, [&](const FakeRequest &) {
        return FakeResponse::json(
            QStringLiteral(R"({"code":"P","moved_from":"%1","domain":"%2"})").arg(movedFrom, movedTo).toUtf8());
    });
    set(StoreKeys::domainMoves, QStringLiteral(R"({"z.com":"a.com"})"));

    movedFrom = QStringLiteral("a.com");
    movedTo = QStringLiteral("b.com");
    // Each sync in this test uses a different host, because one that has answered is not asked
    // again by the same service.
    await(service().syncDomains({m3uLink(QStringLiteral("1"), QStringLiteral("http://a.com/l"))}));
    // The older entry is rewritten too: z.com led to a.com, which now leads to b.com, so z.com
    // points there directly and a single lookup is enough.
    QCOMPARE(stored(StoreKeys::domainMoves), QStringLiteral(R"({"z.com":"b.com","a.com":"b.com"})"));

    // Moving back cancels the entry that would send a.com away again.
    movedFrom = QStringLiteral("b.com");
    movedTo = QStringLiteral("a.com");
    await(service().syncDomains({m3uLink(QStringLiteral("2"), QStringLiteral("http://b.com/l"))}));
    // z.com follows back to a.com and the entry for a.com is gone. Had it stayed, a.com and b.com
    // would point at each other.
    QCOMPARE(stored(StoreKeys::domainMoves), QStringLiteral(R"({"z.com":"a.com","b.com":"a.com"})"));
    // An entry also covers subdomains: "cdn." is kept in front of the new domain, and port and
    // path are untouched.
    QCOMPARE(service().moveUrl(QStringLiteral("http://cdn.z.com:8080/live/1.ts")),
             QStringLiteral("http://cdn.a.com:8080/live/1.ts"));

    // A move onto itself changes nothing.
    movedFrom = movedTo = QStringLiteral("c.com");
    await(service().syncDomains({m3uLink(QStringLiteral("3"), QStringLiteral("http://c.com/l"))}));
    QCOMPARE(stored(StoreKeys::domainMoves), QStringLiteral(R"({"z.com":"a.com","b.com":"a.com"})"));
    // The pool is bound with every answer, even the last one, whose move was ignored.
    QCOMPARE(stored(StoreKeys::playlistPools), QStringLiteral(R"({"1":"P","2":"P","3":"P"})"));
}

QTEST_GUILESS_MAIN(TstPanelDomains)
#include "tst_panel_domains.moc"
