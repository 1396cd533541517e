#include "proxy_server.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QUrl>

namespace {

constexpr qsizetype kMaxHead = 64 * 1024;

// Hop-by-hop headers of the client's connection to us; they are not passed on.
bool isHopHeader(const QByteArray &name)
{
    const QByteArray lower = name.trimmed().toLower();
    return lower == "proxy-connection" || lower == "proxy-authorization" || lower == "connection" ||
           lower == "keep-alive" || lower == "te" || lower == "upgrade";
}

// "host:port" or "[v6]:port" of a CONNECT request.
bool splitAuthority(const QByteArray &authority, QString &host, quint16 &port)
{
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

ProxyServer::ProxyServer(Socks5Upstream upstream, QObject *parent)
    : QTcpServer(parent)
    , m_upstream(std::move(upstream))
{
    setProxy(QNetworkProxy::NoProxy);
}

void ProxyServer::incomingConnection(qintptr descriptor)
{
    auto *client = new QTcpSocket;
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    new ProxySession(client, m_upstream, this);
}

ProxySession::ProxySession(QTcpSocket *client, const Socks5Upstream &upstream, QObject *parent)
    : QObject(parent)
    , m_upstream(upstream)
    , m_client(client)
{
    client->setParent(this);
    connect(client, &QTcpSocket::readyRead, this, &ProxySession::readHead);
    connect(client, &QTcpSocket::disconnected, this, [this] { closed(m_client); });
}

void ProxySession::readHead()
{
    m_head += m_client->readAll();
    const qsizetype end = m_head.indexOf("\r\n\r\n");
    if (end < 0) {
        if (m_head.size() > kMaxHead)
            refuse(431, "Request Header Fields Too Large");
        return;
    }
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
    m_connector = new Socks5Connector(m_upstream, Socks5Connector::Target{host, port}, this);
    connect(m_connector, &Socks5Connector::ready, this, &ProxySession::upstreamReady);
    connect(m_connector, &Socks5Connector::failed, this,
            [this](const QString &reason) { refuse(502, "Bad Gateway", reason.toUtf8()); });
    m_connector->start();
}

void ProxySession::upstreamReady()
{
    if (!m_client) {
        deleteLater();
        return;
    }
    const QByteArray leftover = m_connector->takeLeftover();
    m_target = m_connector->takeSocket();
    m_target->setParent(this);
    m_connector->deleteLater();
    if (m_tunnel)
        m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
    if (!leftover.isEmpty())
        m_client->write(leftover);
    if (!m_forward.isEmpty())
        m_target->write(std::exchange(m_forward, {}));
    m_piping = true;
    connect(m_client, &QTcpSocket::readyRead, this, [this] { pipe(m_client, m_target); });
    connect(m_target, &QTcpSocket::readyRead, this, [this] { pipe(m_target, m_client); });
    connect(m_target, &QTcpSocket::disconnected, this, [this] { closed(m_target); });
    connect(m_target, &QTcpSocket::errorOccurred, this, [this] { closed(m_target); });
    // Bytes the client sent while the tunnel was being built.
    pipe(m_client, m_target);
    if (m_client->state() != QAbstractSocket::ConnectedState)
        closed(m_client);
}

void ProxySession::pipe(QTcpSocket *from, QTcpSocket *to)
{
    if (!from || !to)
        return;
    const QByteArray data = from->readAll();
    if (!data.isEmpty())
        to->write(data);
}

void ProxySession::refuse(int status, const QByteArray &reason, const QByteArray &detail)
{
    if (m_client && m_client->state() == QAbstractSocket::ConnectedState) {
        const QByteArray body = detail.isEmpty() ? reason + '\n' : detail + '\n';
        m_client->write("HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
                        "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
                        "\r\nConnection: close\r\n\r\n" + body);
        m_client->disconnectFromHost();
    }
    if (!m_client || m_client->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
    else
        connect(m_client, &QTcpSocket::disconnected, this, &QObject::deleteLater, Qt::UniqueConnection);
}

void ProxySession::closed(QTcpSocket *which)
{
    if (!m_piping) {
        // The client left before the tunnel was up.
        if (which == m_client)
            deleteLater();
        return;
    }
    QTcpSocket *other = which == m_client ? m_target.data() : m_client.data();
    if (which)
        pipe(which, other); // what was still buffered
    // The other side gets what is queued for it, then its end.
    if (other && other->state() != QAbstractSocket::UnconnectedState) {
        other->disconnectFromHost();
        if (other->state() != QAbstractSocket::UnconnectedState)
            return; // its disconnected() brings us back here
    }
    deleteLater();
}
