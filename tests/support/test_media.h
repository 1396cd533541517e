#pragma once

#include <QDir>
#include <QString>

#include <chrono>

namespace test_support {

// Small media files made with ffmpeg for playback tests: a test pattern with "ZENVIO" burnt in,
// 320x240 at 25 frames per second, a key frame every second.
struct TestMedia
{
    // MPEG-TS with one audio track, to be served as a live channel.
    QString liveFile = QStringLiteral("live.ts");
    // MP4 with two audio tracks ("tur" 440 Hz, "eng" 660 Hz) and one "tur" subtitle track.
    QString movieFile = QStringLiteral("movie.mp4");
    std::chrono::seconds duration{30};
    // The live file's size over its duration: the pace at which a live server sends it.
    qint64 liveBytesPerSecond = 0;
};

// Writes the files into `dir`; throws std::runtime_error when ffmpeg is missing or fails.
TestMedia generateTestMedia(const QDir &dir);

// A still picture for checking where video lands on screen: 320x240 red with a lime band across
// the top 30 rows and a blue one across the bottom 30, 10 s long, with a "tur" subtitle over its whole length.
// Returns the file's path.
QString generateGeometryPattern(const QDir &dir);

// An episode longer than a minute (65 s, 320x240, Matroska) without subtitles and with three audio tracks:
// "rus", "ger" titled "Stereo", and one with neither language nor title. Returns the file name.
QString generateEpisode(const QDir &dir);

} // namespace test_support
