/*
 * Makes short test clips with ffmpeg and hands out their bytes from a cache directory. addLive and
 * addMoviesAndEpisodes describe the clips as jobs, and declare names each file after a hash of its
 * recipe, so a later run finds finished files again. makeAll and request put declared jobs into a
 * queue; pump starts as many processes as the settings allow, and finished records the result,
 * wakes the waiters and pumps again. Jobs must be declared before they are queued, and completion
 * arrives through QProcess signals, so an event loop has to run.
 */
#include "demo_media.h"

#include "support/fake_http_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTextStream>

#include <array>

namespace demo {

namespace {

// Frames per second, and also the keyframe distance in videoCodec, so there is one keyframe per
// second.
constexpr int kFps = 15;

// An empty result is valid: the filters then ask for the font by the name Sans instead of by path.
QString firstFont()
{
    static const std::array<const char *, 3> candidates = {"/usr/share/fonts/opentype/inter/Inter-Bold.otf",
                                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                                                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
    for (const char *path : candidates) {
        if (QFile::exists(QString::fromLatin1(path)))
            return QString::fromLatin1(path);
    }
    return {};
}

// drawtext with the text read from a file beside the output: names never pass through the
// filter syntax, so any character in them is safe.
QString drawText(const QString &font, const QString &textFile, int size, const QString &position,
                 const QString &extra = {})
{
    QString filter = QStringLiteral("drawtext=");
    filter += font.isEmpty() ? QStringLiteral("font=Sans") : QStringLiteral("fontfile=") + font;
    filter += QStringLiteral(":textfile=%1:fontsize=%2:fontcolor=white:%3").arg(textFile).arg(size).arg(position);
    if (!extra.isEmpty())
        filter += u':' + extra;
    return filter;
}

// Shows the playback position of each frame, so a seek can be checked by eye. The colon inside
// pts\:hms is escaped because a bare colon separates filter options.
QString clockText(const QString &font, int size, const QString &position)
{
    QString filter = QStringLiteral("drawtext=");
    filter += font.isEmpty() ? QStringLiteral("font=Sans") : QStringLiteral("fontfile=") + font;
    filter += QStringLiteral(":text='%{pts\\:hms}':fontsize=%1:fontcolor=white@0.85:%2").arg(size).arg(position);
    return filter;
}

// ffmpeg writes colours as 0xrrggbb where Qt has #rrggbb, so #1d5c63 becomes 0x1d5c63.
QString hex(const QColor &c)
{
    return QStringLiteral("0x%1").arg(c.name().mid(1));
}

// Equal maximum and minimum keyframe distances, with scene detection off, put the keyframes at
// exact one second steps. The ultrafast preset trades file size for a short wait, and yuv420p is
// the pixel format that players commonly accept.
QStringList videoCodec()
{
    return {QStringLiteral("-c:v"),      QStringLiteral("libx264"),       QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-crf"),          QStringLiteral("30"),
            QStringLiteral("-g"),        QString::number(kFps),           QStringLiteral("-keyint_min"),
            QString::number(kFps),       QStringLiteral("-sc_threshold"), QStringLiteral("0"),
            QStringLiteral("-pix_fmt"),  QStringLiteral("yuv420p")};
}

} // namespace

MediaCache::MediaCache(const QDir &dir, Settings settings, QObject *parent)
    : QObject(parent)
    , m_dir(dir)
    , m_settings(settings)
    , m_font(firstFont())
{
    m_dir.mkpath(QStringLiteral("."));
}

// The signals are cut first. Otherwise killing a process would run its handler, which calls
// finished, and that would pump the next job into an object being destroyed. Each process then
// gets up to two seconds to go away.
MediaCache::~MediaCache()
{
    for (QProcess *p : findChildren<QProcess *>()) {
        p->disconnect(this);
        p->kill();
        p->waitForFinished(2000);
    }
}

// Zero padding makes text order match channel order: live_002 sorts before live_010, which live_2
// and live_10 would not.
QString MediaCache::liveKey(int index)
{
    return QStringLiteral("live_%1").arg(index, 3, 10, QLatin1Char('0'));
}

QString MediaCache::archiveKey(int index)
{
    // After every live loop in the making order (keys are made in sorted order).
    return QStringLiteral("live_archive_%1").arg(index, 3, 10, QLatin1Char('0'));
}

QString MediaCache::movieKey(int variant)
{
    return QStringLiteral("movie_%1").arg(variant);
}

QString MediaCache::episodeKey(int variant)
{
    return QStringLiteral("episode_%1").arg(variant);
}

// Declares the clip for one channel, either the live loop or its archive twin. The two differ in
// key and badge text, so they never share a file. Nothing is encoded here; that waits for makeAll
// or request.
void MediaCache::addLive(int index, const QString &name, const QString &group, const QColor &colour, bool archive)
{
    const QString key = archive ? archiveKey(index) : liveKey(index);
    // Milliseconds to seconds with one decimal, so a count of 12500 would read 12.5.
    const QString seconds = QString::number(double(kLoopLength.count()) / 1000.0, 'f', 1);
    Job job;
    job.textFile = key + QStringLiteral(".txt");
    job.text = name;
    job.subtitleFile = key + QStringLiteral(".group.txt"); // the group line, drawn smaller
    job.subtitles = group;
    const int w = m_settings.width;
    const int h = m_settings.height;
    // Name and group come from text files, whereas the badge can stand directly in the filter
    // because its two possible words are fixed and hold no filter syntax.
    const QString vf =
        QStringLiteral("drawbox=x='mod(t*%1,w+60)-60':y=0:w=60:h=ih:color=white@0.18:t=fill,").arg(w / 3) +
        QStringLiteral("drawbox=x=14:y=14:w=86:h=28:color=0xF10F4A:t=fill,") +
        drawText(m_font, job.textFile, h / 8, QStringLiteral("x=(w-tw)/2:y=(h-th)/2-%1").arg(h / 14)) + u',' +
        drawText(m_font, job.subtitleFile, h / 18, QStringLiteral("x=(w-tw)/2:y=(h/2)+%1").arg(h / 12)) + u',' +
        QStringLiteral("drawtext=") +
        (m_font.isEmpty() ? QStringLiteral("font=Sans") : QStringLiteral("fontfile=") + m_font) +
        (archive ? QStringLiteral(":text=ARŞİV") : QStringLiteral(":text=CANLI")) +
        QStringLiteral(":fontsize=17:fontcolor=white:x=24:y=19,") +
        clockText(m_font, h / 16, QStringLiteral("x=w-tw-16:y=h-th-14"));
    // Colour and tone tell channels apart: the pitch rises 20 Hz per index, so channel 5 hums at
    // 320 Hz. The -t at the end stops picture and sound at the same length. The explicit -f is
    // needed because the output name ends in .part, from which ffmpeg cannot tell the container.
    job.args =
        QStringList{
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5").arg(hex(colour)).arg(w).arg(h).arg(kFps).arg(seconds),
            QStringLiteral("-f"),
            QStringLiteral("lavfi"),
            QStringLiteral("-i"),
            QStringLiteral("sine=frequency=%1:sample_rate=48000:d=%2").arg(220 + index * 20).arg(seconds),
            QStringLiteral("-vf"),
            vf}
        << videoCodec() << QStringList{QStringLiteral("-c:a"), QStringLiteral("mp2"),
                                       QStringLiteral("-b:a"), QStringLiteral("64k"),
                                       QStringLiteral("-ac"),  QStringLiteral("1"),
                                       QStringLiteral("-ar"),  QStringLiteral("48000"),
                                       QStringLiteral("-t"),   seconds,
                                       QStringLiteral("-f"),   QStringLiteral("mpegts")};
    declare(key, job, QStringLiteral("ts"));
    // The count is the highest live index plus one, so the order of the calls does not matter.
    // Archive clips reuse a channel's index and are not counted.
    if (!archive)
        m_liveCount = qMax(m_liveCount, index + 1);
}

// Declares a few shared clips, one for each movie and episode variant. Each has a picture, two
// audio tracks and a subtitle track, so a player's track menus have something to switch between.
void MediaCache::addMoviesAndEpisodes()
{
    // Raising a variant count calls for another colour here: a missing entry would compile, but as
    // a null pointer.
    static const std::array<const char *, kMovieVariants> movieColours = {"0x5b2a86", "0x1d5c63", "0x7a3b12"};
    static const std::array<const char *, kEpisodeVariants> episodeColours = {"0x24426e", "0x5e1f3a"};
    const int seconds = m_settings.movieSeconds;
    auto make = [&](const QString &key, const char *colour, const QString &title) {
        Job job;
        job.textFile = key + QStringLiteral(".txt");
        job.text = title;
        job.subtitleFile = key + QStringLiteral(".srt");
        // A cue every five seconds, numbered, so a seek shows at once in the subtitles too.
        QString srt;
        QTextStream out(&srt);
        for (int i = 0, start = 0; start < seconds; ++i, start += 5) {
            // A cue lasts four seconds and leaves one blank, and the last is cut at the end of the
            // clip. With 62 seconds the final cue starts at 00:01:00 and ends at 00:01:02. The
            // hour is fixed at 00, so the format suits lengths below an hour.
            const int end = qMin(start + 4, seconds);
            out << i + 1 << '\n'
                << QStringLiteral("00:%1:%2,000 --> 00:%3:%4,000\n")
                       .arg(start / 60, 2, 10, QLatin1Char('0'))
                       .arg(start % 60, 2, 10, QLatin1Char('0'))
                       .arg(end / 60, 2, 10, QLatin1Char('0'))
                       .arg(end % 60, 2, 10, QLatin1Char('0'))
                << QStringLiteral("Türkçe altyazı, %1. saniye\n\n").arg(start);
        }
        out.flush();
        job.subtitles = srt;
        const int w = m_settings.width;
        const int h = m_settings.height;
        const QString vf =
            QStringLiteral("drawbox=x='mod(t*%1,w+60)-60':y=0:w=60:h=ih:color=white@0.15:t=fill,").arg(w / 4) +
            drawText(m_font, job.textFile, h / 9, QStringLiteral("x=(w-tw)/2:y=(h-th)/2-%1").arg(h / 10)) + u',' +
            clockText(m_font, h / 10, QStringLiteral("x=(w-tw)/2:y=(h/2)+%1").arg(h / 20));
        const QString d = QString::number(seconds);
        // The -map numbers follow the order of the -i options: 0 is the picture, 1 the 440 Hz
        // tone, 2 the 660 Hz tone and 3 the subtitles. Adding or moving an input means renumbering
        // them. The tones differ so that a change of audio track can be heard, and the metadata
        // gives the tracks their languages. MP4 does not carry SRT as it is, hence mov_text, and
        // +faststart puts the index at the front so playback can begin before the whole file has
        // arrived.
        job.args = QStringList{QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("color=c=%1:s=%2x%3:r=%4:d=%5")
                                   .arg(QLatin1String(colour))
                                   .arg(w)
                                   .arg(h)
                                   .arg(kFps)
                                   .arg(d),
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=440:sample_rate=44100:d=") + d,
                               QStringLiteral("-f"),
                               QStringLiteral("lavfi"),
                               QStringLiteral("-i"),
                               QStringLiteral("sine=frequency=660:sample_rate=44100:d=") + d,
                               QStringLiteral("-i"),
                               job.subtitleFile,
                               QStringLiteral("-map"),
                               QStringLiteral("0:v"),
                               QStringLiteral("-map"),
                               QStringLiteral("1:a"),
                               QStringLiteral("-map"),
                               QStringLiteral("2:a"),
                               QStringLiteral("-map"),
                               QStringLiteral("3:s"),
                               QStringLiteral("-vf"),
                               vf}
                   << videoCodec()
                   << QStringList{QStringLiteral("-c:a"),
                                  QStringLiteral("aac"),
                                  QStringLiteral("-b:a"),
                                  QStringLiteral("48k"),
                                  QStringLiteral("-ac"),
                                  QStringLiteral("1"),
                                  QStringLiteral("-c:s"),
                                  QStringLiteral("mov_text"),
                                  QStringLiteral("-metadata:s:a:0"),
                                  QStringLiteral("language=tur"),
                                  QStringLiteral("-metadata:s:a:0"),
                                  QStringLiteral("title=Türkçe"),
                                  QStringLiteral("-metadata:s:a:1"),
                                  QStringLiteral("language=eng"),
                                  QStringLiteral("-metadata:s:a:1"),
                                  QStringLiteral("title=English"),
                                  QStringLiteral("-metadata:s:s:0"),
                                  QStringLiteral("language=tur"),
                                  QStringLiteral("-movflags"),
                                  QStringLiteral("+faststart"),
                                  QStringLiteral("-t"),
                                  d,
                                  QStringLiteral("-f"),
                                  QStringLiteral("mp4")};
        declare(key, job, QStringLiteral("mp4"));
    };
    for (int v = 0; v < kMovieVariants; ++v)
        make(movieKey(v), movieColours.at(v), QStringLiteral("Demo film %1").arg(QChar(u'A' + v)));
    for (int v = 0; v < kEpisodeVariants; ++v)
        make(episodeKey(v), episodeColours.at(v), QStringLiteral("Demo bölüm %1").arg(v + 1));
}

// Call this last, once the job's arguments and texts are set, as they all go into the file name.
// The arguments mention only the names of the text files, so the texts are hashed too; otherwise a
// renamed channel would keep its old clip. A name looks like movie_0- followed by ten hex digits
// and .mp4. If that file exists, the job is ready without encoding.
void MediaCache::declare(const QString &key, Job job, const QString &extension)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData(job.args.join(QLatin1Char('\n')).toUtf8());
    hash.addData(job.text.toUtf8());
    hash.addData(job.subtitles.toUtf8());
    job.file = key + u'-' + QString::fromLatin1(hash.result().toHex().left(10)) + u'.' + extension;
    job.ready = m_dir.exists(job.file);
    m_jobs.insert(key, job);
}

// May be called repeatedly: jobs that are done, failed, running or already queued are not added
// again.
void MediaCache::makeAll()
{
    for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
        if (!it->ready && !it->failed && !it->running && !m_queue.contains(it.key()))
            m_queue.append(it.key());
    }
    // Live loops first (in channel order), then the on-demand files.
    std::sort(m_queue.begin(), m_queue.end());
    pump();
}

