/*
 * Runs a scripted HTTP server inside the test's event loop, taking plain and TLS clients on one
 * port. An accepted descriptor waits for its first byte, is wrapped in a socket and handed to a
 * Connection, which gathers one request, asks the server for the answer and plays it back with the
 * wanted hold, delay, chunks or break. Answers are plain values shaped by chained setters, and one
 * gate can hold several of them. A connection serves a single request and then closes or falls
 * silent. The TLS certificate is made by the openssl command on first use.
 */
#include "support/fake_http_server.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <stdexcept>
#include <string>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace test_support {

namespace {

// An HTTP request starts with the letters of its method, so this one byte is enough to tell the
// two apart.
constexpr char kTlsHandshakeRecord = 0x16;
// A streamed body waits while this much is still queued for a slow reader.
constexpr qint64 kStreamBacklog = 512LL * 1024;

void closeDescriptor(qintptr descriptor)
{
#ifdef Q_OS_WIN
    ::closesocket(static_cast<SOCKET>(descriptor));
#else
    ::close(static_cast<int>(descriptor));
#endif
}

// The first byte without consuming it; none when the peer closed or failed.
std::optional<char> peekFirstByte(qintptr descriptor)
{
    // MSG_PEEK leaves the byte in the queue. The socket that takes over the descriptor must still
    // read the stream from its start, or the TLS handshake or request line would lack its first
    // byte.
    char first = 0;
#ifdef Q_OS_WIN
    const int n = ::recv(static_cast<SOCKET>(descriptor), &first, 1, MSG_PEEK);
#else
    const auto n = ::recv(static_cast<int>(descriptor), &first, 1, MSG_PEEK);
#endif
    if (n != 1)
        return std::nullopt;
    return first;
}

// Plus signs become blanks before the percent-decoding, so that an encoded plus survives:
// "a+b%2Bc" gives "a b+c".
QString formDecode(QByteArray part)
{
    part.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
}

QByteArray reason(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 206:
        return "Partial Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 416:
        return "Range Not Satisfiable";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // Any other status still gets a well-formed status line; clients go by the number.
    default:
        return "Status";
    }
}

} // namespace

// --- request / response ----------------------------------------------------------------------

QString FakeRequest::queryValue(const QString &key) const
{
    // The first match wins when a key is repeated. A missing key and an empty value both give an
    // empty string; hasQuery() tells them apart.
    for (const auto &[k, v] : query) {
        if (k == key)
            return v;
    }
    return {};
}

bool FakeRequest::hasQuery(const QString &key) const
{
    for (const auto &item : query) {
        if (item.first == key)
            return true;
    }
    return false;
}

FakeResponse FakeResponse::json(const QByteArray &body, int status)
{
    return text(body, "application/json", status);
}

FakeResponse FakeResponse::text(const QByteArray &body, const QByteArray &contentType, int status)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    r.headers.append({"Content-Type", contentType});
    return r;
}

FakeResponse FakeResponse::withStatus(int status, const QByteArray &body)
{
    FakeResponse r;
    r.status = status;
    r.body = body;
    return r;
}

// The request is read but no byte is ever sent, which lets a test reach the client's timeout.
FakeResponse FakeResponse::stalled()
{
    FakeResponse r;
    r.stall = true;
    return r;
}

// The connection is aborted before a status line is sent, so the client sees a network error and
// not an HTTP one.
FakeResponse FakeResponse::dropped()
{
    FakeResponse r;
    r.drop = true;
    return r;
}

// The function is asked for one piece per interval until it returns none. The total size is
// unknown beforehand, so no Content-Length is sent and the closing connection marks the end.
FakeResponse FakeResponse::streamed(std::function<std::optional<QByteArray>()> next, std::chrono::milliseconds interval,
                                    const QByteArray &contentType)
{
    FakeResponse r;
    r.headers.append({"Content-Type", contentType});
    r.stream = std::move(next);
    r.streamInterval = interval;
    r.contentLength = false;
    return r;
}

