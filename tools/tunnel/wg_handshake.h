#pragma once

#include "wg_crypto.h"
#include "wg_messages.h"

#include <QByteArray>

#include <chrono>
#include <optional>

// The initiator's side of WireGuard's Noise_IKpsk2 handshake, with mac1/mac2 and cookie
// replies. This engine is always the initiator: the server answers, it never calls us.
namespace wg {

struct Identity
{
    Key privateKey{};
    Key publicKey{};
    Key peerPublicKey{};
    Key presharedKey{}; // zeros when the configuration has none
};

// The keys of one session, from the initiator's view.
struct SessionKeys
{
    std::uint32_t localIndex = 0;
    std::uint32_t remoteIndex = 0;
    Key send{};
    Key receive{};
};

class Handshake
{
public:
    using Clock = std::chrono::steady_clock;

    explicit Handshake(const Identity &identity);
    ~Handshake();
    Handshake(const Handshake &) = delete;
    Handshake &operator=(const Handshake &) = delete;

    // A fresh initiation with a new ephemeral key and our index; unixNanos is the wall time for
    // the server's replay check (it must grow from one initiation to the next).
    QByteArray createInitiation(std::uint32_t localIndex, std::int64_t unixNanos, Clock::time_point now);
    // The session keys when the message is the answer to our latest initiation, else none
    // (wrong index, bad mac1, bad tag, low-order key...).
    std::optional<SessionKeys> consumeResponse(const Message &message);
    // Takes the cookie of a cookie reply to our latest initiation; mac2 of later initiations
    // (for two minutes) carries it.
    bool consumeCookieReply(const Message &message, Clock::time_point now);

    [[nodiscard]] std::uint32_t localIndex() const { return m_localIndex; }
    [[nodiscard]] bool pending() const { return m_pending; }

private:
    Identity m_identity;
    Key m_mac1KeyPeer{};   // HASH("mac1----" || peer public): for our initiations
    Key m_mac1KeyOwn{};    // HASH("mac1----" || our public): to check the responses
    Key m_cookieKeyPeer{}; // HASH("cookie--" || peer public)
    Key m_initialChain{};
    Key m_initialHash{};

    // State of the initiation in flight.
    bool m_pending = false;
    std::uint32_t m_localIndex = 0;
    Key m_ephemeralPrivate{};
    Key m_chain{};
    Key m_hash{};
    Mac m_lastMac1{};

    std::optional<Mac> m_cookie;
    Clock::time_point m_cookieAt;
};

} // namespace wg
