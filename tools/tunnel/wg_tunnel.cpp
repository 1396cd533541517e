/*
 * Moves IP packets between the caller and one peer, with the current session for sending and the
 * previous one kept for late arrivals. sendIp() seals a packet, or queues it and starts a
 * handshake. The socket notifier leads to receiveDatagram(), which installs the keys of a
 * response, sends what was queued and hands data messages to consumeData(). m_roundStarted marks a
 * handshake round in progress; tick() retries or ends it and acts on the deadlines that the other
 * methods set. Nothing here takes a lock, so calls belong on the thread of the object's event
 * loop.
 */
#include "wg_tunnel.h"

#include <QDateTime>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr std::size_t kMaxQueue = 1024;
// The counter is the cipher's nonce and must not wrap under one key: sending asks for new keys
// after 2^60 messages, and a session ends 8192 short of the largest 64-bit value.
constexpr std::uint64_t kRekeyAfterMessages = std::uint64_t(1) << 60;
constexpr std::uint64_t kRejectAfterMessages = ~std::uint64_t(0) - (std::uint64_t(1) << 13);
constexpr std::size_t kMaxDatagram = 65536;
constexpr int kSocketBuffer = 4 * 1024 * 1024;
constexpr auto kTickInterval = 100ms;

std::int64_t unixNanos()
{
    return QDateTime::currentMSecsSinceEpoch() * 1000000;
}

// Returns false for an address that is neither IPv4 nor IPv6, and length is then left unset. Port
// and IPv4 address are converted to network byte order; the 16 IPv6 bytes already are in it.
bool toSockaddr(const QHostAddress &address, quint16 port, sockaddr_storage &out, socklen_t &length)
{
    std::memset(&out, 0, sizeof out);
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto *in = reinterpret_cast<sockaddr_in *>(&out);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(address.toIPv4Address());
        length = sizeof(sockaddr_in);
        return true;
    }
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto *in6 = reinterpret_cast<sockaddr_in6 *>(&out);
        in6->sin6_family = AF_INET6;
        in6->sin6_port = htons(port);
        const Q_IPV6ADDR ip = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, ip.c, 16);
        length = sizeof(sockaddr_in6);
        return true;
    }
    return false;
}

QHostAddress fromSockaddr(const sockaddr_storage &in, quint16 &port)
{
    if (in.ss_family == AF_INET) {
        const auto *v4 = reinterpret_cast<const sockaddr_in *>(&in);
        port = ntohs(v4->sin_port);
        return QHostAddress(ntohl(v4->sin_addr.s_addr));
    }
    if (in.ss_family == AF_INET6) {
        const auto *v6 = reinterpret_cast<const sockaddr_in6 *>(&in);
        port = ntohs(v6->sin6_port);
        QHostAddress address(reinterpret_cast<const quint8 *>(&v6->sin6_addr));
        // A v4 peer seen through a dual-stack socket.
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok);
        return ok ? QHostAddress(v4) : address;
    }
    port = 0;
    return {};
}

wg::Identity identityOf(const WireGuardSettings &settings)
{
    wg::Identity identity;
    identity.privateKey = settings.privateKey;
    identity.publicKey = wg::publicKey(settings.privateKey);
    identity.peerPublicKey = settings.peerPublicKey;
    identity.presharedKey = settings.presharedKey;
    return identity;
}

} // namespace

