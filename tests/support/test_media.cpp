/*
 * Generates playback files by composing ffmpeg command lines and running them one at a time,
 * blocking until each ends. The generators share the synthetic inputs, codec settings and subtitle
 * writer, and name the output last, as ffmpeg expects. Inputs are numbered in the order they are
 * added, and the -map arguments rely on those numbers. A failed step throws, so a returned result
 * means every run succeeded.
 */
#include "support/test_media.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <stdexcept>

namespace test_support {

namespace {

// The live and movie files need this font: drawtext fails without it, and so does the run.
const QString kFont = QStringLiteral("/usr/share/fonts/opentype/inter/Inter-Bold.otf");

// Centres the text 16 pixels above the bottom edge. The text enters the filter description
// unquoted, so it must not contain filter separators such as a colon or comma.
QString burntInText(const QString &text)
{
    return QStringLiteral("drawtext=fontfile=%1:text=%2:fontsize=36:fontcolor=white:box=1:boxcolor=black@0.6:"
                          "x=(w-tw)/2:y=h-th-16")
        .arg(kFont, text);
}

// Input 0 is the picture and each tone adds one more: {440, 660} become inputs 1 and 2.
QStringList lavfiInputs(std::chrono::seconds duration, const QList<int> &toneFrequencies)
{
    const QString seconds = QString::number(duration.count());
    QStringList args = {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                        QStringLiteral("testsrc=size=320x240:rate=25:duration=") + seconds};
    for (int frequency : toneFrequencies) {
        args << QStringLiteral("-f") << QStringLiteral("lavfi") << QStringLiteral("-i")
             << QStringLiteral("sine=frequency=%1:duration=%2").arg(frequency).arg(seconds);
    }
    return args;
}

QStringList encoding()
{
    return {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),  QStringLiteral("ultrafast"),
            QStringLiteral("-g"),   QStringLiteral("25"),      QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
            QStringLiteral("-c:a"), QStringLiteral("aac"),     QStringLiteral("-b:a"),     QStringLiteral("48k")};
}

void runFfmpeg(const QDir &dir, QStringList args)
{
    // Prepending in reverse gives "-v error -y": only errors are printed, and existing files are
    // overwritten without a question.
    args.prepend(QStringLiteral("-y"));
    args.prepend(QStringLiteral("error"));
    args.prepend(QStringLiteral("-v"));
    QProcess ffmpeg;
    // Lets callers pass bare output names, which land in dir.
    ffmpeg.setWorkingDirectory(dir.absolutePath());
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    ffmpeg.start(QStringLiteral("ffmpeg"), args);
    // Waits up to two minutes. The wait also fails when ffmpeg could not be started; the merged
    // output then puts any ffmpeg message into the exception.
    if (!ffmpeg.waitForFinished(120000) || ffmpeg.exitStatus() != QProcess::NormalExit || ffmpeg.exitCode() != 0) {
        throw std::runtime_error("ffmpeg failed: " + ffmpeg.errorString().toStdString() + " " +
                                 ffmpeg.readAll().toStdString());
    }
}

// The duration fills only the seconds field: 30 gives 00:00:30,000. It must stay below 60, as
// nothing carries over into minutes.
void writeSubtitle(const QString &path, std::chrono::seconds duration)
{
    QFile subtitles(path);
    if (!subtitles.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write the subtitle file");
    // One cue over the whole picture, ending with it (a longer cue would lengthen the file).
    const QString end = QStringLiteral("00:00:%1,000").arg(duration.count(), 2, 10, QLatin1Char('0'));
    subtitles.write(QStringLiteral("1\n00:00:00,000 --> %1\nAltyazı satırı\n").arg(end).toUtf8());
}

} // namespace

TestMedia generateTestMedia(const QDir &dir)
{
    TestMedia media;

    // One video and one audio input need no -map, since ffmpeg picks one stream of each kind by
    // itself.
    QStringList live = lavfiInputs(media.duration, {440});
    live << QStringLiteral("-vf") << burntInText(QStringLiteral("ZENVIO LIVE")) << encoding() << QStringLiteral("-f")
         << QStringLiteral("mpegts") << media.liveFile;
    runFfmpeg(dir, live);

    const QString subtitles = dir.filePath(QStringLiteral("movie.srt"));
    writeSubtitle(subtitles, media.duration);

    QStringList movie = lavfiInputs(media.duration, {440, 660});
    // Follows the picture and two tones, so the subtitle file is input 3. The explicit maps keep
    // both audio tracks, where ffmpeg would otherwise choose one.
    movie << QStringLiteral("-i") << subtitles;
    for (const char *map : {"0:v", "1:a", "2:a", "3:s"})
        movie << QStringLiteral("-map") << QString::fromLatin1(map);
    // The language tags count output streams per kind, so s:a:1 is the 660 Hz tone. MP4 needs its
    // subtitles as mov_text, and faststart moves the index to the front so that playback can begin
    // before the end is read.
    movie << QStringLiteral("-vf") << burntInText(QStringLiteral("ZENVIO")) << encoding() << QStringLiteral("-c:s")
          << QStringLiteral("mov_text") << QStringLiteral("-metadata:s:a:0") << QStringLiteral("language=tur")
          << QStringLiteral("-metadata:s:a:1") << QStringLiteral("language=eng") << QStringLiteral("-metadata:s:s:0")
          << QStringLiteral("language=tur") << QStringLiteral("-movflags") << QStringLiteral("+faststart")
          << media.movieFile;
    runFfmpeg(dir, movie);

    // Whole-number division: 3000000 bytes over 30 seconds give 100000.
    media.liveBytesPerSecond = QFileInfo(dir.filePath(media.liveFile)).size() / media.duration.count();
    return media;
}

QString generateEpisode(const QDir &dir)
{
    const QString file = QStringLiteral("episode.mkv");
    QStringList args = lavfiInputs(std::chrono::seconds(65), {330, 440, 550});
    for (const char *map : {"0:v", "1:a", "2:a", "3:a"})
        args << QStringLiteral("-map") << QString::fromLatin1(map);
    // The third track gets no metadata on purpose of the track list: only s:a:0 and s:a:1 are
    // tagged.
    args << QStringLiteral("-r") << QStringLiteral("10") << encoding() << QStringLiteral("-metadata:s:a:0")
         << QStringLiteral("language=rus") << QStringLiteral("-metadata:s:a:1") << QStringLiteral("language=ger")
         << QStringLiteral("-metadata:s:a:1") << QStringLiteral("title=Stereo") << file;
    runFfmpeg(dir, args);
    return file;
}

QString generateGeometryPattern(const QDir &dir)
{
    constexpr std::chrono::seconds duration{10};
    const QString subtitles = dir.filePath(QStringLiteral("pattern.srt"));
    writeSubtitle(subtitles, duration);
    const QString file = QStringLiteral("pattern.mp4");
    // With no audio input and one stream of each other kind, no -map is needed. The lower band
    // starts at row 210 and its 30 rows end exactly at the picture's 240.
    runFfmpeg(dir, {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
                    QStringLiteral("color=c=red:size=320x240:rate=10:duration=%1").arg(duration.count()),
                    QStringLiteral("-i"), subtitles, QStringLiteral("-vf"),
                    QStringLiteral("drawbox=x=0:y=0:w=320:h=30:color=lime:t=fill,"
                                   "drawbox=x=0:y=210:w=320:h=30:color=blue:t=fill"),
                    QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
                    QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"),
                    QStringLiteral("-c:s"), QStringLiteral("mov_text"), QStringLiteral("-metadata:s:s:0"),
                    QStringLiteral("language=tur"), file});
    return dir.filePath(file);
}

} // namespace test_support
