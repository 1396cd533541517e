#pragma once

#include "socks5_connector.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// The local HTTP proxy: plain requests in absolute form and CONNECT tunnels, each carried over
// its own SOCKS5 connection. Every client is served by its own session, driven by socket
// events, so a slow connection never holds up another.
class ProxyServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit ProxyServer(Socks5Upstream upstream, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Socks5Upstream m_upstream;
};

// One client of the proxy, from its request head to the end of the tunnel.
class ProxySession : public QObject
{
    Q_OBJECT

public:
    ProxySession(QTcpSocket *client, const Socks5Upstream &upstream, QObject *parent);

private:
    void readHead();
    void openUpstream(const QString &host, quint16 port);
    void upstreamReady();
    void refuse(int status, const QByteArray &reason, const QByteArray &detail = {});
    void pipe(QTcpSocket *from, QTcpSocket *to);
    void closed(QTcpSocket *which);

    Socks5Upstream m_upstream;
    QPointer<QTcpSocket> m_client;
    QPointer<QTcpSocket> m_target;
    QPointer<Socks5Connector> m_connector;
    QByteArray m_head;
    // What goes to the target first: the rewritten request head and any body bytes read with it.
    QByteArray m_forward;
    bool m_tunnel = false;
    bool m_piping = false;
};