// Moves a clip to the front of the queue and returns a gate that opens when it is done, whether it
// worked or not. Callers asking for the same unfinished clip share one gate. Null means there is
// nothing to wait for: the key is unknown, or the job is ready or has failed, so ask isReady to
// tell them apart.
std::shared_ptr<test_support::FakeGate> MediaCache::request(const QString &key)
{
    auto it = m_jobs.find(key);
    if (it == m_jobs.end() || it->ready || it->failed)
        return nullptr;
    if (!it->gate)
        it->gate = std::make_shared<test_support::FakeGate>();
    if (!it->running) {
        m_queue.removeAll(key);
        m_queue.prepend(key);
        // If the text files cannot be written, the job fails inside this call and finished has
        // already dropped the gate, so the return below gives null.
        pump();
    }
    return it->gate;
}

bool MediaCache::isReady(const QString &key) const
{
    const auto it = m_jobs.constFind(key);
    return it != m_jobs.constEnd() && it->ready;
}

// Counts each declared job that has no result yet, including those not queued.
int MediaCache::pending() const
{
    int n = 0;
    for (const Job &job : m_jobs)
        n += (!job.ready && !job.failed) ? 1 : 0;
    return n;
}

// Reads a clip from disk once and then keeps it in memory. An unknown, unfinished or unreadable
// clip gives an empty array, which is not remembered, so a later call tries again.
QByteArray MediaCache::data(const QString &key)
{
    if (const auto loaded = m_loaded.constFind(key); loaded != m_loaded.constEnd())
        return *loaded;
    const auto it = m_jobs.constFind(key);
    if (it == m_jobs.constEnd() || !it->ready)
        return {};
    QFile file(m_dir.filePath(it->file));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    m_loaded.insert(key, bytes);
    return bytes;
}

