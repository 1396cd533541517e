#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>

#include <chrono>

namespace demo {

// Plays a short MPEG-TS file as an endless live stream: the file is repeated with every
// timestamp (PCR, PTS, DTS) moved on by the loop's length and the continuity counters carried
// on, so a player sees one continuous broadcast rather than a file that restarts.
//
// The file must be a whole number of 188-byte packets whose video and audio both end exactly at
// `loopLength` after they start (the demo's loops are cut so: 7.2 s = 108 frames at 15 fps =
// 300 MP2 frames at 48 kHz).
class TsLoop
{
public:
    static constexpr qsizetype kPacketSize = 188;

    TsLoop(QByteArray file, std::chrono::milliseconds loopLength);

    [[nodiscard]] bool isValid() const { return m_valid; }
    // The next whole packets, at most `maxBytes` of them (rounded down to whole packets).
    QByteArray next(qint64 maxBytes);
    // Bytes per second at which the stream plays in real time.
    [[nodiscard]] qint64 bytesPerSecond() const;
    // Where a player can start inside the file: the offset of each video key frame, moved back
    // over the tables (PAT, PMT) sent right before it. In file order; the first is 0.
    [[nodiscard]] QList<qsizetype> entryPoints() const;
    // Continues from `position` bytes into the endless stream (rounded down to a whole packet),
    // as if everything before had been sent; continuity counters start again from the file's.
    void seek(qint64 position);

private:
    void rewrite(char *packet);

    QByteArray m_file;
    std::chrono::milliseconds m_loopLength;
    bool m_valid = false;
    qsizetype m_offset = 0;       // in the file
    qint64 m_loops = 0;           // completed repetitions
    QHash<int, int> m_continuity; // PID -> last counter sent
};

} // namespace demo
