// The fake server is what every network test stands on, so its own promises are checked here.
#include "services/http_exchange.h"
#include "support/await.h"
#include "support/fake_http_server.h"
#include "support/pending.h"

#include <QNetworkAccessManager>
#include <QTcpSocket>
#include <QtTest>

using namespace std::chrono_literals;
using test_support::FakeGate;
using test_support::FakeHttpServer;
using test_support::FakeRequest;
using test_support::FakeResponse;
using test_support::Scheme;
using test_support::TestTls;

namespace {

// An empty result means that no complete HTTP answer came within the timeout. An error status is
// still an answer: 503 and 404 come back with their status set. The TLS configuration goes on each
// request, plain ones too, so the same call serves both schemes.
std::optional<HttpAnswer> fetch(QNetworkAccessManager &nam, const QUrl &url, std::chrono::milliseconds timeout = 5s,
                                QByteArray verb = "GET", QByteArray body = {})
{
    QNetworkRequest request(url);
    request.setSslConfiguration(TestTls::clientConfiguration());
    return test_support::await(httpExchange(&nam, request, verb, body, timeout));
}

} // namespace

class TstFakeHttpServer : public QObject
{
    Q_OBJECT

private slots:
    void schemesShareOnePort_data();
    void schemesShareOnePort();
    void recordsRequests();
    void listensOnTheAddressGivenAndNamesThePeer();
    void answersStatusAndUnroutedPaths();
    void stalledAndDroppedAnswersAreNoAnswer_data();
    void stalledAndDroppedAnswersAreNoAnswer();
    void trickledBodyArrivesWhole();
    void gateHoldsAnswersBack();

private:
    QNetworkAccessManager m_nam;
};

// The accept mode travels as an int and is cast back in the test. A server held to one scheme must
// leave the other without an answer, while Both has to serve each of them on the same port.
void TstFakeHttpServer::schemesShareOnePort_data()
{
    QTest::addColumn<int>("accept");
    QTest::addColumn<bool>("https");
    QTest::addColumn<bool>("answered");
    using A = FakeHttpServer::Accept;
    QTest::newRow("both/http") << int(A::Both) << false << true;
    QTest::newRow("both/https") << int(A::Both) << true << true;
    QTest::newRow("plain-only/https") << int(A::PlainOnly) << true << false;
    QTest::newRow("tls-only/http") << int(A::TlsOnly) << false << false;
    QTest::newRow("tls-only/https") << int(A::TlsOnly) << true << true;
}

void TstFakeHttpServer::schemesShareOnePort()
{
    QFETCH(int, accept);
    QFETCH(bool, https);
    QFETCH(bool, answered);
    FakeHttpServer server;
    server.setAccept(static_cast<FakeHttpServer::Accept>(accept));
    // The body tells which scheme the server saw, so a TLS request that was served as plain would
    // show up in the last check.
    server.on(QStringLiteral("/who"),
              [](const FakeRequest &r) { return FakeResponse::text(r.secure ? "tls" : "plain"); });
    const auto answer = fetch(m_nam, server.url(QStringLiteral("/who"), https ? Scheme::Https : Scheme::Http));
    QCOMPARE(answer.has_value(), answered);
    // A connection of the wrong scheme is counted as refused and never becomes a recorded request.
    // The refusals are only checked for being above zero, so a client that connects more than once
    // does not upset the test.
    QCOMPARE(server.requestCount(), answered ? 1 : 0);
    QCOMPARE(server.refusedConnections() > 0, !answered);
    if (answered)
        QCOMPARE(answer->body, https ? QByteArray("tls") : QByteArray("plain"));
}

