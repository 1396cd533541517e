#pragma once

#include "upstream.h"
#include "wireguard_config.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTimer>

#include <functional>
#include <memory>

struct netif;
struct tcp_pcb;
struct udp_pcb;
struct pbuf;

// lwIP, the user-space TCP/IP stack, with one network interface that is the tunnel: the
// [Interface] Address and MTU are its own, packets it sends go to `output`, packets from the
// tunnel come in through input(). lwIP keeps global state, so a process has one stack. Every
// call happens on the thread that made the stack; lwIP's own thread is never started.
class LwipStack : public QObject
{
    Q_OBJECT

public:
    using Output = std::function<void(const std::uint8_t *, std::size_t)>;

    LwipStack(const WireGuardSettings &settings, Output output, QObject *parent = nullptr);
    ~LwipStack() override;

    void input(const std::uint8_t *packet, std::size_t size);
    [[nodiscard]] const QList<QHostAddress> &dnsServers() const { return m_dns; }
    [[nodiscard]] bool isOwnAddress(const QHostAddress &address) const;
    [[nodiscard]] bool hasIpv6() const { return m_hasIpv6; }
    [[nodiscard]] bool hasIpv4() const { return m_hasIpv4; }

    // lwIP's output path: one IP packet for the tunnel.
    void deliver(struct pbuf *p);
    [[nodiscard]] int mtu() const { return m_mtu; }

private:
    std::unique_ptr<struct netif> m_netif;
    Output m_output;
    QList<IpRange> m_addresses;
    QList<QHostAddress> m_dns;
    int m_mtu;
    bool m_hasIpv4 = false;
    bool m_hasIpv6 = false;
    QByteArray m_scratch;
    QTimer m_timers;
};

// One TCP connection inside the tunnel.
class LwipTcpStream : public UpstreamStream
{
    Q_OBJECT

public:
    explicit LwipTcpStream(QObject *parent = nullptr);
    ~LwipTcpStream() override;

    // Starts connecting; done(true) once established, done(false, reason) otherwise.
    void connectTo(const QHostAddress &address, quint16 port, std::function<void(bool, QString)> done);

    void write(const QByteArray &data) override;
    QByteArray read(qint64 max) override;
    [[nodiscard]] qint64 bytesAvailable() const override { return m_in.size(); }
    [[nodiscard]] qint64 bytesToWrite() const override { return m_out.size(); }
    [[nodiscard]] bool peerFinished() const override { return m_peerEnded; }
    void finish() override;

    // lwIP's events, called by its callbacks.
    void connected();
    void received(struct pbuf *p);
    void failed(int err);
    void flush();

private:
    void release(bool abort);

    struct tcp_pcb *m_pcb = nullptr;
    QByteArray m_in;
    QByteArray m_out;
    bool m_peerEnded = false;
    bool m_finishing = false;
    std::function<void(bool, QString)> m_done;
};

// Name lookups through the tunnel, with the configuration's DNS servers, over lwIP's UDP.
class LwipResolver : public QObject
{
    Q_OBJECT

public:
    using Done = std::function<void(QList<QHostAddress> addresses, QString error)>;

    LwipResolver(const LwipStack &stack, QObject *parent = nullptr);
    ~LwipResolver() override;
    void resolve(const QString &name, QObject *context, Done done);

    void datagram(struct pbuf *p, const QHostAddress &from, quint16 port);

private:
    struct Lookup;
    void send(Lookup &lookup);
    void retry();
    void finish(quint16 id, QList<QHostAddress> addresses, const QString &error);

    const LwipStack &m_stack;
    struct udp_pcb *m_pcb = nullptr;
    QHash<quint16, std::shared_ptr<Lookup>> m_lookups;
    QTimer m_retry;
};

// The proxy's connections through the tunnel.
class LwipDialer : public Dialer
{
public:
    LwipDialer(LwipStack &stack, LwipResolver &resolver)
        : m_stack(stack)
        , m_resolver(resolver)
    {}
    UpstreamDial *dial(const QString &host, quint16 port, QObject *parent) override;

private:
    LwipStack &m_stack;
    LwipResolver &m_resolver;
};
