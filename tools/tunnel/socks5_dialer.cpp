/*
 * Turns a finished SOCKS5 negotiation into a readable and writable stream. dial() hangs a
 * connector below a new UpstreamDial; when the connector reports ready(), its leftover bytes and
 * socket move into a TcpStream, which serves the leftover before anything from the socket. Until
 * the receiver takes the stream over, deleting the dial ends the whole attempt.
 */
#include "socks5_dialer.h"

namespace {
constexpr qint64 kSocketReadBuffer = 256 * 1024;
}

TcpStream::TcpStream(QTcpSocket *socket, QByteArray leftover, QObject *parent)
    : UpstreamStream(parent)
    , m_socket(socket)
    , m_leftover(std::move(leftover))
{
    socket->setParent(this);
    // Unread bytes stay in the kernel, whose window then holds the server back.
    socket->setReadBufferSize(kSocketReadBuffer);
    connect(socket, &QTcpSocket::readyRead, this, &UpstreamStream::readyRead);
    connect(socket, &QTcpSocket::bytesWritten, this, &UpstreamStream::bytesWritten);
    // A remote close raises both signals below; the exchange lets peerEnded() out once.
    const auto ended = [this] {
        if (!std::exchange(m_ended, true))
            emit peerEnded();
    };
    connect(socket, &QTcpSocket::disconnected, this, ended);
    connect(socket, &QTcpSocket::errorOccurred, this, ended);
    // No signal here, as nobody can be connected yet: the receiver has to ask peerFinished().
    if (socket->state() != QAbstractSocket::ConnectedState)
        m_ended = true;
}

void TcpStream::write(const QByteArray &data)
{
    if (m_socket)
        m_socket->write(data);
}

QByteArray TcpStream::read(qint64 max)
{
    // A read may return less than max while the socket holds more: with 10 leftover bytes and max
    // 4096 it returns 10.
    if (!m_leftover.isEmpty()) {
        QByteArray out = m_leftover.left(max);
        m_leftover.remove(0, out.size());
        return out;
    }
    return m_socket ? m_socket->read(max) : QByteArray();
}

qint64 TcpStream::bytesAvailable() const
{
    return m_leftover.size() + (m_socket ? m_socket->bytesAvailable() : 0);
}

qint64 TcpStream::bytesToWrite() const
{
    return m_socket ? m_socket->bytesToWrite() : 0;
}

void TcpStream::finish()
{
    if (m_socket && m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->disconnectFromHost();
}

UpstreamDial *Socks5Dialer::dial(const QString &host, quint16 port, QObject *parent)
{
    auto *dial = new UpstreamDial(parent);
    auto *connector = new Socks5Connector(m_upstream, Socks5Connector::Target{host, port}, dial);
    QObject::connect(connector, &Socks5Connector::ready, dial, [dial, connector] {
        const QByteArray leftover = connector->takeLeftover();
        QTcpSocket *socket = connector->takeSocket();
        auto *stream = new TcpStream(socket, leftover, dial);
        // Deferred because the connector is still inside its own emit.
        connector->deleteLater();
        emit dial->ready(stream);
    });
    QObject::connect(connector, &Socks5Connector::failed, dial, &UpstreamDial::failed);
    connector->start();
    return dial;
}
