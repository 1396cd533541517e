/*
 * Sorts incoming packets by type and remembers which data counters have been taken. classify()
 * only returns a view into the caller's buffer, so a Message is valid no longer than that buffer.
 * The data path calls check() before decryption and accept() after it, so only authenticated
 * counters move the window.
 */
#include "wg_messages.h"

namespace wg {

std::optional<Message> classify(std::span<const std::uint8_t> packet)
{
    if (packet.size() < 4 || packet[1] != 0 || packet[2] != 0 || packet[3] != 0)
        return std::nullopt;
    Message message{static_cast<MessageType>(packet[0]), 0, 0, packet};
    switch (message.type) {
    case MessageType::initiation:
        if (packet.size() != kInitiationSize)
            return std::nullopt;
        return message;
    case MessageType::response:
        if (packet.size() != kResponseSize)
            return std::nullopt;
        message.receiver = readU32(packet.data() + 8);
        return message;
    case MessageType::cookieReply:
        if (packet.size() != kCookieReplySize)
            return std::nullopt;
        message.receiver = readU32(packet.data() + 4);
        return message;
    case MessageType::data:
        // Padding to 16 bytes stops at the MTU, so any length from the minimum on is possible.
        if (packet.size() < kDataMinSize)
            return std::nullopt;
        message.receiver = readU32(packet.data() + 4);
        message.counter = readU64(packet.data() + 8);
        return message;
    }
    // A type byte outside 1 to 4 ends up here.
    return std::nullopt;
}

bool ReplayWindow::check(std::uint64_t counter) const
{
    if (!m_any || counter > m_highest)
        return true;
    // With 5000 as the highest counter, 2953 is 2047 behind and still looked up, while 2952 is
    // 2048 behind and refused.
    if (m_highest - counter >= kWindow)
        return false;
    const std::uint64_t bit = counter % kWindow;
    return (m_bits[bit / 64] & (std::uint64_t(1) << (bit % 64))) == 0;
}

bool ReplayWindow::accept(std::uint64_t counter)
{
    if (!check(counter))
        return false;
    if (!m_any || counter > m_highest) {
        // Clear the bits of the counters the window slides over.
        const std::uint64_t from = m_any ? m_highest + 1 : 0;
        if (!m_any || counter - from >= kWindow) {
            for (auto &word : m_bits)
                word = 0;
        } else {
            // Going from 3000 to 3003 clears 3001 to 3003, whose bits may still be set from 953 to
            // 955; the skipped two can then arrive late.
            for (std::uint64_t c = from; c <= counter; ++c) {
                const std::uint64_t bit = c % kWindow;
                m_bits[bit / 64] &= ~(std::uint64_t(1) << (bit % 64));
            }
        }
        m_highest = counter;
        m_any = true;
    }
    const std::uint64_t bit = counter % kWindow;
    m_bits[bit / 64] |= std::uint64_t(1) << (bit % 64);
    return true;
}

} // namespace wg
