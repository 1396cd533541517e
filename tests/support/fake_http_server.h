#pragma once

// A scriptable HTTP/1.1 server on 127.0.0.1 for tests: plain HTTP and HTTPS on one ephemeral
// port (each connection is sniffed: a TLS ClientHello gets TLS, anything else plain text).
//
//   test_support::FakeHttpServer server;                      // listening at once
//   server.setAccept(FakeHttpServer::Accept::TlsOnly);         // optional; default Both
//   server.on("/player_api.php", [](const FakeRequest &r) {
//       return FakeResponse::json(R"({"user_info":{"auth":1}})");
//   });
//   server.on("/slow", FakeResponse::json("{}").after(200ms));
//   server.on("/hang", FakeResponse::stalled());
//   auto gate = std::make_shared<FakeGate>();                   // hold answers back …
//   server.on("/held", FakeResponse::json("{}").until(gate));   // … until gate->open()
//   QUrl u = server.url("/player_api.php", Scheme::Https);     // https://127.0.0.1:<port>/…
//   ... run the client (trust via TestTls::clientConfiguration()) ...
//   QCOMPARE(server.requestCount("/player_api.php"), 1);
//   QCOMPARE(server.requests().first().queryValue("username"), "u");
//
// Unrouted paths answer 404. Requests are recorded when their head and body have arrived, before
// the handler runs. Every connection is closed after its one answer ("Connection: close").
//
// Long bodies can be made while they are sent (FakeResponse::streamed: live channels, speed-test
// bytes), and an answer can wait for work in progress (a gate with a deferred response). The demo
// provider (tools/fake_provider) serves on these servers too, at fixed ports.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace test_support {

// Holds back the answers that wait on it until the test opens it.
class FakeGate : public QObject
{
    Q_OBJECT

public:
    void open();
    [[nodiscard]] bool isOpen() const { return m_open; }

signals:
    void opened();

private:
    bool m_open = false;
};

enum class Scheme { Http, Https };

struct FakeRequest
{
    QByteArray method;
    QByteArray target;                     // as sent: path and query, percent-encoded
    QString path;                          // decoded path
    QList<QPair<QString, QString>> query;  // form-decoded ("+" is a blank, as PHP reads it)
    QHash<QByteArray, QByteArray> headers; // names in lower case
    QByteArray body;
    bool secure = false; // arrived over TLS
    QString peer;        // the client's address as the server saw it

    [[nodiscard]] QString queryValue(const QString &key) const;
    [[nodiscard]] bool hasQuery(const QString &key) const;
    [[nodiscard]] QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
};

struct FakeResponse
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    std::chrono::milliseconds delay{0};         // wait before answering
    bool stall = false;                         // never answer; the connection stays open
    bool drop = false;                          // close the connection without an answer
    qsizetype chunkSize = 0;                    // > 0: send the body in pieces of this size …
    std::chrono::milliseconds chunkInterval{0}; // … this far apart
    std::optional<qsizetype> stallAfter;        // send this many body bytes, then go silent
    bool contentLength = true;                  // false: the body ends when the connection closes
    std::shared_ptr<FakeGate> gate;             // answer only once this is open (then the delay)
    // Made once the gate has opened, replacing this response: an answer that depends on work
    // still in progress when the request arrived.
    std::function<FakeResponse()> deferred;
    // A body made while it is sent, without Content-Length: asked for its next piece every
    // `streamInterval` while the client keeps up. An empty piece means "nothing yet", none ends
    // the body. `stallAfter` applies to it as to a fixed body.
    std::function<std::optional<QByteArray>()> stream;
    std::chrono::milliseconds streamInterval{100};

    static FakeResponse json(const QByteArray &body, int status = 200);
    static FakeResponse text(const QByteArray &body, const QByteArray &contentType = "text/plain; charset=utf-8",
                             int status = 200);
    static FakeResponse withStatus(int status, const QByteArray &body = {});
    static FakeResponse stalled();
    static FakeResponse dropped();
    static FakeResponse streamed(std::function<std::optional<QByteArray>()> next, std::chrono::milliseconds interval,
                                 const QByteArray &contentType);
    // `data` as a seekable file: 206 with the asked part for "bytes=first-[last]", 416 beyond its
    // end, else 200 with all of it. Either way "Accept-Ranges: bytes".
    static FakeResponse ranged(const QByteArray &data, const QByteArray &rangeHeader, const QByteArray &contentType);

    FakeResponse &after(std::chrono::milliseconds wait);
    FakeResponse &header(const QByteArray &name, const QByteArray &value);
    FakeResponse &trickle(qsizetype size, std::chrono::milliseconds interval);
    FakeResponse &until(std::shared_ptr<FakeGate> g);
};

