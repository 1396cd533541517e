// The Xtream client on a provider pool through the real panel client: a failing server is
// left for the one the panel's failover picks, and the request is tried there once.
#include "services/net_fetch.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "services/xtream_service.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "support/quick_timings.h"
#include "support/temp_store.h"

#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QtTest>

#include <memory>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeGate;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::FakeXtream;
using test_support::TempStore;
using test_support::TestTls;
using test_support::XtreamLogin;

namespace {

// The playlist's name and host, and the suffix of the store keys that bindPool() writes, so all of
// these must keep the same value.
const QString kCode = QStringLiteral("ABC");
const QString kId = QStringLiteral("1700000000000");
const QString kUser = QStringLiteral("ali");
// The reserved characters and the blank would change the meaning of a query string if they
// travelled unencoded.
const QString kPassword = QStringLiteral("s3cr3t+&= x");
const QString kVodInfo = QStringLiteral("get_vod_info");

// The host field holds the pool code instead of an address; the origins to call come from the pool
// lookups, which find the playlist by the id used in bindPool().
Playlist pooledPlaylist()
{
    Playlist p;
    p.id = kId;
    p.name = kCode;
    p.type = PlaylistType::xtream;
    p.xtreamHost = kCode;
    p.xtreamUsername = kUser;
    p.xtreamPassword = kPassword;
    return p;
}

// The panel client as the Xtream client sees it, counting the failovers asked for.
class CountingPools : public XtreamPools
{
public:
    // Keeps a reference only, so the panel client must live longer than the wrapper.
    explicit CountingPools(PanelService &panel)
        : m_panel(panel)
    {}

    [[nodiscard]] std::optional<QString> poolCodeOf(const QString &playlistId) const override
    {
        return m_panel.poolCodeOf(playlistId);
    }
    [[nodiscard]] std::optional<QString> serverFor(const QString &playlistId) const override
    {
        return m_panel.serverFor(playlistId);
    }
    void useCredentials(const QString &playlistId, const QString &username, const QString &password) override
    {
        m_panel.useCredentials(playlistId, username, password);
    }
    // A plain function that returns the panel client's task, not a coroutine itself. The count
    // therefore rises with the call, whether or not the failover then finds another server.
    QCoro::Task<std::optional<QString>> failover(QString playlistId) override
    {
        ++failovers;
        return m_panel.failover(std::move(playlistId));
    }

    int failovers = 0;

private:
    PanelService &m_panel;
};

// A server that fails every request with 503, account checks included.
void serveUnavailable(FakeXtream &x)
{
    // The empty action is the account check, which is sent without an action parameter. Failing it
    // as well leaves no request type used here that could make this server look healthy.
    x.onAction(QString(), FakeResponse::withStatus(503));
    x.onAction(kVodInfo, FakeResponse::withStatus(503));
}

} // namespace

class TstXtreamPool : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { test_support::useQuickPatientTimings(); }
    void init();
    void cleanup();

    void failingServerIsLeftForTheFailoverChoice();
    void withoutAnotherServerTheFailureStays();
    void thePanelClientIsThePoolsOfTheXtreamClient();
    void aRequestOutlivingThePanelClientKeepsItsFailure();

private:
    // Puts a pool in the store as the panel client reads it: origins joined by line breaks under
    // one key, the active origin under the other. Both writes are awaited before the binding, so
    // the entries exist when the playlist is bound.
    void bindPool(const QStringList &servers, const QString &active)
    {
        await(m_store->db().setString(StoreKeys::poolPrefix + kCode, servers.join(QLatin1Char('\n'))));
        await(m_store->db().setString(StoreKeys::activePrefix + kCode, active));
        await(m_panel->bindPlaylist(kId, kCode));
    }

    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_fakePanel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_panel;
};

void TstXtreamPool::init()
{
    // The store and the fake panel come first because the options take the database's address and
    // the panel's base address.
    m_store = std::make_unique<TempStore>();
    m_fakePanel = std::make_unique<FakePanel>();
    m_panel = std::make_unique<PanelService>(
        PanelService::Options{m_fakePanel->baseUrl(), &m_store->db(), &m_nam, TestTls::clientConfiguration(), 1.0});
}

void TstXtreamPool::cleanup()
{
    // Reverse of init(): the panel client holds a pointer to the store's database and must go
    // before the store does. The test that has already reset it is unaffected, since resetting an
    // empty pointer does nothing.
    m_panel.reset();
    m_fakePanel.reset();
    m_store.reset();
}

