/*
 * Runs TCP connections and DNS lookups in user space, over raw IP packets passed in and out as
 * byte arrays. Packets enter through input(), lwIP hands their contents to the TCP and UDP
 * callbacks, and what it sends leaves through deliver() to the Output function. A dial parses an
 * address literal or asks the resolver first, then opens a stream and reports one outcome under
 * one time limit. The resolver keeps pending lookups by query id; the stream buffers both
 * directions around its lwIP control block. The stack must be built first, because its constructor
 * initialises lwIP.
 */
#include "lwip_stack.h"

#include "dns_message.h"

extern "C" {
#include <lwip/init.h>
#include <lwip/ip.h>
#include <lwip/ip_addr.h>
#include <lwip/netif.h>
#include <lwip/pbuf.h>
#include <lwip/tcp.h>
#include <lwip/timeouts.h>
#include <lwip/udp.h>
}

#include <QPointer>
#include <QRandomGenerator>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto kTimerInterval = 25ms;
// Covers the name lookup and the TCP connect together, not each of them.
constexpr auto kDialTimeout = 20s;
constexpr auto kDnsRetry = 1500ms;
// Counted per configured server: with two servers a lookup is sent up to six times before it
// fails.
constexpr int kDnsAttempts = 3;

ip_addr_t toLwip(const QHostAddress &address)
{
    // Converting through text lets one path serve IPv4 and IPv6. The value is zeroed first so that
    // it has defined contents even if ipaddr_aton() rejects the text.
    ip_addr_t out;
    ip_addr_set_zero(&out);
    ipaddr_aton(address.toString().toLatin1().constData(), &out);
    return out;
}

QHostAddress fromLwip(const ip_addr_t *address)
{
    char text[IPADDR_STRLEN_MAX];
    ipaddr_ntoa_r(address, text, sizeof text);
    return QHostAddress(QString::fromLatin1(text));
}

LwipStack *stackOf(struct netif *netif)
{
    // netif_add() stores the stack as the interface state before it calls netifInit(), so this
    // already works there.
    return static_cast<LwipStack *>(netif->state);
}

err_t output4(struct netif *netif, struct pbuf *p, const ip4_addr_t *)
{
    // The next-hop argument is ignored: a point-to-point link has a single peer. The pbuf stays
    // lwIP's, so it is not freed here.
    stackOf(netif)->deliver(p);
    return ERR_OK;
}

err_t output6(struct netif *netif, struct pbuf *p, const ip6_addr_t *)
{
    stackOf(netif)->deliver(p);
    return ERR_OK;
}

err_t netifInit(struct netif *netif)
{
    netif->name[0] = 'w';
    netif->name[1] = 'g';
    netif->output = output4;
    netif->output_ip6 = output6;
    netif->mtu = static_cast<u16_t>(stackOf(netif)->mtu());
#if LWIP_IPV6 && LWIP_ND6_ALLOW_RA_UPDATES
    netif->mtu6 = netif->mtu;
#endif
    netif->flags = 0; // a point-to-point link: no ARP, no broadcast
    return ERR_OK;
}

} // namespace

LwipStack::LwipStack(const WireGuardSettings &settings, Output output, QObject *parent)
    : QObject(parent)
    , m_netif(std::make_unique<struct netif>())
    , m_output(std::move(output))
    , m_addresses(settings.addresses)
    , m_dns(settings.dns)
    , m_mtu(settings.mtu)
{
    // Must come before any other lwIP call, as it sets up the memory pools and protocol state the
    // rest relies on.
    lwip_init();
    ip4_addr_t ip4 = {};
    ip4_addr_t mask = {};
    ip4_addr_t gateway = {};
    for (const IpRange &range : m_addresses) {
        if (range.address.protocol() == QAbstractSocket::IPv4Protocol && !m_hasIpv4) {
            ip4_addr_set_u32(&ip4, lwip_htonl(range.address.toIPv4Address()));
            m_hasIpv4 = true;
        }
    }
    // A /32 of our own: everything else leaves through the default interface, which is this one.
    IP4_ADDR(&mask, 255, 255, 255, 255);
    netif_add(m_netif.get(), &ip4, &mask, &gateway, this, netifInit, ip_input);
    for (const IpRange &range : m_addresses) {
        if (range.address.protocol() != QAbstractSocket::IPv6Protocol)
            continue;
        const ip_addr_t address = toLwip(range.address);
        s8_t index = 0;
        // Adding fails once the interface's IPv6 slots are full; that address is then skipped.
        // Marking it preferred makes it usable as a source at once, and m_hasIpv6 is set only if
        // at least one address went in.
        if (netif_add_ip6_address(m_netif.get(), ip_2_ip6(&address), &index) == ERR_OK) {
            netif_ip6_addr_set_state(m_netif.get(), index, IP6_ADDR_PREFERRED);
            m_hasIpv6 = true;
        }
    }
    netif_set_default(m_netif.get());
    netif_set_link_up(m_netif.get());
    netif_set_up(m_netif.get());

    m_timers.setInterval(kTimerInterval);
    // With no lwIP thread, this tick is what drives its timers. Without it lost TCP segments would
    // not be retransmitted.
    connect(&m_timers, &QTimer::timeout, this, [] { sys_check_timeouts(); });
    m_timers.start();
}