void MediaCache::pump()
{
    // At least one process may run, even if the setting is zero or negative. start may also return
    // without taking a slot, and the loop then moves on to the next key.
    while (m_running < qMax(1, m_settings.parallel) && !m_queue.isEmpty())
        start(m_queue.takeFirst());
}

void MediaCache::start(const QString &key)
{
    Job &job = m_jobs[key];
    if (job.ready || job.failed || job.running)
        return;
    auto writeText = [this](const QString &name, const QString &text) {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text.toUtf8()) >= 0;
    };
    // No slot has been taken yet, so finished must see running as false and leave m_running alone.
    if (!writeText(job.textFile, job.text) || !writeText(job.subtitleFile, job.subtitles)) {
        finished(key, false);
        return;
    }
    job.running = true;
    ++m_running;
    auto *ffmpeg = new QProcess(this);
    // The text files and the output are given as bare names, which ffmpeg resolves against this
    // directory. That keeps the directory's path out of the filter string.
    ffmpeg->setWorkingDirectory(m_dir.absolutePath());
    ffmpeg->setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                        QStringLiteral("-y")};
    // The output name has to come last. Thanks to -y, a .part file left by an interrupted run is
    // overwritten.
    args << job.args << job.file + QStringLiteral(".part");
    connect(ffmpeg, &QProcess::finished, this, [this, key, ffmpeg](int code, QProcess::ExitStatus status) {
        const bool ok = status == QProcess::NormalExit && code == 0;
        if (!ok)
            qWarning("ffmpeg failed for %s: %s", qPrintable(key), ffmpeg->readAll().constData());
        ffmpeg->deleteLater();
        finished(key, ok);
    });
    connect(ffmpeg, &QProcess::errorOccurred, this, [this, key, ffmpeg](QProcess::ProcessError error) {
        // A process that never started emits no finished signal, so it is settled here. A crash
        // emits both signals, and handling it here as well would finish the job twice.
        if (error != QProcess::FailedToStart)
            return;
        qWarning("ffmpeg could not be started (is it installed?)");
        ffmpeg->deleteLater();
        finished(key, false);
    });
    ffmpeg->start(QStringLiteral("ffmpeg"), args);
}

// The single place where a job gets its result. A failed job stays failed, since makeAll, request
// and start all pass over it.
void MediaCache::finished(const QString &key, bool ok)
{
    Job &job = m_jobs[key];
    // Only a job that took a slot gives one back.
    if (job.running) {
        job.running = false;
        --m_running;
    }
    const QString part = m_dir.filePath(job.file + QStringLiteral(".part"));
    // Whole files only: a run that was cut short never leaves a file that looks finished.
    ok = ok && QFile::rename(part, m_dir.filePath(job.file));
    if (!ok)
        QFile::remove(part);
    job.ready = ok;
    job.failed = !ok;
    // The flags are set before the gate opens, so whoever wakes up sees the result. It opens on
    // failure too, or waiters would hang.
    if (job.gate)
        job.gate->open();
    job.gate.reset();
    emit progress(key, ok, pending());
    // Comes last, when the slot is free and the result has been announced.
    pump();
}

} // namespace demo