using FakeHandler = std::function<FakeResponse(const FakeRequest &)>;

class FakeHttpServer : public QTcpServer
{
    Q_OBJECT

public:
    enum class Accept { Both, PlainOnly, TlsOnly };

    // Listens on 127.0.0.1 on `port` (0: a free one); throws when it cannot.
    explicit FakeHttpServer(QObject *parent = nullptr, quint16 port = 0);
    // The same on another address of this machine (the demo provider behind a test tunnel).
    FakeHttpServer(QObject *parent, const QHostAddress &address, quint16 port);
    ~FakeHttpServer() override;

    // As a crashed server: stops listening and cuts every open connection (answers in progress
    // and streams included). resume() listens again on the same port; false when it cannot.
    void die();
    bool resume();
    // A long-running server (the demo provider) keeps no request log.
    void setRecordRequests(bool record) { m_record = record; }

    // Connections of a refused kind are closed at once (the client sees a failed connection).
    void setAccept(Accept accept) { m_accept = accept; }

    [[nodiscard]] quint16 port() const { return m_port; } // also while dead
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>" (the address listened on)
    [[nodiscard]] QString origin(Scheme scheme = Scheme::Http) const;
    [[nodiscard]] QUrl url(const QString &path, Scheme scheme = Scheme::Http) const;

    // Routes one exact path (without query); a later call replaces the route.
    void on(const QString &path, FakeHandler handler);
    void on(const QString &path, const FakeResponse &response);
    void off(const QString &path) { m_routes.remove(path); }
    // Answers every unrouted path (default: 404).
    void setFallback(FakeHandler handler) { m_fallback = std::move(handler); }

    [[nodiscard]] const QList<FakeRequest> &requests() const { return m_requests; }
    [[nodiscard]] int requestCount() const { return static_cast<int>(m_requests.size()); }
    [[nodiscard]] int requestCount(const QString &path) const;
    [[nodiscard]] QList<FakeRequest> requestsTo(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Connections that were closed because their kind was refused.
    [[nodiscard]] int refusedConnections() const { return m_refused; }
    // Accepted connections not closed yet by either side (a client that gives up closes its own).
    [[nodiscard]] int openConnections() const { return *m_open; }

signals:
    void requestReceived(const test_support::FakeRequest &request);
    // Every open connection closes at once (die()).
    void cutConnections();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    class Connection;
    friend class Connection;

    void sniffed(qintptr descriptor, bool tls);
    FakeResponse answer(const FakeRequest &request);

    Accept m_accept = Accept::Both;
    QHostAddress m_address;
    quint16 m_port = 0;
    bool m_record = true;
    QHash<QString, FakeHandler> m_routes;
    FakeHandler m_fallback;
    QList<FakeRequest> m_requests;
    QSet<qintptr> m_pending; // accepted, not yet sniffed
    int m_refused = 0;
    std::shared_ptr<int> m_open = std::make_shared<int>(0); // shared: connections outlive ~FakeHttpServer
};

// A self-signed certificate for 127.0.0.1 (also named localhost, target.test and trace.test, the
// names routing tests reach through their proxies), made once per test process with openssl.
class TestTls
{
public:
    static const QSslCertificate &certificate();
    static const QSslKey &key();
    // The system's default configuration plus trust in the test certificate, for clients.
    static QSslConfiguration clientConfiguration();
};

} // namespace test_support