LwipStack::~LwipStack()
{
    // lwIP keeps a plain pointer to the interface in its global list, so it has to be unlinked
    // before m_netif frees it.
    netif_remove(m_netif.get());
}

bool LwipStack::isOwnAddress(const QHostAddress &address) const
{
    return std::any_of(m_addresses.begin(), m_addresses.end(),
                       [&](const IpRange &range) { return range.address.isEqual(address); });
}

void LwipStack::input(const std::uint8_t *packet, std::size_t size)
{
    // lwIP needs the packet in a pbuf of its own, so the caller's bytes are copied. If none can be
    // allocated the packet is dropped, as on a lossy link.
    struct pbuf *p = pbuf_alloc(PBUF_RAW, static_cast<u16_t>(size), PBUF_RAM);
    if (!p)
        return;
    pbuf_take(p, packet, static_cast<u16_t>(size));
    // On ERR_OK the stack has taken ownership of the pbuf; on an error it is still ours to free.
    if (m_netif->input(p, m_netif.get()) != ERR_OK)
        pbuf_free(p);
}

void LwipStack::deliver(struct pbuf *p)
{
    // A packet in one buffer is passed on without a copy. A chained one is flattened into
    // m_scratch, which the next chained packet overwrites, so m_output must use the bytes before
    // it returns.
    if (!p->next) {
        m_output(static_cast<const std::uint8_t *>(p->payload), p->len);
        return;
    }
    m_scratch.resize(p->tot_len);
    pbuf_copy_partial(p, m_scratch.data(), p->tot_len, 0);
    m_output(reinterpret_cast<const std::uint8_t *>(m_scratch.constData()), static_cast<std::size_t>(p->tot_len));
}

// ---- TCP ----

namespace {

err_t tcpConnected(void *arg, struct tcp_pcb *, err_t)
{
    static_cast<LwipTcpStream *>(arg)->connected();
    return ERR_OK;
}

err_t tcpReceived(void *arg, struct tcp_pcb *, struct pbuf *p, err_t)
{
    static_cast<LwipTcpStream *>(arg)->received(p);
    return ERR_OK;
}

err_t tcpSent(void *arg, struct tcp_pcb *, u16_t)
{
    static_cast<LwipTcpStream *>(arg)->flush();
    return ERR_OK;
}

void tcpError(void *arg, err_t err)
{
    static_cast<LwipTcpStream *>(arg)->failed(err);
}

} // namespace

LwipTcpStream::LwipTcpStream(QObject *parent)
    : UpstreamStream(parent)
{}

LwipTcpStream::~LwipTcpStream()
{
    release(false);
}

void LwipTcpStream::release(bool abort)
{
    if (!m_pcb)
        return;
    // Clearing m_pcb and the callbacks first means lwIP can no longer reach a stream that may be
    // in its destructor, and that tcp_abort() does not come back through failed(). A plain close
    // can fail for lack of memory; aborting then still frees the control block.
    struct tcp_pcb *pcb = std::exchange(m_pcb, nullptr);
    tcp_arg(pcb, nullptr);
    tcp_recv(pcb, nullptr);
    tcp_sent(pcb, nullptr);
    tcp_err(pcb, nullptr);
    if (abort || tcp_close(pcb) != ERR_OK)
        tcp_abort(pcb);
}

void LwipTcpStream::connectTo(const QHostAddress &address, quint16 port, std::function<void(bool, QString)> done)
{
    m_done = std::move(done);
    const ip_addr_t target = toLwip(address);
    // The control block takes the address family of the target.
    m_pcb = tcp_new_ip_type(IP_GET_TYPE(&target));
    if (!m_pcb) {
        // Queued, so that done never runs inside connectTo(), and is dropped if the stream is
        // destroyed first.
        QMetaObject::invokeMethod(
            this, [this] { failed(ERR_MEM); }, Qt::QueuedConnection);
        return;
    }
    // Argument and callbacks are in place before tcp_connect(), so an early reset finds its way to
    // this stream.
    tcp_arg(m_pcb, this);
    tcp_recv(m_pcb, tcpReceived);
    tcp_sent(m_pcb, tcpSent);
    tcp_err(m_pcb, tcpError);
    const err_t err = tcp_connect(m_pcb, &target, port, tcpConnected);
    if (err != ERR_OK) {
        release(true);
        QMetaObject::invokeMethod(
            this, [this, err] { failed(err); }, Qt::QueuedConnection);
    }
}

