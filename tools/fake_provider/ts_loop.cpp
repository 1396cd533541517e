/*
 * Repeats a buffer of 188-byte transport stream packets without end, patching each copy so that
 * clocks and counters run on across the seam. next() copies packets from the current offset and
 * passes each to rewrite(), which alters the copy and leaves the stored file as it was. Offset,
 * finished passes and the last counter per PID are the shared state, which seek() sets for a new
 * position. The constructor decides validity once; on an invalid loop the other methods return
 * empty or zero, or do nothing.
 */
#include "ts_loop.h"

namespace demo {

namespace {

constexpr quint8 kSyncByte = 0x47;
constexpr quint64 kTimestampMask = (quint64(1) << 33) - 1; // 33-bit 90 kHz clock

quint64 readTimestamp(const uchar *p)
{
    return (quint64(p[0] >> 1) & 0x07) << 30 | quint64(p[1]) << 22 | quint64(p[2] >> 1) << 15 | quint64(p[3]) << 7 |
           quint64(p[4] >> 1);
}

// Bits 32-30, 29-15 and 14-0 are each followed by a marker bit, written as 1. The top four bits of
// the first byte are kept, since they tell a PTS from a DTS.
void writeTimestamp(uchar *p, quint64 ts)
{
    p[0] = uchar((p[0] & 0xF0) | ((ts >> 29) & 0x0E) | 1);
    p[1] = uchar(ts >> 22);
    p[2] = uchar(((ts >> 14) & 0xFE) | 1);
    p[3] = uchar(ts >> 7);
    p[4] = uchar(((ts << 1) & 0xFE) | 1);
}

} // namespace

TsLoop::TsLoop(QByteArray file, std::chrono::milliseconds loopLength)
    : m_file(std::move(file))
    , m_loopLength(loopLength)
{
    // Checks m_file, as the parameter has been moved from. The divisions and packet steps further
    // down rely on whole packets and a positive length.
    m_valid = !m_file.isEmpty() && m_file.size() % kPacketSize == 0 && loopLength.count() > 0;
    for (qsizetype i = 0; m_valid && i < m_file.size(); i += kPacketSize)
        m_valid = quint8(m_file.at(i)) == kSyncByte;
}

qint64 TsLoop::bytesPerSecond() const
{
    return m_valid ? m_file.size() * 1000 / m_loopLength.count() : 0;
}

QList<qsizetype> TsLoop::entryPoints() const
{
    QList<qsizetype> out;
    if (!m_valid)
        return out;
    const auto *data = reinterpret_cast<const uchar *>(m_file.constData());
    // A table packet starts a section (pointer field) where a PES packet starts with 00 00 01.
    auto isTable = [data](qsizetype at) {
        const uchar *p = data + at;
        const int adaptation = (p[3] >> 4) & 0x03;
        if (!(p[1] & 0x40) || adaptation != 0x01)
            return false;
        return p[4] != 0 || p[5] != 0 || p[6] != 1;
    };
    for (qsizetype at = 0; at < m_file.size(); at += kPacketSize) {
        const uchar *p = data + at;
        const int adaptation = (p[3] >> 4) & 0x03;
        const bool randomAccess = (p[1] & 0x40) && adaptation == 0x03 && p[4] > 0 && (p[5] & 0x40);
        // The payload begins after the adaptation field's length byte and its content. Four PES
        // bytes must still fit: a length of 179 passes, 180 does not.
        const int payload = 5 + p[4];
        if (!randomAccess || payload + 4 > kPacketSize)
            continue;
        // Audio frames are marked as random access too; only a video PES (stream id 0xE0-0xEF) counts.
        const uchar *pes = p + payload;
        if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1 || (pes[3] & 0xF0) != 0xE0)
            continue;
        // Steps back over the tables directly before the key frame: with tables in packets 10 and
        // 11 and the frame in 12, the entry is 10 * 188 = 1880.
        qsizetype start = at;
        while (start >= kPacketSize && isTable(start - kPacketSize))
            start -= kPacketSize;
        if (out.isEmpty() && start != 0)
            out.append(0);
        out.append(start);
    }
    if (out.isEmpty())
        out.append(0);
    return out;
}