// The class declares m_identity before m_handshake, so it is filled when the handshake is built
// from it; swapping those members would break this.
WgTunnel::WgTunnel(const WireGuardSettings &settings, WgTimings timings, QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_timings(timings)
    , m_identity(identityOf(settings))
    , m_handshake(m_identity)
    , m_buffer(kMaxDatagram + 64)
{
    // m_identity has its copy of the private key by now, and nothing later reads the one in
    // m_settings.
    wg::wipe(m_settings.privateKey.data(), m_settings.privateKey.size());
    m_tick.setInterval(kTickInterval);
    connect(&m_tick, &QTimer::timeout, this, &WgTunnel::tick);
}

WgTunnel::~WgTunnel()
{
    // The notifier has to go before its descriptor is closed, or it would watch a number the
    // system may already have given to another file.
    m_notifier.reset();
    if (m_fd >= 0)
        ::close(m_fd);
    wg::wipe(&m_identity, sizeof m_identity);
    if (m_current)
        wg::wipe(&m_current->keys, sizeof m_current->keys);
    if (m_previous)
        wg::wipe(&m_previous->keys, sizeof m_previous->keys);
}

// A datagramSink must be set before this call, because it decides whether a socket is opened at
// all. error must not be null: it is written on failure.
bool WgTunnel::start(QString *error)
{
    if (!datagramSink) {
        const int family = m_settings.endpoint.protocol() == QAbstractSocket::IPv6Protocol ? AF_INET6 : AF_INET;
        // Non-blocking, since readSocket() reads until nothing is left and would otherwise stall
        // the event loop.
        m_fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (m_fd < 0) {
            *error = QStringLiteral("cannot open a UDP socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        int size = kSocketBuffer;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        sockaddr_storage local{};
        socklen_t length = sizeof local;
        if (::getsockname(m_fd, reinterpret_cast<sockaddr *>(&local), &length) == 0)
            fromSockaddr(local, m_localPort);
        m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
        connect(m_notifier.get(), &QSocketNotifier::activated, this, &WgTunnel::readSocket);
    }
    m_tick.start();
    initiate();
    return true;
}

void WgTunnel::readSocket()
{
    // Drain a bounded batch, so that timers and the proxy get their turn under full load.
    for (int i = 0; i < 256; ++i) {
        sockaddr_storage from{};
        socklen_t length = sizeof from;
        const ssize_t got =
            ::recvfrom(m_fd, m_buffer.data(), kMaxDatagram, 0, reinterpret_cast<sockaddr *>(&from), &length);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // EAGAIN: drained. ECONNREFUSED and the like: an ICMP answer, which proves nothing
            // (anyone can send one); the handshake timers decide.
            return;
        }
        quint16 port = 0;
        const QHostAddress address = fromSockaddr(from, port);
        // The bytes must be used up before this returns, as the next read overwrites m_buffer. An
        // empty datagram (got is 0) is passed on too, and classify() refuses it as too short.
        receiveDatagram(m_buffer.data(), static_cast<std::size_t>(got), address, port);
    }
}

void WgTunnel::receiveDatagram(const std::uint8_t *data, std::size_t size, const QHostAddress &from, quint16 port)
{
    // The client talks to its configured endpoint only; it does not follow a roaming server.
    if (port != m_settings.endpointPort || !from.isEqual(m_settings.endpoint, QHostAddress::TolerantConversion)) {
        ++m_stats.dropped;
        return;
    }
    const auto message = wg::classify({data, size});
    if (!message) {
        ++m_stats.dropped;
        return;
    }
    const auto now = Clock::now();
    switch (message->type) {
    case wg::MessageType::response: {
        auto keys = m_handshake.consumeResponse(*message);
        if (!keys) {
            ++m_stats.dropped;
            return;
        }
        // The session before last is wiped, and the one in use becomes m_previous, so that data
        // the server sealed before it switched keys can still be opened.
        if (m_previous)
            wg::wipe(&m_previous->keys, sizeof m_previous->keys);
        m_previous = std::move(m_current);
        // A new object rather than changed keys: the send counter restarts at 0 and the replay
        // window is empty, as new keys require.
        m_current.emplace();
        m_current->keys = *keys;
        m_current->created = now;
        wg::wipe(&*keys, sizeof *keys);
        // Ends the round, which stops the retries in tick() and lets later traffic start another.
        m_roundStarted.reset();
        m_lastReceived = now;
        ++m_stats.handshakes;
        // The server switches to the new keys when it sees them used: send at once.
        if (m_queue.empty())
            sendKeepalive();
        else
            flushQueue();
        emit established();
        return;
    }
    // A cookie does not end the round. It goes into the next initiation, which tick() sends once
    // the retry delay is over.
    case wg::MessageType::cookieReply:
        if (m_handshake.consumeCookieReply(*message, now))
            ++m_stats.cookiesTaken;
        else
            ++m_stats.dropped;
        return;
    case wg::MessageType::data:
        consumeData(*message);
        return;
    case wg::MessageType::initiation:
        // We never answer handshakes: this side always initiates.
        ++m_stats.dropped;
        return;
    }
}

// Refuses by index, age and counter before spending time on decryption. Timers and the replay
// window change only after the tag has proved the packet genuine.
void WgTunnel::consumeData(const wg::Message &message)
{
    const auto now = Clock::now();
    Session *session = nullptr;
    if (m_current && m_current->keys.localIndex == message.receiver)
        session = &*m_current;
    else if (m_previous && m_previous->keys.localIndex == message.receiver)
        session = &*m_previous;
    if (!session || !usable(*session, now) || message.counter >= kRejectAfterMessages ||
        !session->replay.check(message.counter)) {
        ++m_stats.dropped;
        return;
    }
    const auto cipher = message.packet.subspan(wg::kDataHeaderSize);
    // classify() lets no data message under 32 bytes through, so this cannot go below zero. A
    // 96-byte packet has 80 bytes after the header and 64 of plain text.
    const std::size_t plainSize = cipher.size() - wg::kTagSize;
    std::vector<std::uint8_t> &plain = m_plain;
    // The spare byte gives an empty payload a real buffer. The vector only grows, so bytes past
    // plainSize may be left from earlier packets.
    if (plain.size() < plainSize + 1)
        plain.resize(plainSize + 1);
    // The order matters: accept() marks the counter as used, and a packet with a bad tag must not
    // use up a counter or push the window forward.
    if (!wg::open(session->keys.receive, message.counter, cipher, {}, plain.data()) ||
        !session->replay.accept(message.counter)) {
        ++m_stats.dropped;
        return;
    }
    m_lastReceived = now;
    // Anything authenticated, a keepalive included, shows that the server still has the session.
    m_answerDue.reset();
    if (plainSize == 0)
        return; // keepalive
    // The deadline runs from the first data packet we have not replied to, and sendOn() clears it.
    // Keepalives have returned above, so two idle ends do not keep answering each other.
    if (!m_keepaliveDue)
        m_keepaliveDue = now + m_timings.keepaliveTimeout;

    // The IP header tells the real length; the rest is padding.
    std::size_t length = 0;
    const std::uint8_t version = plain[0] >> 4;
    // Both length fields are big-endian: bytes 5 and 220 give 5 * 256 + 220 = 1500. The IPv6 field
    // does not count its own 40-byte header, so that is added.
    if (version == 4 && plainSize >= 20)
        length = std::size_t(plain[2]) << 8 | plain[3];
    else if (version == 6 && plainSize >= 40)
        length = 40 + (std::size_t(plain[4]) << 8 | plain[5]);
    // Length is still 0 for an unknown version or a text too short for its header.
    if (length == 0 || length > plainSize || !allowedSource(plain.data(), length)) {
        ++m_stats.dropped;
        return;
    }
    // The age limit below is 180 - 10 - 5 = 165 seconds with the default timings, later than the
    // 120 in sendIp(), so it matters when this side mostly receives.
    ++m_stats.packetsIn;
    // Keys near their end: the initiator (always us) starts the next handshake.
    if (session == &*m_current && !m_roundStarted &&
        now - session->created > m_timings.rejectAfterTime - m_timings.keepaliveTimeout - m_timings.rekeyTimeout)
        initiate();
    if (ipReceived)
        ipReceived(plain.data(), length);
}

// Relies on consumeData() having seen a whole header, 20 bytes for IPv4 or 40 for IPv6; the source
// starts at byte 12 or 8. With no ranges configured, every packet is refused.
bool WgTunnel::allowedSource(const std::uint8_t *packet, std::size_t size) const
{
    QHostAddress source;
    if ((packet[0] >> 4) == 4) {
        source = QHostAddress(quint32(packet[12]) << 24 | quint32(packet[13]) << 16 | quint32(packet[14]) << 8 |
                              quint32(packet[15]));
    } else if (size >= 40) {
        source = QHostAddress(packet + 8);
    }
    for (const IpRange &range : m_settings.allowedIps) {
        if (range.contains(source))
            return true;
    }
    return false;
}

bool WgTunnel::usable(const Session &session, Clock::time_point now) const
{
    return now - session.created < m_timings.rejectAfterTime && session.sendCounter < kRejectAfterMessages;
}

void WgTunnel::sendIp(const std::uint8_t *packet, std::size_t size)
{
    const auto now = Clock::now();
    if (!m_current || !usable(*m_current, now)) {
        // A full queue gives up its oldest packet, so the latest 1024 are the ones sent after the
        // handshake.
        if (m_queue.size() >= kMaxQueue)
            m_queue.pop_front();
        m_queue.emplace_back(reinterpret_cast<const char *>(packet), static_cast<qsizetype>(size));
        if (!m_roundStarted)
            initiate();
        return;
    }
    sendOn(*m_current, packet, size);
    // Later packets do not push this deadline back: it stays 10 + 5 seconds (by default) after the
    // first unanswered one.
    if (!m_answerDue)
        m_answerDue = now + m_timings.keepaliveTimeout + m_timings.rekeyTimeout;
    // The session goes on carrying traffic while its successor is negotiated, from 120 seconds of
    // age until it ends at 180.
    if (!m_roundStarted &&
        (now - m_current->created > m_timings.rekeyAfterTime || m_current->sendCounter > kRekeyAfterMessages))
        initiate();
}

bool WgTunnel::sendOn(Session &session, const std::uint8_t *packet, std::size_t size)
{
    // Pads to a multiple of 16, but not past the MTU: 100 bytes become 112, and with an MTU of
    // 1420 a packet of 1413 becomes 1420, not 1424. A packet larger than the MTU keeps its size,
    // so padded is never below size.
    const std::size_t padded =
        std::min<std::size_t>((size + 15) & ~std::size_t(15), std::max<std::size_t>(size, std::size_t(m_settings.mtu)));
    const std::size_t total = wg::kDataHeaderSize + padded + wg::kTagSize;
    // Room for the finished message and, behind it, the padded plain text: for 112 padded bytes 16
    // + 112 + 16 = 144, plus 112 makes 256.
    if (m_out.size() < total + padded)
        m_out.resize(total + padded);
    std::uint8_t *out = m_out.data();
    std::memset(out, 0, wg::kDataHeaderSize);
    out[0] = static_cast<std::uint8_t>(wg::MessageType::data);
    wg::writeU32(out + 4, session.keys.remoteIndex);
    // Advanced before sealing, so no two messages of a session share a nonce.
    const std::uint64_t counter = session.sendCounter++;
    wg::writeU64(out + 8, counter);
    // The plain text with its padding sits after the output area while it is sealed.
    std::uint8_t *plain = out + total;
    if (size > 0)
        std::memcpy(plain, packet, size);
    std::memset(plain + size, 0, padded - size);
    wg::sealInto(session.keys.send, counter, {plain, padded}, {}, out + wg::kDataHeaderSize);
    sendDatagram(out, total);
    // Any data message, even an empty one, does the job of the passive keepalive.
    m_keepaliveDue.reset();
    ++m_stats.packetsOut;
    return true;
}

void WgTunnel::sendKeepalive()
{
    if (m_current && usable(*m_current, Clock::now()))
        sendOn(*m_current, nullptr, 0);
    else if (!m_roundStarted)
        initiate();
}

void WgTunnel::flushQueue()
{
    while (!m_queue.empty() && m_current) {
        const QByteArray packet = std::move(m_queue.front());
        m_queue.pop_front();
        sendOn(*m_current, reinterpret_cast<const std::uint8_t *>(packet.constData()),
               static_cast<std::size_t>(packet.size()));
    }
}

void WgTunnel::sendDatagram(const std::uint8_t *data, std::size_t size)
{
    // Handshake messages count as well, so the persistent keepalive measures silence on the wire.
    m_lastSent = Clock::now();
    if (datagramSink) {
        datagramSink(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
        return;
    }
    sockaddr_storage to{};
    socklen_t length = 0;
    if (!toSockaddr(m_settings.endpoint, m_settings.endpointPort, to, length))
        return;
    // A full send buffer drops the packet, as a congested link would; TCP inside recovers.
    while (::sendto(m_fd, data, size, 0, reinterpret_cast<sockaddr *>(&to), length) < 0 && errno == EINTR) {
    }
}

// Used for the first initiation of a round and for its retries. m_roundStarted is kept when
// already set, so the attempt time runs from the first one. Each call takes a new random index.
void WgTunnel::initiate()
{
    const auto now = Clock::now();
    if (!m_roundStarted)
        m_roundStarted = now;
    const QByteArray message = m_handshake.createInitiation(wg::randomU32(), unixNanos(), now);
    // tick() measures the retry delay from here: 5000 to 5333 ms with the default timings.
    m_initiationSent = now;
    // A little jitter keeps many clients from retrying in step.
    m_retryAfter = m_timings.rekeyTimeout + std::chrono::milliseconds(wg::randomU32() % 334);
    ++m_stats.initiationsSent;
    sendDatagram(reinterpret_cast<const std::uint8_t *>(message.constData()), static_cast<std::size_t>(message.size()));
}

void WgTunnel::tick()
{
    const auto now = Clock::now();
    if (m_roundStarted) {
        // Tested before the retry, so an expired round sends nothing more.
        if (now - *m_roundStarted > m_timings.rekeyAttemptTime) {
            // Give up this round; new traffic starts another one.
            m_roundStarted.reset();
            m_queue.clear();
            emit gaveUp();
        } else if (now - m_initiationSent > m_retryAfter) {
            initiate();
        }
    }
    // The previous session was created earlier, so once the current one is too old, it is as well.
    if (m_current && !usable(*m_current, now) && m_previous) {
        wg::wipe(&m_previous->keys, sizeof m_previous->keys);
        m_previous.reset();
    }
    if (m_keepaliveDue && now >= *m_keepaliveDue) {
        // Cleared here because sendKeepalive() may find no usable session and send no data
        // message; the deadline would then fire on every tick.
        m_keepaliveDue.reset();
        sendKeepalive();
    }
    // We sent data and heard nothing back for a while: the session may be gone on the server.
    if (m_answerDue && now >= *m_answerDue) {
        m_answerDue.reset();
        if (!m_roundStarted)
            initiate();
    }
    // With an expired session this starts a handshake instead, so the tunnel renews itself without
    // traffic.
    if (m_settings.persistentKeepalive > 0 && m_current &&
        now - m_lastSent >= std::chrono::seconds(m_settings.persistentKeepalive))
        sendKeepalive();
}
