#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpSocket>

#include <optional>
#include <utility>

// The upstream SOCKS5 server and the credentials for it (RFC 1929; empty user: none offered).
struct Socks5Upstream
{
    QHostAddress address;
    quint16 port = 0;
    QByteArray user;
    QByteArray pass;
};

// One connection through a SOCKS5 server (RFC 1928): greeting, optional user name and password
// authentication, then CONNECT to the target. Without a target it stops after authentication,
// which is how the engine checks the server before it announces itself.
class Socks5Connector : public QObject
{
    Q_OBJECT

public:
    struct Target
    {
        QString host; // an IP literal or a name the server resolves
        quint16 port = 0;
    };

    Socks5Connector(Socks5Upstream upstream, std::optional<Target> target, QObject *parent = nullptr);
    // Starts connecting; exactly one of ready() or failed() follows.
    void start();
    // The socket once ready(), handed over to the caller (who becomes its parent).
    QTcpSocket *takeSocket();
    // Bytes that arrived from the target together with the server's reply.
    QByteArray takeLeftover() { return std::exchange(m_buffer, {}); }

signals:
    void ready();
    void failed(const QString &reason);

private:
    enum class Step { connecting, method, auth, reply, done };

    void onConnected();
    void onReadyRead();
    void onError();
    void sendRequest();
    void fail(const QString &reason);

    Socks5Upstream m_upstream;
    std::optional<Target> m_target;
    QPointer<QTcpSocket> m_socket;
    QByteArray m_buffer;
    Step m_step = Step::connecting;
};