void LwipTcpStream::connected()
{
    // m_done doubles as the "still connecting" flag. It has to be empty before flush() below,
    // which otherwise returns without sending what was written meanwhile.
    if (auto done = std::exchange(m_done, nullptr))
        done(true, {});
    flush();
}

void LwipTcpStream::received(struct pbuf *p)
{
    // lwIP passes a null pbuf when the peer has closed its sending side. Bytes already in m_in
    // stay readable.
    if (!p) {
        m_peerEnded = true;
        emit peerEnded();
        return;
    }
    const qsizetype at = m_in.size();
    m_in.resize(at + p->tot_len);
    pbuf_copy_partial(p, m_in.data() + at, p->tot_len, 0);
    pbuf_free(p);
    // The window reopens only as the proxy reads (read()), so a slow client slows the server.
    emit readyRead();
}

void LwipTcpStream::failed(int err)
{
    m_pcb = nullptr; // lwIP has freed it
    // Noted before m_done is emptied: a failure while connecting is reported through done alone, a
    // later one through peerEnded alone.
    const bool wasConnecting = static_cast<bool>(m_done);
    m_peerEnded = true;
    if (auto done = std::exchange(m_done, nullptr)) {
        const QString reason = err == ERR_RST ? QStringLiteral("connection refused through the tunnel")
                                              : QStringLiteral("no connection through the tunnel (%1)")
                                                    .arg(QString::fromLatin1(lwip_strerr(static_cast<err_t>(err))));
        done(false, reason);
    }
    if (!wasConnecting)
        emit peerEnded();
}

QByteArray LwipTcpStream::read(qint64 max)
{
    QByteArray out = m_in.left(max);
    m_in.remove(0, out.size());
    if (m_pcb) {
        // tcp_recved() takes 16 bits, so a large read is credited in steps: 65536 bytes become
        // 65535 and 1. Once the connection is gone, buffered data is still returned but there is
        // no window to reopen.
        for (qsizetype left = out.size(); left > 0;) {
            const auto step = static_cast<u16_t>(std::min<qsizetype>(left, 0xffff));
            tcp_recved(m_pcb, step);
            left -= step;
        }
    }
    return out;
}

void LwipTcpStream::write(const QByteArray &data)
{
    m_out += data;
    flush();
}

void LwipTcpStream::flush()
{
    // Data written before the connection is up waits in m_out; connected() calls here again.
    if (!m_pcb || m_done)
        return;
    const qsizetype before = m_out.size();
    qsizetype sent = 0;
    while (sent < m_out.size()) {
        // Takes as much as lwIP's send buffer allows. With 20000 bytes queued and room for 8000,
        // 8000 go now and 12000 wait until an acknowledgement calls tcpSent().
        const u16_t room = tcp_sndbuf(m_pcb);
        if (room == 0)
            break;
        const auto length = static_cast<u16_t>(std::min<qsizetype>({qsizetype(room), m_out.size() - sent, 0xffff}));
        if (tcp_write(m_pcb, m_out.constData() + sent, length, TCP_WRITE_FLAG_COPY) != ERR_OK)
            break; // the send queue is full; the next acknowledgement brings us back
        sent += length;
    }
    // Safe to drop at once because TCP_WRITE_FLAG_COPY made lwIP keep its own copy.
    m_out.remove(0, sent);
    tcp_output(m_pcb);
    // Completes a finish() that had to wait for queued data. The connection closes here, and
    // bytesWritten is not emitted for this last part.
    if (m_finishing && m_out.isEmpty()) {
        release(false);
        return;
    }
    if (sent > 0 || before == 0)
        emit bytesWritten();
}

void LwipTcpStream::finish()
{
    m_finishing = true;
    // With data still queued the close is left to flush(), so that nothing written before finish()
    // is lost.
    if (m_out.isEmpty())
        release(false);
}

// ---- DNS ----

