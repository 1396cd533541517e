// Provider pools against a fake panel and fake Xtream servers on 127.0.0.1: resolving codes,
// saving pools, probing servers and failing over.
#include "models/panel_models.h"
#include "services/panel_service.h"
#include "services/store_keys.h"
#include "support/await.h"
#include "support/fake_panel.h"
#include "support/fake_xtream.h"
#include "support/pending.h"
#include "support/slowdown.h"
#include "support/temp_store.h"

#include <QNetworkAccessManager>
#include <QtTest>

using namespace std::chrono_literals;
using test_support::await;
using test_support::FakeGate;
using test_support::FakeHttpServer;
using test_support::FakePanel;
using test_support::FakeResponse;
using test_support::kXtreamApiPath;
using test_support::Pending;
using test_support::Scheme;
using test_support::TempStore;
using test_support::TestClock;
using test_support::TestTls;
using test_support::XtreamLogin;

namespace {

const QString kCode = QStringLiteral("ABC");
const QString kResolve = QStringLiteral("resolve.php");
const QString kUser = QStringLiteral("user");
// Characters a query must carry intact.
const QString kPass = QStringLiteral("p+ss&w=rd");

// The tests compare the whole message, so a change of wording in the service has to be repeated
// here.
QString notFoundText(const QString &code)
{
    return QStringLiteral("\"") + code +
           QStringLiteral("\" kodu bulunamadı. Kodu kontrol et veya sunucu adresini tam yaz (http://…)");
}

// The servers a probe reached, each as it was addressed (scheme and origin).
QStringList probedOrigins(const FakeHttpServer &server)
{
    // One fake server answers over both schemes, so the origin is rebuilt from whether each
    // request came over TLS. Repeated probes stay as repeated entries, which lets callers check
    // the count as well.
    QStringList out;
    for (const auto &r : server.requestsTo(kXtreamApiPath))
        out.append(server.origin(r.secure ? Scheme::Https : Scheme::Http));
    return out;
}

} // namespace

// Each test prepares the store's pool, known and active keys, scripts the fake servers, calls the
// service and then compares both the result and what was stored. The resolve tests talk to the
// fake panel, while the selection and failover tests put the pool straight into the store and
// probe fake Xtream servers. Where overlap matters, a gate holds the answers back until the test
// has seen the requests arrive.
class TstPanelPools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void resolveAnswers_data();
    void resolveAnswers();
    void resolveWithoutNetwork_data();
    void resolveWithoutNetwork();
    void savePoolKeepsActiveServer_data();
    void savePoolKeepsActiveServer();

    void selectionProbesAllAndPrefersCandidateOrder();
    void selectionWithoutWinnerKeepsActive();
    void failoverSharesOneSelectionForTenSeconds();
    void failoverWithoutCredentialsDoesNotProbe();
    void failoverActiveFollowsTheActivePlaylist();

private:
    PanelService &service() { return *m_service; }
    DatabaseService &db() { return m_store->db(); }
    // Waits for the write to finish, so a service call made right after it finds the value.
    void set(const QString &key, const QString &value) { await(db().setString(key, value)); }
    // Reads the database rather than asking the service, so it shows what was really persisted. An
    // absent key gives nullopt, which is different from an empty text.
    std::optional<QString> stored(const QString &key) const { return m_store->db().getString(key); }
    // Tests call this again to swap in another panel address or shorter time-outs; the store and
    // what it holds stay. timeScale multiplies the service's limits, so 1/40 turns 8 s into 200
    // ms.
    void makeService(const QString &panelUrl, double timeScale = 1.0)
    {
        m_service = std::make_unique<PanelService>(
            PanelService::Options{panelUrl, &db(), &m_nam, TestTls::clientConfiguration(), timeScale});
    }

    // The service points to the database and to m_nam, so it stays last and is destroyed first.
    std::unique_ptr<TempStore> m_store;
    std::unique_ptr<FakePanel> m_panel;
    QNetworkAccessManager m_nam;
    std::unique_ptr<PanelService> m_service;
};

// Runs before every data row too, so each row starts with an empty store and a panel that has seen
// no requests.
void TstPanelPools::init()
{
    m_store = std::make_unique<TempStore>();
    m_panel = std::make_unique<FakePanel>();
    makeService(m_panel->baseUrl());
}

// The service is released before the panel and the database it was given.
void TstPanelPools::cleanup()
{
    m_service.reset();
    m_panel.reset();
    m_store.reset();
}