FakeResponse FakeResponse::ranged(const QByteArray &data, const QByteArray &rangeHeader, const QByteArray &contentType)
{
    // Only a single range with a start is understood, such as "bytes=5-" or "bytes=5-9". A suffix
    // range like "bytes=-5" or a list of ranges does not match and gets the whole body.
    static const QRegularExpression bytes(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    const qint64 size = data.size();
    const auto match = bytes.match(QString::fromLatin1(rangeHeader.trimmed()));
    FakeResponse r;
    r.header("Content-Type", contentType);
    r.header("Accept-Ranges", "bytes");
    if (!match.hasMatch()) {
        r.body = data;
        return r;
    }
    const qint64 first = match.captured(1).toLongLong();
    qint64 last = size - 1;
    // The end is inclusive and cut to the data: for 100 bytes, "bytes=90-200" gives last = 99, the
    // header "bytes 90-99/100" and a body of 10 bytes.
    if (!match.captured(2).isEmpty())
        last = qMin(last, match.captured(2).toLongLong());
    if (first >= size || first > last) {
        r.status = 416;
        r.header("Content-Range", "bytes */" + QByteArray::number(size));
        return r;
    }
    r.status = 206;
    r.header("Content-Range",
             "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size));
    r.body = data.mid(first, last - first + 1);
    return r;
}

// Returns the object itself so that calls can be chained. The wait begins once the gate, if there
// is one, has opened.
FakeResponse &FakeResponse::after(std::chrono::milliseconds wait)
{
    delay = wait;
    return *this;
}

FakeResponse &FakeResponse::header(const QByteArray &name, const QByteArray &value)
{
    headers.append({name, value});
    return *this;
}

FakeResponse &FakeResponse::trickle(qsizetype size, std::chrono::milliseconds interval)
{
    chunkSize = size;
    chunkInterval = interval;
    return *this;
}

// Shares ownership of the gate, so it lives as long as any answer that waits for it.
FakeResponse &FakeResponse::until(std::shared_ptr<FakeGate> g)
{
    gate = std::move(g);
    return *this;
}

void FakeGate::open()
{
    // The signal is sent once. Answers that come after it find the gate open and do not wait.
    if (m_open)
        return;
    m_open = true;
    emit opened();
}

// --- one connection ----------------------------------------------------------------------------

class FakeHttpServer::Connection : public QObject
{
public:
    // The connection belongs to the server and the socket to the connection, which deletes itself
    // when the peer leaves, on an error or when the server cuts it off.
    Connection(FakeHttpServer *server, QSslSocket *socket, bool secure)
        : QObject(server)
        , m_server(server)
        , m_socket(socket)
        , m_secure(secure)
        , m_openCount(server->m_open)
    {
        ++*m_openCount;
        socket->setParent(this);
        connect(socket, &QIODevice::readyRead, this, &Connection::readMore);
        connect(socket, &QAbstractSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
            // A peer that closes while an answer is under way is left to the disconnected handler.
            // Before that point the request can no longer be completed, so the connection ends
            // here.
            if (e != QAbstractSocket::RemoteHostClosedError || !m_answering)
                deleteLater();
        });
        connect(socket, &QSslSocket::sslErrors, this, [this] { deleteLater(); });
        connect(server, &FakeHttpServer::cutConnections, this, [this] {
            m_socket->abort();
            deleteLater();
        });
    }

    // When the server is destroyed, its children go after its own members. The counter is
    // therefore shared, and this line still writes to live memory.
    ~Connection() override { --*m_openCount; }

private:
    void readMore()
    {
        // One request per connection: whatever arrives after it stays unread.
        if (m_answering)
            return;
        // A request may come in several pieces. The buffer is kept and parsed from the start each
        // time, until the head and the announced body are complete.
        m_buffer += m_socket->readAll();
        const qsizetype headEnd = m_buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        FakeRequest request;
        request.secure = m_secure;
        request.peer = m_socket->peerAddress().toString();
        const QList<QByteArray> lines = m_buffer.left(headEnd).split('\n');
        const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
        request.method = start.value(0);
        request.target = start.value(1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            // Header names are stored in lower case, since HTTP ignores their case; lookups have
            // to use lower case too.
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.insert(name, value);
            if (name == "content-length")
                length = value.toLongLong();
        }
        // The 4 is the blank line after the head: with the head ending at 50 and a length of 10,
        // the request is complete at 64 bytes.
        if (m_buffer.size() < headEnd + 4 + length)
            return;
        request.body = m_buffer.mid(headEnd + 4, length);

        // The path is decoded for finding the route, while target keeps the raw text for tests
        // that check the encoding.
        const qsizetype q = request.target.indexOf('?');
        request.path =
            QString::fromUtf8(QByteArray::fromPercentEncoding(request.target.left(q < 0 ? request.target.size() : q)));
        if (q >= 0) {
            for (const QByteArray &part : request.target.mid(q + 1).split('&')) {
                if (part.isEmpty())
                    continue;
                // Splits at the first equals sign only: "a=1=2" gives "a" and "1=2", and "flag"
                // gives "flag" with an empty value.
                const qsizetype eq = part.indexOf('=');
                request.query.append(eq < 0 ? qMakePair(formDecode(part), QString())
                                            : qMakePair(formDecode(part.left(eq)), formDecode(part.mid(eq + 1))));
            }
        }
        // Set before the handler is called, so that data arriving during the handler, the gate or
        // the delay cannot start a second answer.
        m_answering = true;
        m_response = m_server->answer(request);
        if (m_response.gate && !m_response.gate->isOpen())
            connect(m_response.gate.get(), &FakeGate::opened, this, &Connection::afterGate);
        else
            afterGate();
    }

    void afterGate()
    {
        if (m_response.delay.count() > 0)
            QTimer::singleShot(m_response.delay, this, &Connection::respond);
        else
            respond();
    }

    void respond()
    {
        // Decided only now, after the gate and the delay, so the function sees the state at
        // sending time. A gate or delay set on the answer it returns has no effect.
        if (m_response.deferred) {
            FakeResponse decided = m_response.deferred();
            m_response = std::move(decided);
        }
        // Nothing is written and nothing is scheduled; the connection stays until the client
        // leaves or the server cuts it.
        if (m_response.stall)
            return;
        if (m_response.drop) {
            m_socket->abort();
            deleteLater();
            return;
        }
        QByteArray head =
            "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reason(m_response.status) + "\r\n";
        for (const auto &[name, value] : std::as_const(m_response.headers))
            head += name + ": " + value + "\r\n";
        // Announces the full size even when the body will stop early, so the client keeps waiting
        // for the missing rest.
        if (m_response.contentLength)
            head += "Content-Length: " + QByteArray::number(m_response.body.size()) + "\r\n";
        head += "Connection: close\r\n\r\n";
        m_socket->write(head);
        m_sent = 0;
        sendBody();
    }

    void sendBody()
    {
        if (m_response.stream) {
            sendStreamPiece();
            return;
        }
        // With a body of 10 bytes, stallAfter 4 and chunks of 3, limit is 4: the pieces are 3 and
        // 1 bytes, then the connection stays open with 6 bytes unsent. A chunk size of 0 sends
        // everything up to the limit at once.
        const qsizetype limit =
            m_response.stallAfter ? qMin(*m_response.stallAfter, m_response.body.size()) : m_response.body.size();
        qsizetype piece = limit - m_sent;
        if (m_response.chunkSize > 0)
            piece = qMin(piece, m_response.chunkSize);
        if (piece > 0) {
            m_socket->write(m_response.body.mid(m_sent, piece));
            m_sent += piece;
        }
        if (m_sent < limit) {
            QTimer::singleShot(m_response.chunkInterval, this, &Connection::sendBody);
            return;
        }
        if (m_response.stallAfter && m_sent < m_response.body.size())
            return; // silent, connection left open
        // Closes only after the queued bytes are written; abort() would throw them away.
        m_socket->disconnectFromHost();
    }

    void sendStreamPiece()
    {
        if (m_response.stallAfter && m_sent >= *m_response.stallAfter)
            return; // silent, connection left open
        // With a full queue no piece is requested, only the timer is set again, so a slow reader
        // does not make memory grow.
        if (m_socket->bytesToWrite() < kStreamBacklog) {
            std::optional<QByteArray> piece = m_response.stream();
            if (!piece) {
                m_socket->disconnectFromHost();
                return;
            }
            // Cuts the last piece so that exactly stallAfter bytes are sent before the silence.
            if (m_response.stallAfter)
                piece->truncate(qMin<qsizetype>(piece->size(), *m_response.stallAfter - m_sent));
            m_socket->write(*piece);
            m_sent += piece->size();
        }
        QTimer::singleShot(m_response.streamInterval, this, &Connection::sendBody);
    }

    FakeHttpServer *m_server;
    QSslSocket *m_socket;
    bool m_secure;
    std::shared_ptr<int> m_openCount;
    bool m_answering = false;
    QByteArray m_buffer;
    FakeResponse m_response;
    qsizetype m_sent = 0;
};

// --- server --------------------------------------------------------------------------------------

FakeHttpServer::FakeHttpServer(QObject *parent, quint16 port)
    : FakeHttpServer(parent, QHostAddress(QHostAddress::LocalHost), port)
{}

FakeHttpServer::FakeHttpServer(QObject *parent, const QHostAddress &address, quint16 port)
    : QTcpServer(parent)
    , m_address(address)
{
    // Port 0 lets the system pick a free one. A failure throws, so no test runs against a server
    // that is not there.
    if (!listen(m_address, port))
        throw std::runtime_error("fake server cannot listen on " + m_address.toString().toStdString() + ':' +
                                 std::to_string(port) + ": " + errorString().toStdString());
    // Remembered because serverPort() is 0 once the server is closed, and resume() has to come
    // back at the same address.
    m_port = serverPort();
}

void FakeHttpServer::die()
{
    close(); // connections still being sniffed are closed in sniffed()
    emit cutConnections();
}

bool FakeHttpServer::resume()
{
    // Already listening counts as success. The result is false when the port cannot be taken
    // again.
    return isListening() || listen(m_address, m_port);
}

FakeHttpServer::~FakeHttpServer()
{
    // Descriptors still waiting for a first byte have no socket that would close them.
    for (qintptr d : std::as_const(m_pending))
        closeDescriptor(d);
}

QString FakeHttpServer::origin(Scheme scheme) const
{
    // An IPv6 address needs brackets in a URL, or its colons would run into the port, as in
    // "[::1]:8080".
    const QString host = m_address.protocol() == QAbstractSocket::IPv6Protocol
                             ? QLatin1Char('[') + m_address.toString() + QLatin1Char(']')
                             : m_address.toString();
    return (scheme == Scheme::Https ? QStringLiteral("https://") : QStringLiteral("http://")) + host +
           QLatin1Char(':') + QString::number(port());
}

QUrl FakeHttpServer::url(const QString &path, Scheme scheme) const
{
    return QUrl(origin(scheme) + path);
}

void FakeHttpServer::on(const QString &path, FakeHandler handler)
{
    m_routes[path] = std::move(handler);
}

void FakeHttpServer::on(const QString &path, const FakeResponse &response)
{
    // Each request gets its own copy of the answer, so one connection's progress does not touch
    // another's.
    m_routes.insert(path, [response](const FakeRequest &) { return response; });
}

int FakeHttpServer::requestCount(const QString &path) const
{
    return static_cast<int>(requestsTo(path).size());
}

QList<FakeRequest> FakeHttpServer::requestsTo(const QString &path) const
{
    QList<FakeRequest> out;
    for (const FakeRequest &r : m_requests) {
        if (r.path == path)
            out.append(r);
    }
    return out;
}

FakeResponse FakeHttpServer::answer(const FakeRequest &request)
{
    // Recorded before the handler runs, so a handler already finds its own request in the list,
    // and tests can see requests whose answer is still held.
    if (m_record)
        m_requests.append(request);
    emit requestReceived(request);
    // The path must match exactly, without the query. Next comes the fallback, then a 404.
    const auto route = m_routes.constFind(request.path);
    if (route != m_routes.constEnd())
        return (*route)(request);
    if (m_fallback)
        return m_fallback(request);
    return FakeResponse::withStatus(404, "not found");
}

void FakeHttpServer::incomingConnection(qintptr descriptor)
{
    // Wait for the first byte to tell a TLS handshake from plain HTTP on the same port.
    m_pending.insert(descriptor);
    auto *notifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, descriptor] {
        // The byte is only peeked at and stays readable, so an active notifier would fire again
        // before it is deleted.
        notifier->setEnabled(false);
        notifier->deleteLater();
        // From here on the descriptor is closed below or passed to sniffed(), so the destructor
        // must not close it a second time.
        m_pending.remove(descriptor);
        const auto first = peekFirstByte(descriptor);
        if (!first) {
            closeDescriptor(descriptor);
            return;
        }
        sniffed(descriptor, *first == kTlsHandshakeRecord);
    });
}

