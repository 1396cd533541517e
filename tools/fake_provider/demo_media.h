#pragma once

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QHash>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <memory>

namespace test_support {
class FakeGate;
}

namespace demo {

// The demo's video files, made with ffmpeg into a cache folder and reused by later starts:
//   - one short loop per live channel (MPEG-TS, its name burnt in, its own colour and tone),
//     played endlessly by TsLoop;
//   - a few movie and episode files (MP4, two audio tracks "tur" and "eng", one "tur" subtitle
//     track) that every movie and episode of the catalogue shares.
// Files are made two at a time, in the order asked for; a request for a file that is not there
// yet moves it to the front. A file's name carries a hash of how it is made, so a changed look
// makes a new file instead of reusing a stale one.
class MediaCache : public QObject
{
    Q_OBJECT

public:
    struct Settings
    {
        int width = 480;
        int height = 270;
        int movieSeconds = 60;
        int parallel = 2;
    };

    // Every live loop lasts exactly this long: 108 frames at 15 fps and 300 MP2 frames at 48 kHz,
    // so a repeated loop continues without a gap or an overlap.
    static constexpr std::chrono::milliseconds kLoopLength{7200};
    static constexpr int kMovieVariants = 3;
    static constexpr int kEpisodeVariants = 2;

    MediaCache(const QDir &dir, Settings settings, QObject *parent = nullptr);
    ~MediaCache() override;

    // Declares a live channel's loop (index from 0), keyed liveKey(index). With `archive`, the
    // same loop marked as a recording instead of live, keyed archiveKey(index): what the
    // channel's catch-up answers play.
    void addLive(int index, const QString &name, const QString &group, const QColor &colour, bool archive = false);
    void addMoviesAndEpisodes();
    [[nodiscard]] static QString liveKey(int index);
    [[nodiscard]] static QString archiveKey(int index);
    [[nodiscard]] static QString movieKey(int variant);
    [[nodiscard]] static QString episodeKey(int variant);
    [[nodiscard]] int liveCount() const { return m_liveCount; }

    // Starts making every declared file that is missing.
    void makeAll();
    // None when the file is ready (or failed for good); else a gate that opens when it is.
    std::shared_ptr<test_support::FakeGate> request(const QString &key);
    // The file's bytes (kept in memory after the first read); empty while missing or failed.
    QByteArray data(const QString &key);
    [[nodiscard]] bool isReady(const QString &key) const;
    [[nodiscard]] int pending() const;

signals:
    // A file is ready or failed; `remaining` files are still to make.
    void progress(const QString &key, bool ok, int remaining);

private:
    struct Job
    {
        QStringList args;
        QString file; // in the cache folder
        QString textFile;
        QString text;
        QString subtitleFile;
        QString subtitles;
        bool ready = false;
        bool failed = false;
        bool running = false;
        std::shared_ptr<test_support::FakeGate> gate;
    };

    void declare(const QString &key, Job job, const QString &extension);
    void pump();
    void start(const QString &key);
    void finished(const QString &key, bool ok);

    QDir m_dir;
    Settings m_settings;
    QHash<QString, Job> m_jobs;
    QStringList m_queue;
    QHash<QString, QByteArray> m_loaded;
    int m_running = 0;
    int m_liveCount = 0;
    QString m_font;
};

} // namespace demo
