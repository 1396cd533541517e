/*
 * Runs the initiator's side of the WireGuard handshake. createInitiation() starts a fresh attempt
 * and leaves its ephemeral key, chaining key, transcript hash and mac1 in members;
 * consumeResponse() continues from them and yields the session keys. consumeCookieReply() can come
 * in between: it stores a cookie that the next createInitiation() uses while it is fresh. Both
 * consumers accept a message only while an attempt is pending and the receiver index matches it.
 */
#include "wg_handshake.h"

#include <cstring>

namespace wg {

namespace {

constexpr char kConstruction[] = "Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s";
constexpr char kIdentifier[] = "WireGuard v1 zx2c4 Jason@zx2c4.com";
constexpr char kLabelMac1[] = "mac1----";
constexpr char kLabelCookie[] = "cookie--";
constexpr auto kCookieLifetime = std::chrono::seconds(120);

Bytes text(const char *s)
{
    // strlen leaves out the closing NUL, which must not enter the hashes.
    return {reinterpret_cast<const std::uint8_t *>(s), std::strlen(s)};
}

} // namespace

Handshake::Handshake(const Identity &identity)
    : m_identity(identity)
{
    m_mac1KeyPeer = hash({text(kLabelMac1), bytes(identity.peerPublicKey)});
    m_mac1KeyOwn = hash({text(kLabelMac1), bytes(identity.publicKey)});
    m_cookieKeyPeer = hash({text(kLabelCookie), bytes(identity.peerPublicKey)});
    m_initialChain = hash({text(kConstruction)});
    m_initialHash = hash({bytes(m_initialChain), text(kIdentifier)});
    m_initialHash = hash({bytes(m_initialHash), bytes(identity.peerPublicKey)});
}

Handshake::~Handshake()
{
    // Clears the bytes of the struct in place, so Identity has to stay plain data without owning
    // members.
    wipe(&m_identity, sizeof m_identity);
    wipe(m_ephemeralPrivate.data(), m_ephemeralPrivate.size());
    wipe(m_chain.data(), m_chain.size());
}

QByteArray Handshake::createInitiation(std::uint32_t localIndex, std::int64_t unixNanos, Clock::time_point now)
{
    QByteArray message(kInitiationSize, '\0');
    auto *out = reinterpret_cast<std::uint8_t *>(message.data());
    out[0] = static_cast<std::uint8_t>(MessageType::initiation);
    writeU32(out + 4, localIndex);

    // Starting over drops the previous attempt: a response to an earlier initiation no longer
    // matches.
    m_chain = m_initialChain;
    m_hash = m_initialHash;
    m_ephemeralPrivate = generatePrivateKey();
    const Key ephemeralPublic = publicKey(m_ephemeralPrivate);
    std::memcpy(out + 8, ephemeralPublic.data(), kKeySize);
    kdf(bytes(m_chain), bytes(ephemeralPublic), &m_chain);
    m_hash = hash({bytes(m_hash), bytes(ephemeralPublic)});

    Key shared{};
    Key key{};
    // Both DH results fail only for a low-order peer key; the message then goes out with
    // garbage and the server will not answer it, which is the outcome such a key deserves.
    dh(m_ephemeralPrivate, m_identity.peerPublicKey, shared);
    kdf(bytes(m_chain), bytes(shared), &m_chain, &key);
    // Counter 0 serves both seals here because each has its own key from kdf(). The running hash
    // as associated data ties the sealed bytes to all that came before them.
    sealInto(key, 0, bytes(m_identity.publicKey), bytes(m_hash), out + 40);
    m_hash = hash({bytes(m_hash), Bytes(out + 40, kKeySize + kTagSize)});

    dh(m_identity.privateKey, m_identity.peerPublicKey, shared);
    kdf(bytes(m_chain), bytes(shared), &m_chain, &key);
    const auto timestamp = tai64n(unixNanos);
    // The offsets follow from the sizes: 8 + 32 = 40, 40 + 32 + 16 = 88, and the sealed timestamp
    // ends at 88 + 12 + 16 = 116.
    sealInto(key, 0, bytes(timestamp), bytes(m_hash), out + 88);
    m_hash = hash({bytes(m_hash), Bytes(out + 88, kTimestampSize + kTagSize)});
    wipe(shared.data(), shared.size());
    wipe(key.data(), key.size());

    const Mac mac1 = mac(bytes(m_mac1KeyPeer), Bytes(out, kInitiationMac1));
    std::memcpy(out + kInitiationMac1, mac1.data(), mac1.size());
    m_lastMac1 = mac1;
    // mac2 also covers mac1, so it comes second; without a fresh cookie its field keeps the zeros
    // the message was filled with.
    if (m_cookie && now - m_cookieAt < kCookieLifetime) {
        const Mac mac2 = mac(bytes(*m_cookie), Bytes(out, kInitiationMac2));
        std::memcpy(out + kInitiationMac2, mac2.data(), mac2.size());
    }
    m_localIndex = localIndex;
    m_pending = true;
    return message;
}

std::optional<SessionKeys> Handshake::consumeResponse(const Message &message)
{
    if (!m_pending || message.type != MessageType::response || message.packet.size() != kResponseSize ||
        message.receiver != m_localIndex)
        return std::nullopt;
    const std::uint8_t *in = message.packet.data();
    const Mac expected = mac(bytes(m_mac1KeyOwn), Bytes(in, kResponseMac1));
    if (!equalConstantTime(expected.data(), in + kResponseMac1, expected.size()))
        return std::nullopt;

    // Work on copies: a response that fails below leaves the pending attempt ready for the real
    // one.
    Key chain = m_chain;
    Key h = m_hash;
    Key ephemeralPublic;
    std::memcpy(ephemeralPublic.data(), in + 12, kKeySize);
    kdf(bytes(chain), bytes(ephemeralPublic), &chain);
    h = hash({bytes(h), bytes(ephemeralPublic)});
    Key shared{};
    if (!dh(m_ephemeralPrivate, ephemeralPublic, shared))
        return std::nullopt;
    kdf(bytes(chain), bytes(shared), &chain);
    if (!dh(m_identity.privateKey, ephemeralPublic, shared))
        return std::nullopt;
    kdf(bytes(chain), bytes(shared), &chain);
    Key tau{};
    Key key{};
    kdf(bytes(chain), bytes(m_identity.presharedKey), &chain, &tau, &key);
    h = hash({bytes(h), bytes(tau)});
    // The sealed part is an empty text with its tag, so open() writes no byte here.
    std::uint8_t nothing[1];
    const bool ok = open(key, 0, Bytes(in + 44, kTagSize), bytes(h), nothing);
    wipe(shared.data(), shared.size());
    wipe(tau.data(), tau.size());
    wipe(key.data(), key.size());
    if (!ok) {
        wipe(chain.data(), chain.size());
        return std::nullopt;
    }

    SessionKeys keys;
    keys.localIndex = m_localIndex;
    keys.remoteIndex = readU32(in + 4);
    // The initiator sends with the first key and receives with the second; the responder uses them
    // the other way round.
    kdf(bytes(chain), Bytes(), &keys.send, &keys.receive);
    wipe(chain.data(), chain.size());
    wipe(m_ephemeralPrivate.data(), m_ephemeralPrivate.size());
    m_pending = false;
    return keys;
}

bool Handshake::consumeCookieReply(const Message &message, Clock::time_point now)
{
    if (!m_pending || message.type != MessageType::cookieReply || message.packet.size() != kCookieReplySize ||
        message.receiver != m_localIndex)
        return false;
    const std::uint8_t *in = message.packet.data();
    Mac cookie;
    // The reply is bound to the last mac1 sent. Decrypting into a local leaves the stored cookie
    // alone if that fails.
    if (!xopen(m_cookieKeyPeer, Bytes(in + 8, 24), Bytes(in + 32, 32), bytes(m_lastMac1), cookie.data()))
        return false;
    m_cookie = cookie;
    m_cookieAt = now;
    return true;
}

} // namespace wg
