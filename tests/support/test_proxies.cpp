#include "support/test_proxies.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkProxy>
#include <QPointer>
#include <QTcpSocket>
#include <QThread>

#include <stdexcept>

namespace test_support {

// Port 0 makes the system choose. The probe closes on return, which releases the port for the
// program that is to bind it.
quint16 freeLocalPort()
{
    QTcpServer probe;
    probe.setProxy(QNetworkProxy::NoProxy);
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free port on 127.0.0.1");
    return probe.serverPort();
}

// --- LoopbackNames ------------------------------------------------------------------------------

namespace {

// One tunnel: reads the request head, connects to 127.0.0.1:<port>, then copies both ways.
class NameTunnel : public QObject
{
public:
    // Takes over the client socket, which is then deleted with the tunnel. The seen list belongs
    // to the server, the tunnel's parent, and must outlive it.
    NameTunnel(QTcpSocket *client, QStringList *seen, QObject *parent)
        : QObject(parent)
        , m_client(client)
        , m_seen(seen)
    {
        client->setParent(this);
        QObject::connect(client, &QTcpSocket::readyRead, this, &NameTunnel::read);
        QObject::connect(client, &QTcpSocket::disconnected, this, &NameTunnel::clientGone);
    }

private:
    void read()
    {
        // A target exists once the head has been handled; from then on client bytes are passed
        // along unread.
        if (m_target) {
            m_target->write(m_client->readAll());
            return;
        }
        m_head += m_client->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        // Expects method, target and version, as in "CONNECT a.test:443 HTTP/1.1"; anything else
        // drops the client.
        const QList<QByteArray> start = m_head.left(m_head.indexOf("\r\n")).split(' ');
        if (start.size() != 3) {
            m_client->abort();
            return;
        }
        QByteArray authority;
        QByteArray forward;
        const bool tunnel = start[0] == "CONNECT";
        if (tunnel) {
            authority = start[1];
            // Bytes that came right behind the head already belong to the tunnel and must reach
            // the target.
            forward = m_head.mid(end + 4);
        } else {
            // "http://host:port/path" -> "/path", the rest of the request as it came.
            const QByteArray rest = start[1].mid(start[1].indexOf("://") + 3);
            const qsizetype slash = rest.indexOf('/');
            authority = slash < 0 ? rest : rest.left(slash);
            const QByteArray path = slash < 0 ? QByteArray("/") : rest.mid(slash);
            // Only the request line is rebuilt. Headers and any body bytes already received follow
            // from the first line end.
            forward = start[0] + ' ' + path + ' ' + start[2] + m_head.mid(m_head.indexOf("\r\n"));
        }
        const qsizetype colon = authority.lastIndexOf(':');
        const QByteArray host = authority.left(colon);
        const quint16 port = colon < 0 ? 80 : authority.mid(colon + 1).toUShort();
        // Recorded before the check below, so refused names appear in the list as well.
        m_seen->append(QString::fromLatin1((tunnel ? "CONNECT " : "GET ") + authority));
        // A port that is not a number or exceeds 65535 parses as 0 and is refused like a foreign
        // name.
        if (!host.endsWith(".test") || port == 0) {
            m_client->write("HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            m_client->disconnectFromHost();
            return;
        }
        m_target = new QTcpSocket(this);
        m_target->setProxy(QNetworkProxy::NoProxy);
        // The client hears of success only once the target is connected, and before any target
        // data can arrive.
        QObject::connect(m_target, &QTcpSocket::connected, this, [this, tunnel, forward] {
            if (tunnel)
                m_client->write("HTTP/1.1 200 Connection established\r\n\r\n");
            if (!forward.isEmpty())
                m_target->write(forward);
        });
        QObject::connect(m_target, &QTcpSocket::readyRead, this, [this] { m_client->write(m_target->readAll()); });
        // Passes on what is still unread before closing; disconnectFromHost() lets pending writes
        // go out first.
        QObject::connect(m_target, &QTcpSocket::disconnected, this, [this] {
            m_client->write(m_target->readAll());
            m_client->disconnectFromHost();
        });
        // A connection that was never made emits no disconnected(), so the client is let go here.
        QObject::connect(m_target, &QTcpSocket::errorOccurred, this, [this] {
            if (m_target->state() != QAbstractSocket::ConnectedState)
                m_client->disconnectFromHost();
        });
        m_target->connectToHost(QHostAddress::LocalHost, port);
    }

    void clientGone()
    {
        if (m_target)
            m_target->disconnectFromHost();
        // Deferred, because this runs inside a signal of a socket that the tunnel owns.
        deleteLater();
    }

    QTcpSocket *m_client;
    QPointer<QTcpSocket> m_target;
    QStringList *m_seen;
    QByteArray m_head;
};

} // namespace

LoopbackNames::LoopbackNames(QObject *parent)
    : QTcpServer(parent)
{
    setProxy(QNetworkProxy::NoProxy);
    if (!listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("LoopbackNames could not listen");
}

// Takes the raw descriptor itself, so these clients do not enter the server's queue of pending
// connections. The tunnel deletes itself when its client leaves, or with the server.
void LoopbackNames::incomingConnection(qintptr descriptor)
{
    auto *client = new QTcpSocket;
    if (!client->setSocketDescriptor(descriptor)) {
        delete client;
        return;
    }
    new NameTunnel(client, &m_seen, this);
}

// --- processes ----------------------------------------------------------------------------------

ProxyProcess::~ProxyProcess()
{
    // Asks politely first and kills after three seconds, then waits again so the process is
    // reaped.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

void ProxyProcess::start(const QString &program, const QStringList &arguments, quint16 port)
{
    m_port = port;
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Discarded output needs no reader, so the program cannot block on a full pipe.
    m_process.setStandardOutputFile(QProcess::nullDevice());
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(5000))
        throw std::runtime_error((QStringLiteral("could not start ") + program).toStdString());
    // A started process may not be listening yet, so the port is tried for up to 10 seconds, with
    // 200 ms per attempt and 50 ms between attempts.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        if (m_process.state() == QProcess::NotRunning)
            throw std::runtime_error((program + QStringLiteral(" ended at start")).toStdString());
        QTcpSocket probe;
        probe.setProxy(QNetworkProxy::NoProxy);
        probe.connectToHost(QHostAddress::LocalHost, port);
        if (probe.waitForConnected(200)) {
            probe.abort();
            return;
        }
        QThread::msleep(50);
    }
    throw std::runtime_error((program + QStringLiteral(" did not listen")).toStdString());
}

TinyProxy::TinyProxy(const Options &options)
{
    const quint16 port = freeLocalPort();
    QByteArray conf = "Port " + QByteArray::number(port) +
                      "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\nLogLevel Critical\nDisableViaHeader Yes\n"
                      "Allow 127.0.0.1\n";
    if (!options.user.isEmpty())
        conf += "BasicAuth " + options.user + ' ' + options.pass + '\n';
    if (options.upstream)
        conf += "Upstream http 127.0.0.1:" + QByteArray::number(*options.upstream) + " \".test\"\n";
    const QString path = m_dir.filePath(QStringLiteral("tinyproxy.conf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(conf) != conf.size())
        throw std::runtime_error("could not write the tinyproxy configuration");
    // Flushes the configuration to disk before the program reads it.
    file.close();
    // With -d tinyproxy stays in the foreground, so the process held here is the proxy itself and
    // stopping it ends the proxy.
    start(QStringLiteral("tinyproxy"), {QStringLiteral("-d"), QStringLiteral("-c"), path}, port);
}

// All settings go on the command line; user and password are passed together or not at all.
Microsocks::Microsocks(const Options &options)
{
    const quint16 port = freeLocalPort();
    QStringList args{QStringLiteral("-i"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)};
    if (!options.user.isEmpty())
        args << QStringLiteral("-u") << QString::fromUtf8(options.user) << QStringLiteral("-P")
             << QString::fromUtf8(options.pass);
    start(QStringLiteral("microsocks"), args, port);
}

} // namespace test_support
