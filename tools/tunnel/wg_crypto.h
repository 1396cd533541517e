#pragma once

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

// The primitives of WireGuard's Noise_IKpsk2_25519_ChaChaPoly_BLAKE2s construction. The ciphers
// and the curve come from libsodium, BLAKE2s from libb2; this file only joins them the way the
// protocol asks (HMAC over BLAKE2s, the HKDF chain, the nonce layout, TAI64N).
namespace wg {

using Bytes = std::span<const std::uint8_t>;
using Key = std::array<std::uint8_t, 32>;
using Mac = std::array<std::uint8_t, 16>;

constexpr std::size_t kKeySize = 32;
constexpr std::size_t kTagSize = 16;
constexpr std::size_t kTimestampSize = 12;

inline Bytes bytes(const QByteArray &data)
{
    return {reinterpret_cast<const std::uint8_t *>(data.constData()), static_cast<std::size_t>(data.size())};
}
template <std::size_t N> Bytes bytes(const std::array<std::uint8_t, N> &data)
{
    return {data.data(), N};
}

// Must run once before anything else here (libsodium's own set-up).
bool initCrypto();

// BLAKE2s-256 of the parts joined.
Key hash(std::initializer_list<Bytes> parts);
// Keyed BLAKE2s-128 (mac1, mac2).
Mac mac(Bytes key, Bytes data);
// HMAC (RFC 2104) with BLAKE2s-256.
Key hmac(Bytes key, Bytes data);
// HKDF with HMAC-BLAKE2s: the first one, two or three outputs for the chaining key and input.
void kdf(Bytes chainingKey, Bytes input, Key *first, Key *second = nullptr, Key *third = nullptr);

// ChaCha20-Poly1305 (IETF) with the nonce 0^32 || counter (little endian).
QByteArray seal(const Key &key, std::uint64_t counter, Bytes plain, Bytes aad);
// Into a caller's buffer of plain.size() + kTagSize bytes; for the data path.
void sealInto(const Key &key, std::uint64_t counter, Bytes plain, Bytes aad, std::uint8_t *out);
// False when the tag does not verify; out holds cipher.size() - kTagSize bytes then.
bool open(const Key &key, std::uint64_t counter, Bytes cipher, Bytes aad, std::uint8_t *out);
// XChaCha20-Poly1305 with a 24-byte nonce (cookie replies).
bool xopen(const Key &key, Bytes nonce, Bytes cipher, Bytes aad, std::uint8_t *out);
QByteArray xseal(const Key &key, Bytes nonce, Bytes plain, Bytes aad);

// X25519. publicKey derives the public half; dh fails on a low-order point (all-zero result).
Key publicKey(const Key &privateKey);
bool dh(const Key &privateKey, const Key &publicKey, Key &shared);
Key generatePrivateKey();

// TAI64N of the given Unix time in nanoseconds: 8 bytes of seconds, 4 of nanoseconds, big endian.
std::array<std::uint8_t, kTimestampSize> tai64n(std::int64_t unixNanos);

void wipe(void *data, std::size_t size);
bool equalConstantTime(const std::uint8_t *a, const std::uint8_t *b, std::size_t size);
std::uint32_t randomU32();

} // namespace wg