void FakeHttpServer::sniffed(qintptr descriptor, bool tls)
{
    if (!isListening()) { // died meanwhile
        closeDescriptor(descriptor);
        return;
    }
    if ((tls && m_accept == Accept::PlainOnly) || (!tls && m_accept == Accept::TlsOnly)) {
        // A client using the wrong protocol is closed without an answer and counted here, since it
        // never gets as far as a request.
        ++m_refused;
        closeDescriptor(descriptor);
        return;
    }
    auto *socket = new QSslSocket();
    // After a failure the socket has not taken over the descriptor, so it has to be closed by
    // hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        closeDescriptor(descriptor);
        return;
    }
    // Created before the encryption starts, so that its handlers are connected when handshake
    // errors or the first decrypted bytes arrive.
    new Connection(this, socket, tls);
    if (tls) {
        socket->setLocalCertificate(TestTls::certificate());
        socket->setPrivateKey(TestTls::key());
        // Clients are not asked for a certificate of their own.
        socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        socket->startServerEncryption();
    }
}

// --- TLS material --------------------------------------------------------------------------------

namespace {

struct TlsMaterial
{
    QSslCertificate certificate;
    QSslKey key;
};

const TlsMaterial &tlsMaterial()
{
    // Made on first use and kept until the process ends. If the making throws, the next call tries
    // again.
    static const TlsMaterial material = [] {
        QTemporaryDir dir;
        const QString certPath = dir.filePath(QStringLiteral("cert.pem"));
        const QString keyPath = dir.filePath(QStringLiteral("key.pem"));
        QProcess openssl;
        // The alternative names list the loopback address and the host names, so that host name
        // checks pass for each of them. Two days of validity are enough for a certificate that
        // each process makes anew.
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                       QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                       QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                       QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost,DNS:target.test,DNS:trace.test"),
                       QStringLiteral("-keyout"), keyPath, QStringLiteral("-out"), certPath});
        // waitForFinished() also returns false when openssl cannot be started, so a missing
        // program ends here too.
        if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0)
            throw std::runtime_error("openssl could not make the test certificate");
        QFile certFile(certPath);
        QFile keyFile(keyPath);
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly))
            throw std::runtime_error("test certificate files missing");
        // Both files are read into memory, because the temporary folder disappears when the lambda
        // returns.
        TlsMaterial m{QSslCertificate(certFile.readAll(), QSsl::Pem), QSslKey(keyFile.readAll(), QSsl::Ec, QSsl::Pem)};
        if (m.certificate.isNull() || m.key.isNull())
            throw std::runtime_error("test certificate does not load");
        return m;
    }();
    return material;
}

} // namespace

const QSslCertificate &TestTls::certificate()
{
    return tlsMaterial().certificate;
}

const QSslKey &TestTls::key()
{
    return tlsMaterial().key;
}

QSslConfiguration TestTls::clientConfiguration()
{
    // Works on a copy of the default configuration. Adding the self-signed certificate as an
    // authority makes clients with this configuration accept the fake server while peer checks
    // stay on.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.addCaCertificate(certificate());
    return config;
}

} // namespace test_support