void TstXtreamPool::failingServerIsLeftForTheFailoverChoice()
{
    FakeXtream a;
    serveUnavailable(a);
    FakeXtream b; // knows the account
    b.onAction(QString(), XtreamLogin{kUser, kPassword});
    b.onAction(kVodInfo, FakeResponse::json(R"({"info":{"plot":"Film"},"movie_data":{"stream_id":5}})"));
    bindPool({a.origin(), b.origin()}, a.origin());

    // Declared before the service, which gets its address, so that it is destroyed after the
    // service.
    CountingPools pools(*m_panel);
    XtreamService service(pooledPlaylist(), &pools, &m_nam);
    const QJsonObject info = await(service.getVodInfo(5));

    QCOMPARE(info.value(QLatin1String("info")).toObject().value(QLatin1String("plot")).toString(),
             QStringLiteral("Film"));
    // The three counts together fix the sequence: A is asked once and not retried, one failover
    // follows, and B is asked once.
    QCOMPARE(a.actionCount(kVodInfo), 1);
    QCOMPARE(pools.failovers, 1);
    QCOMPARE(b.actionCount(kVodInfo), 1);
    QCOMPARE(b.actionRequests(kVodInfo).first().queryValue(QStringLiteral("username")), kUser);
    // The pool now uses B for this playlist.
    QCOMPARE(m_panel->serverFor(kId), b.origin());
}

void TstXtreamPool::withoutAnotherServerTheFailureStays()
{
    FakeXtream a;
    serveUnavailable(a);
    bindPool({a.origin()}, a.origin());

    CountingPools pools(*m_panel);
    XtreamService service(pooledPlaylist(), &pools, &m_nam);
    // Stays empty when nothing is thrown, so a call that wrongly succeeds fails the comparison
    // below.
    QString error;
    try {
        await(service.getVodInfo(5));
    } catch (const UserError &e) {
        error = e.message();
    }

    QCOMPARE(error, QStringLiteral("HTTP 503"));
    QCOMPARE(a.actionCount(kVodInfo), 1);
    // The failover is still asked for once. With A alone in the pool it yields no other server, so
    // the 503 comes back to the caller and A stays the active one.
    QCOMPARE(pools.failovers, 1);
    QCOMPARE(m_panel->serverFor(kId), a.origin());
}

void TstXtreamPool::thePanelClientIsThePoolsOfTheXtreamClient()
{
    // Handed in directly, the panel client fails over on its own, without a wrapper.
    FakeXtream a;
    serveUnavailable(a);
    FakeXtream b;
    b.onAction(QString(), XtreamLogin{kUser, kPassword});
    b.onAction(kVodInfo, FakeResponse::json(R"({"info":{"plot":"B"}})"));
    bindPool({a.origin(), b.origin()}, a.origin());

    // Same pool as in the counting test, but with no wrapper between the two clients, so only the
    // request counts of A and B can show the change of server.
    XtreamService service(pooledPlaylist(), m_panel.get(), &m_nam);
    const QJsonObject info = await(service.getVodInfo(5));

    QCOMPARE(info.value(QLatin1String("info")).toObject().value(QLatin1String("plot")).toString(), QStringLiteral("B"));
    QCOMPARE(a.actionCount(kVodInfo), 1);
    QCOMPARE(b.actionCount(kVodInfo), 1);
}

void TstXtreamPool::aRequestOutlivingThePanelClientKeepsItsFailure()
{
    // The panel client goes away (a screen closed, the app quitting) while a request of a
    // pool-bound playlist waits for its server: the failure that comes back is the request's own,
    // and nothing asks the panel client for a failover any more.
    FakeXtream a;
    auto gate = std::make_shared<FakeGate>();
    a.onAction(QString(), FakeResponse::withStatus(503));
    // Only the movie request is held by the gate; it is the one in flight when the panel client
    // goes.
    a.onAction(kVodInfo, FakeResponse::withStatus(503).until(gate));
    bindPool({a.origin()}, a.origin());

    XtreamService service(pooledPlaylist(), m_panel.get(), &m_nam);
    QString error;
    bool done = false;
    // The lambda captures nothing on purpose: the closure is a temporary that is gone while the
    // coroutine is still suspended. References passed as parameters live in the coroutine frame,
    // and the locals they name outlast it.
    auto request = [](XtreamService &s, QString &error, bool &done) -> QCoro::Task<void> {
        try {
            [[maybe_unused]] const QJsonObject info = co_await s.getVodInfo(5);
        } catch (const UserError &e) {
            error = e.message();
        }
        // Reached after success and after a UserError alike, so the wait below ends in both cases.
        done = true;
    }(service, error, done);
    // Waits until the server has the request. Resetting the panel client earlier could catch the
    // service before it had sent anything.
    QTRY_COMPARE(a.actionCount(kVodInfo), 1);
    m_panel.reset();
    gate->open();
    QTRY_VERIFY(done);
    QCOMPARE(error, QStringLiteral("HTTP 503"));
    QCOMPARE(a.actionCount(kVodInfo), 1);
}

QTEST_GUILESS_MAIN(TstXtreamPool)
#include "tst_xtream_pool.moc"
