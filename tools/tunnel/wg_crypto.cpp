/*
 * Wraps libsodium and BLAKE2s calls in the fixed sizes and byte orders the handshake needs. hash()
 * is the base of hmac(), hmac() is the base of kdf(), and seal() and open() share the nonce layout
 * of nonce12(). The functions keep no state of their own. Outputs passed as raw pointers carry no
 * size, so the caller must provide enough room.
 */
#include "wg_crypto.h"

#include <blake2.h>
#include <sodium.h>

#include <cstring>

namespace wg {

namespace {

constexpr std::size_t kBlockSize = 64;

// A counter of 258 (0x0102) gives 00 00 00 00 02 01 and six more zero bytes. The same key and
// counter must not seal two messages, since the key stream would repeat.
void nonce12(std::uint64_t counter, std::uint8_t nonce[12])
{
    std::memset(nonce, 0, 4);
    for (int i = 0; i < 8; ++i)
        nonce[4 + i] = static_cast<std::uint8_t>(counter >> (8 * i));
}

} // namespace

bool initCrypto()
{
    // sodium_init() returns 1 when it has already run, so repeated calls succeed too.
    return sodium_init() >= 0;
}

Key hash(std::initializer_list<Bytes> parts)
{
    blake2s_state state;
    blake2s_init(&state, kKeySize);
    for (const Bytes &part : parts)
        blake2s_update(&state, part.data(), part.size());
    Key out;
    blake2s_final(&state, out.data(), out.size());
    return out;
}

// BLAKE2s mixes the output length into its start state, so this is not the first half of a 32-byte
// hash. The key may be at most 32 bytes.
Mac mac(Bytes key, Bytes data)
{
    Mac out;
    blake2s(out.data(), data.data(), key.data(), out.size(), data.size(), key.size());
    return out;
}

Key hmac(Bytes key, Bytes data)
{
    std::uint8_t block[kBlockSize] = {};
    if (key.size() > kBlockSize) {
        const Key shortKey = hash({key});
        std::memcpy(block, shortKey.data(), shortKey.size());
    } else {
        std::memcpy(block, key.data(), key.size());
    }
    std::uint8_t inner[kBlockSize];
    std::uint8_t outer[kBlockSize];
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        inner[i] = block[i] ^ 0x36;
        outer[i] = block[i] ^ 0x5c;
    }
    const Key innerHash = hash({Bytes(inner, kBlockSize), data});
    Key out = hash({Bytes(outer, kBlockSize), bytes(innerHash)});
    wipe(block, sizeof block);
    wipe(inner, sizeof inner);
    wipe(outer, sizeof outer);
    return out;
}

// The outputs form a chain, T1 = HMAC(prk, 1), T2 = HMAC(prk, T1 | 2), T3 = HMAC(prk, T2 | 3), so
// the third needs the second even when the caller passes null for it. Both inputs are used up
// before the first output is written, which lets the handshake pass its chaining key as input and
// output at once.
void kdf(Bytes chainingKey, Bytes input, Key *first, Key *second, Key *third)
{
    Key prk = hmac(chainingKey, input);
    const std::uint8_t one = 1;
    Key t1 = hmac(bytes(prk), Bytes(&one, 1));
    if (second || third) {
        std::uint8_t buffer[kKeySize + 1];
        std::memcpy(buffer, t1.data(), kKeySize);
        buffer[kKeySize] = 2;
        Key t2 = hmac(bytes(prk), Bytes(buffer, sizeof buffer));
        if (third) {
            std::memcpy(buffer, t2.data(), kKeySize);
            buffer[kKeySize] = 3;
            *third = hmac(bytes(prk), Bytes(buffer, sizeof buffer));
        }
        if (second)
            *second = t2;
        wipe(t2.data(), t2.size());
        wipe(buffer, sizeof buffer);
    }
    if (first)
        *first = t1;
    wipe(t1.data(), t1.size());
    wipe(prk.data(), prk.size());
}

void sealInto(const Key &key, std::uint64_t counter, Bytes plain, Bytes aad, std::uint8_t *out)
{
    std::uint8_t nonce[12];
    nonce12(counter, nonce);
    unsigned long long length = 0;
    crypto_aead_chacha20poly1305_ietf_encrypt(out, &length, plain.data(), plain.size(), aad.data(), aad.size(), nullptr,
                                              nonce, key.data());
}