// Exactly one of the two expectations is filled in per row: a server list for success or an error
// text for failure.
void TstPanelPools::resolveAnswers_data()
{
    QTest::addColumn<FakeResponse>("answer");
    QTest::addColumn<QStringList>("servers"); // empty: fails with `error`
    QTest::addColumn<QString>("error");
    QTest::newRow("200, messy entries") << FakeResponse::json(R"({"servers":["", "  http://x:80//  ", null, "   "]})")
                                        << QStringList{QStringLiteral("http://x:80")} << QString();
    QTest::newRow("200, several in order")
        << FakeResponse::json(R"({"servers":["https://b/","http://a:8080"]})")
        << QStringList{QStringLiteral("https://b"), QStringLiteral("http://a:8080")} << QString();
    // An empty list, a missing list, 400 and 404 all mean that the code is unknown and share one
    // message. The 5xx rows must instead report their status, since they say nothing about the
    // code.
    QTest::newRow("200, empty list") << FakeResponse::json(R"({"servers":[]})") << QStringList() << notFoundText(kCode);
    QTest::newRow("200, no list") << FakeResponse::json(R"({"code":"ABC"})") << QStringList() << notFoundText(kCode);
    QTest::newRow("400") << FakeResponse::json(R"({"error":"bad"})", 400) << QStringList() << notFoundText(kCode);
    QTest::newRow("404") << FakeResponse::withStatus(404) << QStringList() << notFoundText(kCode);
    QTest::newRow("500") << FakeResponse::withStatus(500) << QStringList()
                         << QStringLiteral("Kod doğrulanamadı (HTTP 500)");
    QTest::newRow("503") << FakeResponse::withStatus(503) << QStringList()
                         << QStringLiteral("Kod doğrulanamadı (HTTP 503)");
}

// Covers success and failure in one body. If an error row resolves, QVERIFY2 fails; if a success
// row throws, its message is compared with an empty text and fails there.
void TstPanelPools::resolveAnswers()
{
    QFETCH(FakeResponse, answer);
    QFETCH(QStringList, servers);
    QFETCH(QString, error);
    m_panel->onApi(kResolve, answer);
    try {
        const QStringList got = await(service().resolvePool(kCode));
        QVERIFY2(error.isEmpty(), "resolvePool should have failed");
        QCOMPARE(got, servers);
        QCOMPARE(service().poolServers(kCode), servers);
        // Lists are stored as one text with a line break between servers. Nothing was known
        // before, so the known list equals the pool.
        QCOMPARE(stored(StoreKeys::poolPrefix + kCode), servers.join(QLatin1Char('\n')));
        QCOMPARE(stored(StoreKeys::knownPrefix + kCode), servers.join(QLatin1Char('\n')));
    } catch (const UserError &e) {
        QCOMPARE(e.message(), error);
        // A rejected code must leave no pool behind, or a later call could fall back on it.
        QVERIFY(!stored(StoreKeys::poolPrefix + kCode));
    }
    // Checked for failing rows as well: even a 500 leads to one request, without a retry.
    const auto requests = m_panel->apiRequests(kResolve);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().queryValue(QStringLiteral("code")), kCode);
}

// Three kinds of failure, each with and without a stored pool, give six rows.
void TstPanelPools::resolveWithoutNetwork_data()
{
    QTest::addColumn<QString>("failure");
    QTest::addColumn<bool>("storedPool");
    for (const char *failure : {"refused", "stalled", "dropped"}) {
        QTest::addRow("%s, stored pool", failure) << QString::fromLatin1(failure) << true;
        QTest::addRow("%s, no pool", failure) << QString::fromLatin1(failure) << false;
    }
}

// When the panel cannot be reached, a pool stored earlier is returned in its place; without one
// the call throws a UserError. This differs from an HTTP error status, which resolveAnswers
// covers.
void TstPanelPools::resolveWithoutNetwork()
{
    QFETCH(QString, failure);
    QFETCH(bool, storedPool);
    if (failure == QLatin1String("refused")) {
        makeService(test_support::closedOrigin(Scheme::Https));
    } else {
        // 8 s scaled down to 200 ms: a stalled panel is a time-out, not a wait.
        makeService(m_panel->baseUrl(), test_support::kSlowdown / 40.0);
        m_panel->onApi(kResolve,
                       failure == QLatin1String("stalled") ? FakeResponse::stalled() : FakeResponse::dropped());
    }
    const QString pool = QStringLiteral("http://s1\nhttp://s2");
    if (storedPool)
        set(StoreKeys::poolPrefix + kCode, pool);

    try {
        const QStringList got = await(service().resolvePool(kCode));
        QVERIFY2(storedPool, "resolvePool should have failed");
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        QCOMPARE(got, (QStringList{QStringLiteral("http://s1"), QStringLiteral("http://s2")}));
    } catch (const UserError &e) {
        QVERIFY(!storedPool);
        QCOMPARE(e.message(), QStringLiteral("Kod doğrulama sunucusuna ulaşılamadı. İnternet bağlantını kontrol et."));
    }
    // Nothing is written on a failed exchange.
    QCOMPARE(stored(StoreKeys::poolPrefix + kCode), storedPool ? std::optional<QString>(pool) : std::nullopt);
    // Even when the stored pool is returned it does not count as a fresh answer, so its servers
    // are not added to the known list.
    QVERIFY(!stored(StoreKeys::knownPrefix + kCode));
}

void TstPanelPools::savePoolKeepsActiveServer_data()
{
    QTest::addColumn<std::optional<QString>>("active");
    QTest::addColumn<QString>("known");
    QTest::addColumn<std::optional<QString>>("activeAfter");
    QTest::addColumn<QString>("knownAfter");
    using S = std::optional<QString>;
    const QString newList = QStringLiteral("http://a\nhttp://b");
    QTest::newRow("active gone: first server")
        << S(QStringLiteral("http://old")) << QStringLiteral("http://old") << S(QStringLiteral("http://a"))
        << QStringLiteral("http://old\nhttp://a\nhttp://b");
    QTest::newRow("active still listed") << S(QStringLiteral("http://b")) << QStringLiteral("http://b\nhttp://z")
                                         << S(QStringLiteral("http://b"))
                                         << QStringLiteral("http://b\nhttp://z\nhttp://a");
    QTest::newRow("scheme twin listed") << S(QStringLiteral("https://a")) << QString() << S(QStringLiteral("https://a"))
                                        << newList;
    // With an upper-case scheme the active address matches neither entry, so it is replaced by the
    // first server.
    QTest::newRow("twin test is case-sensitive")
        << S(QStringLiteral("HTTPS://a")) << QString() << S(QStringLiteral("http://a")) << newList;
    // Resolving a code only repairs an existing choice and never makes the first one.
    QTest::newRow("no active: none written") << S() << QString() << S() << newList;
}

void TstPanelPools::savePoolKeepsActiveServer()
{
    QFETCH(std::optional<QString>, active);
    QFETCH(QString, known);
    QFETCH(std::optional<QString>, activeAfter);
    QFETCH(QString, knownAfter);
    // An absent active server leaves its key unset, which is the state the last row is about. An
    // empty known list is likewise not written at all.
    if (active)
        set(StoreKeys::activePrefix + kCode, *active);
    if (!known.isEmpty())
        set(StoreKeys::knownPrefix + kCode, known);
    m_panel->onApi(kResolve, FakeResponse::json(R"({"servers":["http://a","http://b"]})"));
    await(service().resolvePool(kCode));
    QCOMPARE(stored(StoreKeys::activePrefix + kCode), activeAfter);
    QCOMPARE(stored(StoreKeys::knownPrefix + kCode), knownAfter);
    QCOMPARE(stored(StoreKeys::poolPrefix + kCode), QStringLiteral("http://a\nhttp://b"));
}

void TstPanelPools::selectionProbesAllAndPrefersCandidateOrder()
{
    // Pool: https://a, http://b. Only http://a and https://b know the account; all probes are
    // held until every one has arrived (so they must run at once), then https://b, the later
    // candidate, answers first.
    FakeHttpServer a;
    FakeHttpServer b;
    auto gate = std::make_shared<FakeGate>();
    a.on(kXtreamApiPath, [gate](const test_support::FakeRequest &r) {
        return XtreamLogin{kUser, kPass, XtreamLogin::Over::PlainOnly, gate}(r).after(r.secure ? 0ms : 150ms);
    });
    b.on(kXtreamApiPath, XtreamLogin{kUser, kPass, XtreamLogin::Over::TlsOnly, gate});
    const QString httpsA = a.origin(Scheme::Https);
    const QString httpA = a.origin(Scheme::Http);
    const QString httpB = b.origin(Scheme::Http);
    const QString httpsB = b.origin(Scheme::Https);
    set(StoreKeys::poolPrefix + kCode, httpsA + QLatin1Char('\n') + httpB);
    set(StoreKeys::activePrefix + kCode, QStringLiteral("http://previous"));

    // Started without waiting: the gate opens further down, so an await here could not finish.
    Pending<std::optional<QString>> selection(service().selectServer(kCode, kUser, kPass));
    // Two pool entries give four probes because each is also tried with the other scheme. Probing
    // one after another would stop at a single request, held by the gate.
    QTRY_COMPARE(a.requestCount() + b.requestCount(), 4);
    QVERIFY(!selection.done());
    gate->open();
    QTRY_VERIFY(selection.done());

    QCOMPARE(selection.result(), httpA);
    QCOMPARE(stored(StoreKeys::activePrefix + kCode), httpA);
    QCOMPARE(probedOrigins(a).size(), 2);
    QVERIFY(probedOrigins(a).contains(httpsA) && probedOrigins(a).contains(httpA));
    QVERIFY(probedOrigins(b).contains(httpB) && probedOrigins(b).contains(httpsB));
    // The password holds a plus, an ampersand and an equals sign. Unescaped, "p+ss&w=rd" would be
    // cut at the ampersand and leave "p+ss" at best.
    for (const auto &r : a.requests() + b.requests()) {
        QCOMPARE(r.queryValue(QStringLiteral("username")), kUser);
        QCOMPARE(r.queryValue(QStringLiteral("password")), kPass);
    }

    // Excluding the winner hands the choice to the next working candidate.
    const auto next = await(service().selectServer(kCode, kUser, kPass, {httpA}));
    QCOMPARE(next, httpsB);
}

// Five servers fail in five ways: wrong account, a body that is not JSON, an error status, no
// answer in time and no connection. None may be chosen, and the stored active server must survive.
void TstPanelPools::selectionWithoutWinnerKeepsActive()
{
    FakeHttpServer wrongAccount;
    wrongAccount.on(kXtreamApiPath, XtreamLogin{QStringLiteral("someone"), QStringLiteral("else")});
    FakeHttpServer broken;
    broken.on(kXtreamApiPath, FakeResponse::text("<html>not json</html>"));
    FakeHttpServer failing;
    // The body alone would pass as a login, so this server is turned down because of its status
    // 500.
    failing.on(kXtreamApiPath, FakeResponse::json(R"({"user_info":{"auth":1}})", 500));
    FakeHttpServer hanging;
    hanging.on(kXtreamApiPath, FakeResponse::stalled());
    makeService(m_panel->baseUrl(), test_support::kSlowdown / 10.0); // a probe's 6 s become 600 ms
    set(StoreKeys::poolPrefix + kCode, QStringList{wrongAccount.origin(), broken.origin(), failing.origin(),
                                                   hanging.origin(), test_support::closedOrigin()}
                                           .join(QLatin1Char('\n')));
    set(StoreKeys::activePrefix + kCode, QStringLiteral("http://kept"));

    QCOMPARE(await(service().selectServer(kCode, kUser, kPass)), std::nullopt);
    QCOMPARE(stored(StoreKeys::activePrefix + kCode), QStringLiteral("http://kept"));
    QCOMPARE(hanging.requestCount(), 2); // the server and its scheme twin

    // Every candidate excluded: none, without probing.
    const int before = wrongAccount.requestCount();
    // Both schemes have to be listed, since the twin of a pool entry is a candidate too and would
    // otherwise still be probed.
    const QSet<QString> all{wrongAccount.origin(), wrongAccount.origin(Scheme::Https)};
    set(StoreKeys::poolPrefix + kCode, wrongAccount.origin());
    QCOMPARE(await(service().selectServer(kCode, kUser, kPass, all)), std::nullopt);
    QCOMPARE(wrongAccount.requestCount(), before);
}

// Failover looks for a server other than the current one and remembers the outcome for ten seconds
// after it finished. The test follows one playlist from https to http and back again.
void TstPanelPools::failoverSharesOneSelectionForTenSeconds()
{
    // The service's time is moved by hand, so the ten seconds pass without waiting.
    TestClock clock(1'700'000'000'000);
    FakeHttpServer a; // knows the account over both schemes
    auto gate = std::make_shared<FakeGate>();
    a.on(kXtreamApiPath, XtreamLogin{kUser, kPass, XtreamLogin::Over::Both, gate});
    const QString id = QStringLiteral("p1");
    set(StoreKeys::poolPrefix + kCode, a.origin(Scheme::Https));
    set(StoreKeys::activePrefix + kCode, a.origin(Scheme::Https));
    // Failover needs both steps: the binding leads from the playlist to the pool's code, and the
    // credentials are what the probes log in with.
    await(service().bindPlaylist(id, kCode));
    service().useCredentials(id, kUser, kPass);

    // Two callers at once share one selection. The current server (https) is excluded, its
    // twin is not.
    Pending<std::optional<QString>> first(service().failover(id));
    Pending<std::optional<QString>> second(service().failover(id));
    // The pool has one server with two schemes and the current one is left out, so one probe is
    // all a shared selection may send. The gate keeps it unfinished while both callers wait.
    QTRY_COMPARE(a.requestCount(), 1);
    gate->open();
    QTRY_VERIFY(first.done() && second.done());
    QCOMPARE(first.result(), a.origin(Scheme::Http));
    QCOMPARE(second.result(), a.origin(Scheme::Http));
    QCOMPARE(a.requestCount(), 1);
    QVERIFY(!a.requests().first().secure);
    // The result is not only returned: the playlist's server has changed to it, which is why the
    // next selection excludes http.
    QCOMPARE(service().serverFor(id), a.origin(Scheme::Http));

    // 5 s after it finished: the same result, no probe.
    clock.advance(5'000);
    // The server would accept another probe, so the unchanged request count shows that the
    // remembered result was used.
    QCOMPARE(await(service().failover(id)), a.origin(Scheme::Http));
    QCOMPARE(a.requestCount(), 1);

    // 11 s after: a new selection, which now excludes http and picks https.
    clock.advance(6'000);
    // The two steps add up to 5 + 6 = 11 s, past the ten seconds. http is now the current server,
    // so the choice swings back to https.
    QCOMPARE(await(service().failover(id)), a.origin(Scheme::Https));
    QCOMPARE(a.requestCount(), 2);
    QVERIFY(a.requests().last().secure);
}

// The fake server would accept this account, so a request count of 0 shows that failover stopped
// before probing and not that a login failed.
void TstPanelPools::failoverWithoutCredentialsDoesNotProbe()
{
    TestClock clock(1'000'000);
    FakeHttpServer a;
    a.on(kXtreamApiPath, XtreamLogin{kUser, kPass});
    const QString id = QStringLiteral("p1");
    set(StoreKeys::poolPrefix + kCode, a.origin());
    await(service().bindPlaylist(id, kCode));

    // The playlist is bound but has no credentials yet, so there is nothing to log in with.
    QCOMPARE(await(service().failover(id)), std::nullopt);
    // Credentials of another playlist do not count.
    service().useCredentials(QStringLiteral("p2"), kUser, kPass);
    QCOMPARE(await(service().failover(QStringLiteral("p2"))), std::nullopt); // not bound
    QCOMPARE(a.requestCount(), 0);

    // Unbinding forgets the credentials as well.
    service().useCredentials(id, kUser, kPass);
    // Binding the same playlist to the same code again must not bring back the credentials given
    // before the unbinding.
    await(service().unbindPlaylist(id));
    await(service().bindPlaylist(id, kCode));
    // Moves past the time a failover result is kept, so the none expected below cannot simply be
    // the remembered outcome of the first call.
    clock.advance(PanelService::kFailoverKeepMs);
    QCOMPARE(await(service().failover(id)), std::nullopt);
    QCOMPARE(a.requestCount(), 0);
}

// failoverActive takes no playlist and looks up the active one in the database at each call. While
// none is set it gives none and sends no probe, although a bound playlist with credentials exists.
void TstPanelPools::failoverActiveFollowsTheActivePlaylist()
{
    FakeHttpServer a;
    a.on(kXtreamApiPath, XtreamLogin{kUser, kPass});
    const QString id = QStringLiteral("p1");
    set(StoreKeys::poolPrefix + kCode, a.origin(Scheme::Https));
    await(service().bindPlaylist(id, kCode));
    service().useCredentials(id, kUser, kPass);

    QCOMPARE(await(service().failoverActive()), std::nullopt);
    QCOMPARE(a.requestCount(), 0);
    await(db().setActivePlaylistId(id));
    // The same service picks up the new active playlist without being rebuilt, and the pool's
    // https entry leads to its http twin.
    QCOMPARE(await(service().failoverActive()), a.origin(Scheme::Http));
}

// These tests need an event loop for the network but no GUI, so a core application is enough. The
// .moc include that follows is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TstPanelPools)
#include "tst_panel_pools.moc"
