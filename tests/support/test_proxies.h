#pragma once

// Real proxy servers on 127.0.0.1 for routing tests, started and stopped by the test itself.
//
//   LoopbackNames names;                                   // "*.test" -> 127.0.0.1, same port
//   TinyProxy proxy({.user = "alice", .pass = "s3cret", .upstream = names.port()});
//   Microsocks socks({.user = "bob", .pass = "pw"});
//
// Qt never asks the application proxy factory about localhost or 127.x targets, and the
// proxies resolve names through the system resolver, which knows no test names. So tests
// address their fake servers as "target.test:<port>" / "trace.test:<port>": tinyproxy hands
// every "*.test" request to LoopbackNames (its Upstream), which connects it to 127.0.0.1 at
// the same port. The test certificate names both hosts.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>

#include <optional>

namespace test_support {

// A free TCP port on 127.0.0.1 at the time of asking.
quint16 freeLocalPort();

// An HTTP proxy that serves "*.test" names (absolute requests and CONNECT) from 127.0.0.1.
class LoopbackNames : public QTcpServer
{
    Q_OBJECT

public:
    explicit LoopbackNames(QObject *parent = nullptr);
    [[nodiscard]] quint16 port() const { return serverPort(); }
    // "CONNECT host:port" or "GET host:port", one per tunnel, in arrival order.
    [[nodiscard]] const QStringList &seen() const { return m_seen; }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    QStringList m_seen;
};

// A child process that serves on a port of 127.0.0.1; stopped (and waited for) on destruction.
class ProxyProcess
{
public:
    ProxyProcess() = default;
    ~ProxyProcess();
    ProxyProcess(const ProxyProcess &) = delete;
    ProxyProcess &operator=(const ProxyProcess &) = delete;

    [[nodiscard]] quint16 port() const { return m_port; }

protected:
    // Starts the program and waits until the port accepts connections; throws when it does not.
    void start(const QString &program, const QStringList &arguments, quint16 port);

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Debian's tinyproxy in the foreground with a configuration of our own.
class TinyProxy : public ProxyProcess
{
public:
    struct Options
    {
        QByteArray user; // BasicAuth when not empty
        QByteArray pass;
        std::optional<quint16> upstream; // LoopbackNames for "*.test" names
    };
    explicit TinyProxy(const Options &options);

private:
    QTemporaryDir m_dir;
};

// Debian's microsocks, optionally with a user name and password.
class Microsocks : public ProxyProcess
{
public:
    struct Options
    {
        QByteArray user;
        QByteArray pass;
    };
    explicit Microsocks(const Options &options);
};

} // namespace test_support