void TstFakeHttpServer::recordsRequests()
{
    FakeHttpServer server;
    server.on(QStringLiteral("/api/x.php"), FakeResponse::json("{}"));
    QUrl url = server.url(QStringLiteral("/api/x.php"));
    // StrictMode takes the percent codes as they are written. The server then has to decode them:
    // 1%2B1 becomes 1+1, the plus in two+words becomes a blank, and %C3%BC becomes ü.
    url.setQuery(QStringLiteral("a=1%2B1&b=two+words&c=%C3%BC"), QUrl::StrictMode);
    const auto answer = fetch(m_nam, url, 5s, "POST", R"({"k":1})");
    QVERIFY(answer);
    QCOMPARE(server.requestCount(QStringLiteral("/api/x.php")), 1);
    QCOMPARE(server.requestCount(QStringLiteral("/other")), 0);
    // This refers to an entry of the server's own list, so everything is read from it before
    // clearRequests empties that list.
    const FakeRequest &r = server.requests().first();
    QCOMPARE(r.method, QByteArray("POST"));
    QCOMPARE(r.path, QStringLiteral("/api/x.php"));
    QCOMPARE(r.queryValue(QStringLiteral("a")), QStringLiteral("1+1"));
    QCOMPARE(r.queryValue(QStringLiteral("b")), QStringLiteral("two words"));
    QCOMPARE(r.queryValue(QStringLiteral("c")), QStringLiteral("ü"));
    QVERIFY(!r.hasQuery(QStringLiteral("d")));
    QCOMPARE(r.body, QByteArray(R"({"k":1})"));
    QCOMPARE(r.header("Host"), QByteArray("127.0.0.1:") + QByteArray::number(server.port()));
    QVERIFY(!r.secure);
    server.clearRequests();
    QCOMPARE(server.requestCount(), 0);
}

// The demo provider behind a test tunnel listens on another address of the machine and logs
// where each request came from.
void TstFakeHttpServer::listensOnTheAddressGivenAndNamesThePeer()
{
    FakeHttpServer server(nullptr, QHostAddress(QStringLiteral("127.0.0.2")), 0);
    server.on(QStringLiteral("/hello"), FakeResponse::text("hi"));
    QCOMPARE(server.origin(), QStringLiteral("http://127.0.0.2:%1").arg(server.port()));

    // The server answers from this thread's event loop: no blocking waits here.
    QTcpSocket client;
    QByteArray reply;
    connect(&client, &QTcpSocket::readyRead, &client, [&] { reply += client.readAll(); });
    // Binding before connecting fixes the address the connection comes from. Without it the system
    // would choose one, and the peer check below would have nothing definite to compare with.
    QVERIFY(client.bind(QHostAddress(QStringLiteral("127.0.0.3")), 0));
    client.connectToHost(QHostAddress(QStringLiteral("127.0.0.2")), server.port());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::ConnectedState, 5000);
    client.write("GET /hello HTTP/1.1\r\nHost: x\r\n\r\n");
    // Waits for the end of the body, as the reply may come in several reads; by then the status
    // line checked next has arrived too.
    QTRY_VERIFY_WITH_TIMEOUT(reply.endsWith("hi"), 5000);
    QVERIFY2(reply.startsWith("HTTP/1.1 200"), reply.constData());
    QCOMPARE(server.requestCount(QStringLiteral("/hello")), 1);
    QCOMPARE(server.requests().first().peer, QStringLiteral("127.0.0.3"));

    // Only that address: the same port on 127.0.0.1 has no listener of ours.
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, server.port());
    // A blocking wait will do here, because the refusal comes from the system and needs no turn of
    // this thread's event loop.
    QVERIFY(!other.waitForConnected(2000));
    QCOMPARE(other.error(), QAbstractSocket::ConnectionRefusedError);

    // A server that died listens again on its address.
    server.die();
    QVERIFY(server.resume());
    QCOMPARE(server.serverAddress(), QHostAddress(QStringLiteral("127.0.0.2")));
}

