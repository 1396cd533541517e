#include "proxy_server.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUrl>

namespace {

// Applies while the blank line that ends the head has not been found.
constexpr qsizetype kMaxHead = 64 * 1024;
// Each direction holds at most this much in our buffers before it stops reading its source.
constexpr qint64 kHighWater = 512 * 1024;
// The high-water mark is tested before each chunk, so a buffer at 524287 bytes can still grow by
// one chunk to 589823.
constexpr qint64 kChunk = 64 * 1024;

// Hop-by-hop headers of the client's connection to us; they are not passed on.
bool isHopHeader(const QByteArray &name)
{
    // Header names are case-insensitive, so the comparison is made in lower case.
    const QByteArray lower = name.trimmed().toLower();
    return lower == "proxy-connection" || lower == "proxy-authorization" || lower == "connection" ||
           lower == "keep-alive" || lower == "te" || lower == "upgrade";
}

// "host:port" or "[v6]:port" of a CONNECT request.
bool splitAuthority(const QByteArray &authority, QString &host, quint16 &port)
{
    // The last colon separates the port, which keeps those of an IPv6 address: "[::1]:443" gives
    // "::1" and 443. A missing colon or an empty host fails, and the outputs are written only on
    // success.
    const qsizetype colon = authority.lastIndexOf(':');
    if (colon <= 0)
        return false;
    QByteArray name = authority.left(colon);
    if (name.startsWith('[') && name.endsWith(']'))
        name = name.mid(1, name.size() - 2);
    bool ok = false;
    const uint value = authority.mid(colon + 1).toUInt(&ok);
    if (!ok || value == 0 || value > 65535 || name.isEmpty())
        return false;
    host = QString::fromUtf8(name);
    port = static_cast<quint16>(value);
    return true;
}

} // namespace

ProxyServer::ProxyServer(Dialer *dialer, QObject *parent)
    : QTcpServer(parent)
    , m_dialer(dialer)
{
    // Keeps an application-wide or system proxy setting from applying to this listening socket.
    setProxy(QNetworkProxy::NoProxy);
}

void ProxyServer::incomingConnection(qintptr descriptor)
{
    auto *client = new QTcpSocket;
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    // The session takes over the client socket and deletes itself when done; the server as parent
    // cleans up those still open.
    new ProxySession(client, m_dialer, this);
}

ProxySession::ProxySession(QTcpSocket *client, Dialer *dialer, QObject *parent)
    : QObject(parent)
    , m_dialer(dialer)
    , m_client(client)
{
    client->setParent(this);
    // Once this buffer is full Qt stops reading the socket, and TCP flow control slows the client.
    client->setReadBufferSize(kHighWater);
    connect(client, &QTcpSocket::readyRead, this, &ProxySession::readHead);
    connect(client, &QTcpSocket::disconnected, this, [this] {
        // While piping, bytes the client sent before leaving may still need forwarding, so pump()
        // decides when to end.
        m_clientGone = true;
        if (m_piping)
            pump();
        else
            deleteLater(); // the client left before the tunnel was up
    });
}

void ProxySession::readHead()
{
    // The head may arrive in several pieces, so it is gathered until the blank line shows up.
    m_head += m_client->readAll();
    const qsizetype end = m_head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_head.size() > kMaxHead)
            refuse(431, "Request Header Fields Too Large");
        return;
    }
    // From here on new bytes stay in the socket until pump() reads them, which keeps them behind
    // those in m_forward.
    QObject::disconnect(m_client, &QTcpSocket::readyRead, this, &ProxySession::readHead);
    const QByteArray body = m_head.mid(end + 4);
    const QList<QByteArray> lines = m_head.left(end).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    if (start.size() != 3) {
        refuse(400, "Bad Request");
        return;
    }
    const QByteArray &method = start[0];
    const QByteArray &target = start[1];
    const QByteArray &version = start[2];

    if (method == "CONNECT") {
        QString host;
        quint16 port = 0;
        if (!splitAuthority(target, host, port)) {
            refuse(400, "Bad Request");
            return;
        }
        m_tunnel = true;
        m_forward = body; // a client that speaks before the 200 is unusual, but keep its bytes
        openUpstream(host, port);
        return;
    }

    const QUrl url(QString::fromUtf8(target), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1StringView("http") || url.host().isEmpty()) {
        refuse(400, "Bad Request", "only absolute http:// requests and CONNECT are served");
        return;
    }
    QByteArray path = url.path(QUrl::FullyEncoded).toUtf8();
    if (path.isEmpty())
        path = "/";
    if (url.hasQuery())
        path += '?' + url.query(QUrl::FullyEncoded).toUtf8();

    // One request per connection: the target is told to close, so the client never sends a
    // second request (perhaps for another host) down this tunnel.
    m_forward = method + ' ' + path + ' ' + version + "\r\n";
    // Starts at 1 to skip the request line. Trimming removes the carriage return left by splitting
    // at the newline.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (line.isEmpty() || colon <= 0 || isHopHeader(line.left(colon)))
            continue;
        m_forward += line + "\r\n";
    }
    m_forward += "Connection: close\r\n\r\n" + body;
    openUpstream(url.host(), static_cast<quint16>(url.port(80)));
}

