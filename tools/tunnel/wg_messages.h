#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// WireGuard's four messages on the wire. Everything that arrives on the UDP socket goes through
// classify() first: it checks the type, the reserved bytes and the exact sizes, so that nothing
// later reads outside a packet.
namespace wg {

enum class MessageType : std::uint8_t { initiation = 1, response = 2, cookieReply = 3, data = 4 };

constexpr std::size_t kInitiationSize = 148;
constexpr std::size_t kResponseSize = 92;
constexpr std::size_t kCookieReplySize = 64;
constexpr std::size_t kDataHeaderSize = 16;
constexpr std::size_t kDataMinSize = kDataHeaderSize + 16; // an empty keepalive: header and tag

// Offsets inside the messages.
constexpr std::size_t kInitiationMac1 = 116;
constexpr std::size_t kInitiationMac2 = 132;
constexpr std::size_t kResponseMac1 = 60;
constexpr std::size_t kResponseMac2 = 76;

struct Message
{
    MessageType type;
    std::uint32_t receiver = 0; // our index the message is addressed to (0 for an initiation)
    std::uint64_t counter = 0;  // data messages
    std::span<const std::uint8_t> packet;
};

std::optional<Message> classify(std::span<const std::uint8_t> packet);

inline std::uint32_t readU32(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
inline void writeU32(std::uint8_t *p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline std::uint64_t readU64(const std::uint8_t *p)
{
    return std::uint64_t(readU32(p)) | std::uint64_t(readU32(p + 4)) << 32;
}
inline void writeU64(std::uint8_t *p, std::uint64_t v)
{
    writeU32(p, static_cast<std::uint32_t>(v));
    writeU32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

// The sliding window against replayed data messages: counters more than kWindow behind the
// highest one seen are refused, and each counter inside the window is accepted once.
class ReplayWindow
{
public:
    static constexpr std::uint64_t kWindow = 2048;

    // Whether the counter may still be accepted; does not record it.
    [[nodiscard]] bool check(std::uint64_t counter) const;
    // Records an authenticated counter; false when it was already seen or is too old.
    bool accept(std::uint64_t counter);

private:
    static constexpr std::size_t kWords = kWindow / 64;
    std::uint64_t m_bits[kWords] = {};
    std::uint64_t m_highest = 0;
    bool m_any = false;
};

} // namespace wg
