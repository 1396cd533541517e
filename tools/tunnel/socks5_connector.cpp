/*
 * Drives the client side of a SOCKS5 negotiation from socket events, with m_step naming the reply
 * it waits for. start() opens the socket, onConnected() sends the greeting, and onReadyRead() then
 * works through the method, authentication and connect replies, calling sendRequest() once the
 * server has let us in. Incoming bytes collect in m_buffer and each step removes just what it has
 * parsed, so a reply may come in pieces. Success and failure both end in Step::done, after which
 * fail() and onError() do nothing.
 */
#include "socks5_connector.h"

#include <QNetworkProxy>

namespace {

constexpr char kVersion = 0x05;
constexpr char kNoAuth = 0x00;
constexpr char kUserPass = 0x02;
constexpr unsigned char kNoAcceptable = 0xFF;
constexpr char kAuthVersion = 0x01;
constexpr char kConnect = 0x01;
constexpr char kIpv4 = 0x01;
constexpr char kDomain = 0x03;
constexpr char kIpv6 = 0x04;

QString replyText(unsigned char code)
{
    switch (code) {
    case 1:
        return QStringLiteral("general SOCKS server failure");
    case 2:
        return QStringLiteral("connection not allowed by ruleset");
    case 3:
        return QStringLiteral("network unreachable");
    case 4:
        return QStringLiteral("host unreachable");
    case 5:
        return QStringLiteral("connection refused");
    case 6:
        return QStringLiteral("TTL expired");
    case 7:
        return QStringLiteral("command not supported");
    case 8:
        return QStringLiteral("address type not supported");
    default:
        return QStringLiteral("SOCKS reply %1").arg(code);
    }
}

// Network order, high byte first: 443 is 0x01BB and goes out as 01 BB.
void appendPort(QByteArray &out, quint16 port)
{
    out.append(static_cast<char>(port >> 8));
    out.append(static_cast<char>(port & 0xFF));
}

} // namespace

Socks5Connector::Socks5Connector(Socks5Upstream upstream, std::optional<Target> target, QObject *parent)
    : QObject(parent)
    , m_upstream(std::move(upstream))
    , m_target(std::move(target))
{}

void Socks5Connector::start()
{
    m_socket = new QTcpSocket(this);
    // Without this an application-wide Qt proxy would also apply to the connection to the SOCKS5
    // server.
    m_socket->setProxy(QNetworkProxy::NoProxy);
    connect(m_socket, &QTcpSocket::connected, this, &Socks5Connector::onConnected);
    connect(m_socket, &QTcpSocket::readyRead, this, &Socks5Connector::onReadyRead);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &Socks5Connector::onError);
    m_socket->connectToHost(m_upstream.address, m_upstream.port);
}

QTcpSocket *Socks5Connector::takeSocket()
{
    QTcpSocket *socket = m_socket;
    if (socket) {
        // Cut the signals so that later traffic no longer reaches this object, and the parent so
        // that deleting the connector leaves the socket alive. A second call returns null.
        socket->disconnect(this);
        socket->setParent(nullptr);
    }
    m_socket = nullptr;
    return socket;
}

void Socks5Connector::onConnected()
{
    QByteArray greeting;
    greeting.append(kVersion);
    if (m_upstream.user.isEmpty()) {
        greeting.append(char(1));
        greeting.append(kNoAuth);
    } else {
        greeting.append(char(2));
        greeting.append(kNoAuth);
        greeting.append(kUserPass);
    }
    m_step = Step::method;
    m_socket->write(greeting);
}

void Socks5Connector::onError()
{
    if (m_step == Step::done)
        return;
    if (m_step == Step::connecting)
        fail(QStringLiteral("SOCKS5 server unreachable: ") + m_socket->errorString());
    else
        fail(QStringLiteral("SOCKS5 server closed the connection"));
}