void ProxySession::openUpstream(const QString &host, quint16 port)
{
    UpstreamDial *dial = m_dialer->dial(host, port, this);
    connect(
        dial, &UpstreamDial::ready, this,
        [this, dial](UpstreamStream *stream) {
            // The stream may be a child of the dial, so it is reparented before the dial is
            // deleted.
            stream->setParent(this);
            dial->deleteLater();
            upstreamReady(stream);
        },
        Qt::QueuedConnection);
    connect(
        dial, &UpstreamDial::failed, this,
        [this, dial](const QString &reason) {
            dial->deleteLater();
            refuse(502, "Bad Gateway", reason.toUtf8());
        },
        Qt::QueuedConnection);
}

void ProxySession::upstreamReady(UpstreamStream *stream)
{
    m_target = stream;
    // The client can leave between the dial's signal and this queued call.
    if (!m_client || m_clientGone) {
        deleteLater();
        return;
    }
    // Written before piping starts, so the client sees the 200 ahead of any byte from the target.
    if (m_tunnel)
        m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
    if (!m_forward.isEmpty())
        m_target->write(std::exchange(m_forward, {}));
    m_piping = true;
    connect(m_client, &QTcpSocket::readyRead, this, &ProxySession::pump);
    connect(m_client, &QTcpSocket::bytesWritten, this, &ProxySession::pump);
    // Queued: the stream may signal from inside its own network stack.
    connect(m_target, &UpstreamStream::readyRead, this, &ProxySession::pump, Qt::QueuedConnection);
    connect(m_target, &UpstreamStream::bytesWritten, this, &ProxySession::pump, Qt::QueuedConnection);
    connect(m_target, &UpstreamStream::peerEnded, this, &ProxySession::pump, Qt::QueuedConnection);
    // Picks up what arrived on either side while dialing, for which no new readyRead may come.
    pump();
}

// Moves what each side can take, then handles the ends: a side that is done gets its bytes
// delivered and then the other side is closed.
void ProxySession::pump()
{
    if (!m_piping || !m_target || m_closing)
        return;
    // Reading stops while the other side has 512 KiB queued; its bytesWritten signal calls pump()
    // again to continue.
    while (m_client && m_client->bytesAvailable() > 0 && m_target->bytesToWrite() < kHighWater)
        m_target->write(m_client->read(kChunk));
    while (m_client && !m_clientGone && m_target->bytesAvailable() > 0 && m_client->bytesToWrite() < kHighWater)
        m_client->write(m_target->read(kChunk));

    const bool clientDone = m_clientGone && (!m_client || m_client->bytesAvailable() == 0);
    // With bytes still queued for the target the session stays alive, and a later bytesWritten
    // brings it back here.
    if (clientDone && m_target->bytesToWrite() == 0) {
        // Nobody is left to read the answer.
        m_closing = true;
        m_target->finish();
        deleteLater();
        return;
    }
    // Unread bytes mean the client is slow; the session then waits until they have been passed on.
    if (m_target->peerFinished() && m_target->bytesAvailable() == 0) {
        m_closing = true;
        if (m_client && m_client->state() != QAbstractSocket::UnconnectedState) {
            m_client->disconnectFromHost(); // after what is queued for it
            // With nothing queued the socket can disconnect within the call above, and waiting for
            // the signal afterwards would leave the session alive.
            if (m_client->state() != QAbstractSocket::UnconnectedState) {
                connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater);
                return;
            }
        }
        deleteLater();
    }
}

void ProxySession::refuse(int status, const QByteArray &reason, const QByteArray &detail)
{
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState) {
        // The body is the detail if there is one, otherwise the reason phrase.
        const QByteArray body = detail.isEmpty() ? reason + '\n' : detail + '\n';
        m_client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        // Closes only after the queued response has been written.
        m_client->disconnectFromHost();
    }
    // Same choice as in pump(): delete now if the socket is already closed, otherwise when it
    // reports disconnected.
    if (!m_client || m_client->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
    else
        connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater, Qt::UniqueConnection);
}
