#pragma once

#include "upstream.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

// The local HTTP proxy: plain requests in absolute form and CONNECT tunnels, each carried over
// its own upstream connection (SOCKS5 or the WireGuard tunnel, as the dialer decides). Every
// client is served by its own session, driven by socket events, so a slow connection never
// holds up another.
class ProxyServer : public QTcpServer
{
    Q_OBJECT

public:
    // The dialer outlives the server.
    explicit ProxyServer(Dialer *dialer, QObject *parent = nullptr);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    Dialer *m_dialer;
};

// One client of the proxy, from its request head to the end of the tunnel.
class ProxySession : public QObject
{
    Q_OBJECT

public:
    ProxySession(QTcpSocket *client, Dialer *dialer, QObject *parent);

private:
    void readHead();
    void openUpstream(const QString &host, quint16 port);
    void upstreamReady(UpstreamStream *stream);
    void refuse(int status, const QByteArray &reason, const QByteArray &detail = {});
    void pump();

    Dialer *m_dialer;
    QPointer<QTcpSocket> m_client;
    QPointer<UpstreamStream> m_target;
    QByteArray m_head;
    // What goes to the target first: the rewritten request head and any body bytes read with it.
    QByteArray m_forward;
    bool m_tunnel = false;
    bool m_piping = false;
    bool m_clientGone = false;
    bool m_closing = false;
};