struct LwipResolver::Lookup
{
    quint16 id = 0;
    QString name;
    dns::RecordType type = dns::RecordType::a;
    // Counts sends and also picks the server. The value 100 marks a lookup that has switched
    // record type.
    int attempts = 0;
    std::chrono::steady_clock::time_point sentAt;
    // Becomes null when the requester is destroyed; finish() then drops the result.
    QPointer<QObject> context;
    Done done;
};

namespace {

void udpReceived(void *arg, struct udp_pcb *, struct pbuf *p, const ip_addr_t *addr, u16_t port)
{
    static_cast<LwipResolver *>(arg)->datagram(p, fromLwip(addr), port);
}

} // namespace

LwipResolver::LwipResolver(const LwipStack &stack, QObject *parent)
    : QObject(parent)
    , m_stack(stack)
{
    // One socket of either address family serves all lookups, told apart by query id. Port 0 lets
    // lwIP choose the local port.
    m_pcb = udp_new_ip_type(IPADDR_TYPE_ANY);
    if (m_pcb) {
        udp_bind(m_pcb, IP_ANY_TYPE, 0);
        udp_recv(m_pcb, udpReceived, this);
    }
    m_retry.setInterval(250ms);
    connect(&m_retry, &QTimer::timeout, this, &LwipResolver::retry);
}

LwipResolver::~LwipResolver()
{
    if (m_pcb)
        udp_remove(m_pcb);
}

void LwipResolver::resolve(const QString &name, QObject *context, Done done)
{
    auto lookup = std::make_shared<Lookup>();
    do {
        // The id is the key in m_lookups, so one already in use is drawn again. Otherwise the
        // insert would replace a pending lookup and its done would not run.
        lookup->id = static_cast<quint16>(QRandomGenerator::system()->generate());
    } while (m_lookups.contains(lookup->id));
    lookup->name = name;
    // Asks for A records first unless the tunnel has only IPv6; datagram() may switch to the other
    // type later.
    lookup->type = m_stack.hasIpv4() || !m_stack.hasIpv6() ? dns::RecordType::a : dns::RecordType::aaaa;
    lookup->context = context;
    lookup->done = std::move(done);
    // An empty server list has to stop here, as send() takes a remainder by its size.
    if (m_stack.dnsServers().isEmpty() || !m_pcb) {
        QMetaObject::invokeMethod(
            context, [lookup] { lookup->done({}, QStringLiteral("the WireGuard configuration names no DNS server")); },
            Qt::QueuedConnection);
        return;
    }
    // send() dereferences the query without checking it, so a name that yields none is turned away
    // here.
    if (!dns::buildQuery(lookup->id, name, lookup->type)) {
        QMetaObject::invokeMethod(
            context, [lookup] { lookup->done({}, QStringLiteral("%1 is not a valid host name").arg(lookup->name)); },
            Qt::QueuedConnection);
        return;
    }
    m_lookups.insert(lookup->id, lookup);
    send(*lookup);
    // Ticks until retry() finds no lookup left.
    m_retry.start();
}

void LwipResolver::send(Lookup &lookup)
{
    const auto query = dns::buildQuery(lookup.id, lookup.name, lookup.type);
    const QList<QHostAddress> &servers = m_stack.dnsServers();
    // Rotates through the servers: with two of them, attempts 0, 1 and 2 go to the first, the
    // second and the first again.
    const QHostAddress server = servers.at(lookup.attempts % servers.size());
    // Counted and stamped before the allocation, so a failed one is treated like a lost datagram
    // and retry() tries again.
    ++lookup.attempts;
    lookup.sentAt = std::chrono::steady_clock::now();
    struct pbuf *p = pbuf_alloc(PBUF_TRANSPORT, static_cast<u16_t>(query->size()), PBUF_RAM);
    if (!p)
        return;
    pbuf_take(p, query->constData(), static_cast<u16_t>(query->size()));
    const ip_addr_t to = toLwip(server);
    udp_sendto(m_pcb, p, &to, 53);
    // udp_sendto() does not take ownership of the pbuf.
    pbuf_free(p);
}

void LwipResolver::retry()
{
    const auto now = std::chrono::steady_clock::now();
    // Works on a copy of the keys, because finish() removes entries during the loop.
    const QList<quint16> ids = m_lookups.keys();
    for (const quint16 id : ids) {
        const auto lookup = m_lookups.value(id);
        if (!lookup || now - lookup->sentAt < kDnsRetry)
            continue;
        // With two servers the limit is 6, so the lookup fails once the sixth query has waited 1.5
        // s. A switched lookup stands at 101 by then and gets no resend.
        if (lookup->attempts >= kDnsAttempts * m_stack.dnsServers().size())
            finish(id, {}, QStringLiteral("%1 could not be resolved through the tunnel").arg(lookup->name));
        else
            send(*lookup);
    }
    if (m_lookups.isEmpty())
        m_retry.stop();
}