void TsLoop::seek(qint64 position)
{
    if (!m_valid)
        return;
    // With a file of 1880 bytes, position 4000 rounds down to 3948, which is two passes and offset
    // 188.
    const qint64 packet = qMax<qint64>(0, position) / kPacketSize * kPacketSize;
    m_loops = packet / m_file.size();
    m_offset = qsizetype(packet % m_file.size());
    m_continuity.clear();
}

QByteArray TsLoop::next(qint64 maxBytes)
{
    QByteArray out;
    if (!m_valid)
        return out;
    const qint64 packets = maxBytes / kPacketSize;
    out.reserve(packets * kPacketSize);
    for (qint64 i = 0; i < packets; ++i) {
        const qsizetype at = out.size();
        out.append(m_file.constData() + m_offset, kPacketSize);
        // Has to run before the offset and pass count move on, because rewrite() reads m_loops.
        rewrite(out.data() + at);
        m_offset += kPacketSize;
        if (m_offset >= m_file.size()) {
            m_offset = 0;
            ++m_loops;
        }
    }
    return out;
}

void TsLoop::rewrite(char *packet)
{
    auto *p = reinterpret_cast<uchar *>(packet);
    const int pid = (p[1] & 0x1F) << 8 | p[2];
    const bool unitStart = (p[1] & 0x40) != 0;
    const int adaptation = (p[3] >> 4) & 0x03;
    const bool hasPayload = (adaptation & 0x01) != 0;

    // Continuity counters run on across the seam; a packet without payload repeats the last one.
    auto last = m_continuity.find(pid);
    // The first packet of a PID keeps the file's counter; later ones follow the last one sent, and
    // 15 is followed by 0.
    int counter = p[3] & 0x0F;
    if (last != m_continuity.end())
        counter = hasPayload ? (last.value() + 1) & 0x0F : last.value();
    m_continuity.insert(pid, counter);
    p[3] = uchar((p[3] & 0xF0) | counter);

    if (m_loops == 0)
        return; // the first pass goes out as it is
    // Milliseconds times 90 gives 90 kHz ticks: a 7200 ms loop adds 648000 per finished pass.
    const quint64 shift = quint64(m_loops) * quint64(m_loopLength.count()) * 90;

    int payload = 4;
    if (adaptation & 0x02) {
        const int length = p[4];
        if (length > 0 && (p[5] & 0x10) && length >= 7) { // PCR: 33-bit base, 6 reserved bits, 9-bit extension
            quint64 base = quint64(p[6]) << 25 | quint64(p[7]) << 17 | quint64(p[8]) << 9 | quint64(p[9]) << 1 |
                           quint64(p[10] >> 7);
            base = (base + shift) & kTimestampMask;
            p[6] = uchar(base >> 25);
            p[7] = uchar(base >> 17);
            p[8] = uchar(base >> 9);
            p[9] = uchar(base >> 1);
            // The low seven bits hold reserved bits and the top of the extension, which a shift in
            // whole base ticks leaves alone.
            p[10] = uchar((p[10] & 0x7F) | ((base & 1) << 7));
        }
        payload = 5 + length;
    }
    if (!unitStart || !hasPayload || payload + 14 > kPacketSize)
        return;
    uchar *pes = p + payload;
    // PES packets start with 00 00 01; tables (PAT, PMT, SDT) start with a pointer field instead.
    if (pes[0] != 0 || pes[1] != 0 || pes[2] != 1)
        return;
    // 2 means a PTS only, 3 a PTS and a DTS; they end 14 and 19 bytes into the PES header.
    const int flags = pes[7] >> 6;
    if (flags & 0x02)
        writeTimestamp(pes + 9, (readTimestamp(pes + 9) + shift) & kTimestampMask);
    if (flags == 0x03 && payload + 19 <= kPacketSize)
        writeTimestamp(pes + 14, (readTimestamp(pes + 14) + shift) & kTimestampMask);
}

} // namespace demo