QByteArray seal(const Key &key, std::uint64_t counter, Bytes plain, Bytes aad)
{
    QByteArray out(static_cast<qsizetype>(plain.size() + kTagSize), Qt::Uninitialized);
    sealInto(key, counter, plain, aad, reinterpret_cast<std::uint8_t *>(out.data()));
    return out;
}

bool open(const Key &key, std::uint64_t counter, Bytes cipher, Bytes aad, std::uint8_t *out)
{
    // Exactly kTagSize bytes is a valid empty message; then nothing is written to out.
    if (cipher.size() < kTagSize)
        return false;
    std::uint8_t nonce[12];
    nonce12(counter, nonce);
    unsigned long long length = 0;
    return crypto_aead_chacha20poly1305_ietf_decrypt(out, &length, nullptr, cipher.data(), cipher.size(), aad.data(),
                                                     aad.size(), nonce, key.data()) == 0;
}

bool xopen(const Key &key, Bytes nonce, Bytes cipher, Bytes aad, std::uint8_t *out)
{
    // libsodium gets the nonce as a bare pointer, so its 24 bytes are checked here.
    if (cipher.size() < kTagSize || nonce.size() != crypto_aead_xchacha20poly1305_ietf_NPUBBYTES)
        return false;
    unsigned long long length = 0;
    return crypto_aead_xchacha20poly1305_ietf_decrypt(out, &length, nullptr, cipher.data(), cipher.size(), aad.data(),
                                                      aad.size(), nonce.data(), key.data()) == 0;
}

QByteArray xseal(const Key &key, Bytes nonce, Bytes plain, Bytes aad)
{
    QByteArray out(static_cast<qsizetype>(plain.size() + kTagSize), Qt::Uninitialized);
    unsigned long long length = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(reinterpret_cast<std::uint8_t *>(out.data()), &length, plain.data(),
                                               plain.size(), aad.data(), aad.size(), nullptr, nonce.data(), key.data());
    return out;
}

Key publicKey(const Key &privateKey)
{
    Key out;
    crypto_scalarmult_curve25519_base(out.data(), privateKey.data());
    return out;
}

bool dh(const Key &privateKey, const Key &publicKey, Key &shared)
{
    return crypto_scalarmult_curve25519(shared.data(), privateKey.data(), publicKey.data()) == 0;
}

Key generatePrivateKey()
{
    Key key;
    randombytes_buf(key.data(), key.size());
    // X25519 clamping: clear the low three bits, clear the top bit and set the one below it. A
    // last byte of 0xFF becomes 0x7F, and 0x00 becomes 0x40.
    key[0] &= 248;
    key[31] = static_cast<std::uint8_t>((key[31] & 127) | 64);
    return key;
}

std::array<std::uint8_t, kTimestampSize> tai64n(std::int64_t unixNanos)
{
    // TAI64 labels start at 2^62; the 10 s are TAI's offset from UTC at its epoch.
    const std::uint64_t seconds = 0x400000000000000aULL + static_cast<std::uint64_t>(unixNanos / 1000000000);
    // For 1500000000 ns the seconds are 0x400000000000000b and the nanoseconds 500000000, or 1D CD
    // 65 00. Big endian order makes a later time compare greater byte by byte.
    const auto nanos = static_cast<std::uint32_t>(unixNanos % 1000000000);
    std::array<std::uint8_t, kTimestampSize> out{};
    for (int i = 0; i < 8; ++i)
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(seconds >> (56 - 8 * i));
    for (int i = 0; i < 4; ++i)
        out[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(nanos >> (24 - 8 * i));
    return out;
}

void wipe(void *data, std::size_t size)
{
    // A plain memset on memory about to go out of scope may be optimised away; this call is not.
    sodium_memzero(data, size);
}

bool equalConstantTime(const std::uint8_t *a, const std::uint8_t *b, std::size_t size)
{
    return sodium_memcmp(a, b, size) == 0;
}

std::uint32_t randomU32()
{
    return randombytes_random();
}

} // namespace wg