void LwipResolver::datagram(struct pbuf *p, const QHostAddress &from, quint16 port)
{
    QByteArray packet(p->tot_len, Qt::Uninitialized);
    pbuf_copy_partial(p, packet.data(), p->tot_len, 0);
    pbuf_free(p);
    // Only replies from port 53 of a configured server count, and the two bytes of the id must be
    // there.
    if (port != 53 || !m_stack.dnsServers().contains(from) || packet.size() < 2)
        return;
    // The id is in network byte order: bytes 0x12 0x34 give 0x1234.
    const auto id = static_cast<quint16>(quint8(packet[0]) << 8 | quint8(packet[1]));
    const auto lookup = m_lookups.value(id);
    if (!lookup)
        return;
    const dns::Answer answer = dns::parseResponse(packet, id, lookup->type);
    // The lookup stays pending, so a proper answer or a resend can still complete it.
    if (!answer.valid)
        return;
    if (!answer.addresses.isEmpty()) {
        finish(id, answer.addresses, {});
        return;
    }
    // No A record: try AAAA when the tunnel has an IPv6 address, and the other way round.
    const bool canSwitch = lookup->type == dns::RecordType::a ? m_stack.hasIpv6() : m_stack.hasIpv4();
    // Code 0 without addresses means the name exists but has no record of this type, so the other
    // type is worth asking for. Any other code fails at once.
    if (answer.rcode == 0 && canSwitch && lookup->attempts < 100) {
        lookup->type = lookup->type == dns::RecordType::a ? dns::RecordType::aaaa : dns::RecordType::a;
        lookup->attempts = 100; // only one switch
        send(*lookup);
        return;
    }
    finish(id, {}, QStringLiteral("%1 could not be resolved through the tunnel").arg(lookup->name));
}

void LwipResolver::finish(quint16 id, QList<QHostAddress> addresses, const QString &error)
{
    // Taking the entry out first makes a second finish for the same id do nothing. The call is
    // queued so that done runs outside lwIP's receive callback.
    const auto lookup = m_lookups.take(id);
    if (!lookup || !lookup->context)
        return;
    QMetaObject::invokeMethod(
        lookup->context, [lookup, addresses, error] { lookup->done(addresses, error); }, Qt::QueuedConnection);
}

// ---- Dialing ----

UpstreamDial *LwipDialer::dial(const QString &host, quint16 port, QObject *parent)
{
    auto *dial = new UpstreamDial(parent);
    auto *limit = new QTimer(dial);
    // Exactly one outcome, whichever of the time limit, the lookup or the connection comes first.
    auto settle = [dial, limit](UpstreamStream *stream, const QString &reason) {
        // The running timer is the "undecided" flag. After a timeout or an earlier result it is
        // inactive, so a late one is ignored.
        if (!limit->isActive())
            return;
        limit->stop();
        if (stream)
            emit dial->ready(stream);
        else
            emit dial->failed(reason);
    };
    limit->setSingleShot(true);
    QObject::connect(limit, &QTimer::timeout, dial,
                     [dial] { emit dial->failed(QStringLiteral("no answer through the tunnel")); });
    limit->start(kDialTimeout);

    auto open = [this, dial, port, settle](const QHostAddress &address) {
        // Our own address and loopback never leave the stack; the tunnel has nothing there.
        if (address.isLoopback() || address.isNull() || m_stack.isOwnAddress(address)) {
            settle(nullptr, QStringLiteral("%1 cannot be reached through the tunnel").arg(address.toString()));
            return;
        }
        // The dial owns the stream, so a failed or late one is deleted with it. Whoever receives
        // ready must take over the stream before deleting the dial.
        auto *stream = new LwipTcpStream(dial);
        stream->connectTo(address, port,
                          [stream, settle](bool ok, const QString &reason) { settle(ok ? stream : nullptr, reason); });
    };
    QHostAddress literal;
    if (literal.setAddress(host)) {
        // Queued so that the caller can connect to the dial's signals before an outcome is
        // emitted.
        QMetaObject::invokeMethod(
            dial, [open, literal] { open(literal); }, Qt::QueuedConnection);
        return dial;
    }
    // The dial is the context, so deleting it cancels the callback. Only the first address is
    // tried.
    m_resolver.resolve(host, dial, [open, settle](const QList<QHostAddress> &addresses, const QString &error) {
        if (addresses.isEmpty())
            settle(nullptr, error);
        else
            open(addresses.first());
    });
    return dial;
}