void TstFakeHttpServer::answersStatusAndUnroutedPaths()
{
    FakeHttpServer server;
    server.on(QStringLiteral("/e"), FakeResponse::withStatus(503, "busy").header("Retry-After", "1"));
    const auto busy = fetch(m_nam, server.url(QStringLiteral("/e")));
    QVERIFY(busy);
    QCOMPARE(busy->status, 503);
    QCOMPARE(busy->body, QByteArray("busy"));

    // With no fallback set, a path without a route gets 404. Once a fallback is there it answers
    // such paths, here by sending the path back.
    QCOMPARE(fetch(m_nam, server.url(QStringLiteral("/nowhere")))->status, 404);
    server.setFallback([](const FakeRequest &r) { return FakeResponse::text(r.path.toUtf8()); });
    QCOMPARE(fetch(m_nam, server.url(QStringLiteral("/any")))->body, QByteArray("/any"));
    // The fallback does not shadow a route.
    QCOMPARE(fetch(m_nam, server.url(QStringLiteral("/e")))->status, 503);
}

void TstFakeHttpServer::stalledAndDroppedAnswersAreNoAnswer_data()
{
    QTest::addColumn<FakeResponse>("response");
    QTest::newRow("stalled") << FakeResponse::stalled();
    QTest::newRow("dropped") << FakeResponse::dropped();
    // The answer starts but stops after 10 of its 64 bytes. A status line and part of a body must
    // not pass for an answer.
    QTest::newRow("body cut short") << [] {
        FakeResponse r = FakeResponse::text(QByteArray(64, 'x'));
        r.stallAfter = 10;
        return r;
    }();
}

void TstFakeHttpServer::stalledAndDroppedAnswersAreNoAnswer()
{
    QFETCH(FakeResponse, response);
    FakeHttpServer server;
    server.on(QStringLiteral("/s"), response);
    // The short timeout bounds the stalled rows, which would otherwise wait for the five seconds
    // fetch allows by default.
    QVERIFY(!fetch(m_nam, server.url(QStringLiteral("/s")), 300ms));
    // Qt's HTTP layer resends once on its own when a connection closes before any answer.
    QVERIFY(server.requestCount() >= 1);
}

void TstFakeHttpServer::trickledBodyArrivesWhole()
{
    FakeHttpServer server;
    QByteArray body;
    // Ten numbers of one digit and thirty of two, each with a comma, make 110 bytes. In pieces of
    // 7 that is 16 pieces, the last one of 5 bytes, so pieces do not line up with the numbers.
    for (int i = 0; i < 40; ++i)
        body += QByteArray::number(i) + ',';
    FakeResponse r = FakeResponse::text(body).trickle(7, 5ms);
    // Without a Content-Length the client cannot tell from the headers how much is to come. It has
    // to take in every piece until the server ends the answer.
    r.contentLength = false;
    server.on(QStringLiteral("/t"), r);
    const auto answer = fetch(m_nam, server.url(QStringLiteral("/t"), Scheme::Https));
    QVERIFY(answer);
    QCOMPARE(answer->body, body);
}

void TstFakeHttpServer::gateHoldsAnswersBack()
{
    FakeHttpServer server;
    auto gate = std::make_shared<FakeGate>();
    server.on(QStringLiteral("/g"), FakeResponse::text("late").until(gate));
    // The call is started without waiting for it, since fetch would block in await until the gate
    // opened, and the gate is opened further down in this same function.
    test_support::Pending<std::optional<HttpAnswer>> call(
        httpExchange(&m_nam, QNetworkRequest(server.url(QStringLiteral("/g"))), "GET", {}, 5s));
    // The request is recorded on arrival, before its answer may go out. That makes the count a
    // sure sign that the server is now holding the answer back.
    QTRY_COMPARE(server.requestCount(), 1);
    // Gives an answer that slipped past the gate time to arrive; checked at once, done() could be
    // false merely because nothing had been processed yet.
    QTest::qWait(50);
    QVERIFY(!call.done());
    gate->open();
    QTRY_VERIFY(call.done());
    QVERIFY(call.result());
    QCOMPARE(call.result()->body, QByteArray("late"));
}

QTEST_GUILESS_MAIN(TstFakeHttpServer)
#include "tst_fake_http_server.moc"
