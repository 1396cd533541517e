#pragma once

#include "wg_handshake.h"
#include "wireguard_config.h"

#include <QObject>
#include <QSocketNotifier>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The protocol's timers; tests shorten some of them.
struct WgTimings
{
    std::chrono::milliseconds rekeyAfterTime{std::chrono::seconds(120)};
    std::chrono::milliseconds rejectAfterTime{std::chrono::seconds(180)};
    std::chrono::milliseconds rekeyAttemptTime{std::chrono::seconds(90)};
    std::chrono::milliseconds rekeyTimeout{std::chrono::seconds(5)};
    std::chrono::milliseconds keepaliveTimeout{std::chrono::seconds(10)};
};

// Counters for tests and diagnostics; never any key material.
struct WgStats
{
    quint64 handshakes = 0;
    quint64 initiationsSent = 0;
    quint64 cookiesTaken = 0;
    quint64 packetsIn = 0;
    quint64 packetsOut = 0;
    quint64 dropped = 0; // anything refused: foreign sender, malformed, bad tag, replay, stale key
};

// The keys and counters of one session.
struct WgSession
{
    wg::SessionKeys keys;
    std::uint64_t sendCounter = 0;
    wg::ReplayWindow replay;
    std::chrono::steady_clock::time_point created;
};

// One WireGuard peer over one UDP socket: the handshake as initiator, the data path with its
// replay window, rekeying and keepalives. IP packets go in through sendIp() and come out
// through the ipReceived callback; the tunnel decides nothing about their content beyond the
// peer's AllowedIPs.
class WgTunnel : public QObject
{
    Q_OBJECT

public:
    using Clock = std::chrono::steady_clock;

    WgTunnel(const WireGuardSettings &settings, WgTimings timings, QObject *parent = nullptr);
    ~WgTunnel() override;

    // Opens the socket and sends the first initiation; false with a reason when no socket.
    bool start(QString *error);
    void sendIp(const std::uint8_t *packet, std::size_t size);
    // Feeds one datagram as if it came from the given address (the socket path uses it too).
    void receiveDatagram(const std::uint8_t *data, std::size_t size, const QHostAddress &from, quint16 port);

    [[nodiscard]] bool hasSession() const { return m_current.has_value(); }
    [[nodiscard]] const WgStats &stats() const { return m_stats; }
    [[nodiscard]] quint16 localPort() const { return m_localPort; }

    std::function<void(const std::uint8_t *, std::size_t)> ipReceived;
    // For tests: where datagrams go instead of the socket.
    std::function<void(const QByteArray &)> datagramSink;

signals:
    // Each completed handshake; the first one makes the tunnel usable.
    void established();
    // Handshakes were attempted for the whole attempt time without an answer.
    void gaveUp();

private:
    using Session = WgSession;

    void readSocket();
    void tick();
    void initiate();
    void consumeData(const wg::Message &message);
    bool sendOn(Session &session, const std::uint8_t *packet, std::size_t size);
    void sendKeepalive();
    void sendDatagram(const std::uint8_t *data, std::size_t size);
    void flushQueue();
    [[nodiscard]] bool usable(const Session &session, Clock::time_point now) const;
    [[nodiscard]] bool allowedSource(const std::uint8_t *packet, std::size_t size) const;

    WireGuardSettings m_settings;
    WgTimings m_timings;
    wg::Identity m_identity;
    wg::Handshake m_handshake;
    int m_fd = -1;
    quint16 m_localPort = 0;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QTimer m_tick;

    std::optional<Session> m_current;
    std::optional<Session> m_previous;
    // The handshake round in flight: when its first and its latest initiation went out.
    std::optional<Clock::time_point> m_roundStarted;
    Clock::time_point m_initiationSent;
    std::chrono::milliseconds m_retryAfter{0};
    Clock::time_point m_lastSent;
    Clock::time_point m_lastReceived;
    std::optional<Clock::time_point> m_keepaliveDue; // passive keepalive after received data
    std::optional<Clock::time_point> m_answerDue;    // sent data that expects an answer

    std::deque<QByteArray> m_queue;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::uint8_t> m_plain;
    std::vector<std::uint8_t> m_out;
    WgStats m_stats;
};
