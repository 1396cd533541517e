/*
 * Adapts SOCKS5 connections to the proxy's stream and dialer interfaces: a dial yields a TcpStream
 * that owns the connected socket and first hands out the bytes read during negotiation.
 */
#pragma once

#include "socks5_connector.h"
#include "upstream.h"

#include <QPointer>
#include <QTcpSocket>

// A QTcpSocket as an upstream stream.
class TcpStream : public UpstreamStream
{
    Q_OBJECT

public:
    TcpStream(QTcpSocket *socket, QByteArray leftover, QObject *parent);
    void write(const QByteArray &data) override;
    QByteArray read(qint64 max) override;
    [[nodiscard]] qint64 bytesAvailable() const override;
    [[nodiscard]] qint64 bytesToWrite() const override;
    [[nodiscard]] bool peerFinished() const override { return m_ended; }
    void finish() override;

private:
    // Guarded, so that once the socket is gone reads return nothing and writes are dropped.
    QPointer<QTcpSocket> m_socket;
    QByteArray m_leftover;
    bool m_ended = false;
};

// Connections through the SOCKS5 server; the server resolves names.
class Socks5Dialer : public Dialer
{
public:
    explicit Socks5Dialer(Socks5Upstream upstream)
        : m_upstream(std::move(upstream))
    {}
    UpstreamDial *dial(const QString &host, quint16 port, QObject *parent) override;

private:
    Socks5Upstream m_upstream;
};