void Socks5Connector::onReadyRead()
{
    m_buffer += m_socket->readAll();
    if (m_step == Step::method) {
        if (m_buffer.size() < 2)
            return;
        const auto method = static_cast<unsigned char>(m_buffer.at(1));
        m_buffer.remove(0, 2);
        // The user check rejects a server that picks password authentication though the greeting
        // did not offer it.
        if (method == static_cast<unsigned char>(kUserPass) && !m_upstream.user.isEmpty()) {
            // Each length travels in one byte, so 256 would wrap to 0.
            if (m_upstream.user.size() > 255 || m_upstream.pass.size() > 255) {
                fail(QStringLiteral("SOCKS5 user name or password too long"));
                return;
            }
            QByteArray auth;
            auth.append(kAuthVersion);
            auth.append(static_cast<char>(m_upstream.user.size()));
            auth.append(m_upstream.user);
            auth.append(static_cast<char>(m_upstream.pass.size()));
            auth.append(m_upstream.pass);
            m_step = Step::auth;
            m_socket->write(auth);
        } else if (method == static_cast<unsigned char>(kNoAuth)) {
            // This may emit ready() or failed() and then return here, where m_step is read again,
            // so a slot must not delete the connector directly; deleteLater() works.
            sendRequest();
        } else if (method == kNoAcceptable && m_upstream.user.isEmpty()) {
            fail(QStringLiteral("SOCKS5 server requires a user name and password"));
            return;
        } else {
            fail(QStringLiteral("SOCKS5 server offered no acceptable authentication method"));
            return;
        }
    }
    if (m_step == Step::auth) {
        if (m_buffer.size() < 2)
            return;
        const char status = m_buffer.at(1);
        m_buffer.remove(0, 2);
        if (status != 0) {
            fail(QStringLiteral("SOCKS5 server refused the user name or password"));
            return;
        }
        sendRequest();
    }
    if (m_step == Step::reply) {
        // Five bytes reach the length of a domain name at index 4; the shortest reply form, an
        // empty domain, takes 7.
        if (m_buffer.size() < 5)
            return;
        if (m_buffer.at(0) != kVersion) {
            fail(QStringLiteral("not a SOCKS5 server"));
            return;
        }
        const auto code = static_cast<unsigned char>(m_buffer.at(1));
        if (code != 0) {
            fail(replyText(code));
            return;
        }
        // Four header bytes, the address and the port: 10 for IPv4, 22 for IPv6, and 4 + 1 + 11 +
        // 2 = 18 for an 11-byte name. The cast keeps lengths above 127 from turning negative.
        qsizetype length = 0;
        switch (m_buffer.at(3)) {
        case kIpv4:
            length = 4 + 4 + 2;
            break;
        case kIpv6:
            length = 4 + 16 + 2;
            break;
        case kDomain:
            length = 4 + 1 + static_cast<unsigned char>(m_buffer.at(4)) + 2;
            break;
        default:
            fail(QStringLiteral("SOCKS5 reply with an unknown address type"));
            return;
        }
        // Nothing has been removed yet, so the next readyRead parses the reply again from its
        // start.
        if (m_buffer.size() < length)
            return;
        // The bound address is not used; whatever follows it stays in m_buffer for takeLeftover().
        m_buffer.remove(0, length);
        m_step = Step::done;
        emit ready();
    }
}

void Socks5Connector::sendRequest()
{
    if (!m_target) {
        m_step = Step::done;
        emit ready();
        return;
    }
    QByteArray request;
    request.append(kVersion);
    request.append(kConnect);
    request.append(char(0));
    QHostAddress literal;
    // A failed setAddress() leaves the protocol unknown, so a name misses both IP branches and is
    // sent as text for the server to resolve.
    if (literal.setAddress(m_target->host) && literal.protocol() == QAbstractSocket::IPv4Protocol) {
        request.append(kIpv4);
        const quint32 v4 = literal.toIPv4Address();
        for (int shift = 24; shift >= 0; shift -= 8)
            request.append(static_cast<char>((v4 >> shift) & 0xFF));
    } else if (literal.protocol() == QAbstractSocket::IPv6Protocol) {
        request.append(kIpv6);
        const Q_IPV6ADDR v6 = literal.toIPv6Address();
        request.append(reinterpret_cast<const char *>(v6.c), 16);
    } else {
        const QByteArray name = m_target->host.toUtf8();
        if (name.isEmpty() || name.size() > 255) {
            fail(QStringLiteral("target host name too long"));
            return;
        }
        request.append(kDomain);
        request.append(static_cast<char>(name.size()));
        request.append(name);
    }
    appendPort(request, m_target->port);
    m_step = Step::reply;
    m_socket->write(request);
}

void Socks5Connector::fail(const QString &reason)
{
    if (m_step == Step::done)
        return;
    // Set before abort() and the signal, so that nothing they set off can report a second outcome.
    m_step = Step::done;
    if (m_socket)
        m_socket->abort();
    emit failed(reason);
}
