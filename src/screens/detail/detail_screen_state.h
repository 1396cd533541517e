#pragma once

#include "models/channel.h"
#include "models/playlist.h"
#include "models/vod_series.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppState;
class DatabaseService;

// The logic of the page of one movie or series: the metadata shown (the record's own at once,
// completed once by the server's information), the play, resume and restart actions, the
// favourite mark, the people, and for a series its seasons and episodes with their progress.
// Whatever the server answers after the page has gone is dropped.
class DetailScreenState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariantMap channel READ channelRecord WRITE setChannelRecord NOTIFY channelChanged FINAL)
    Q_PROPERTY(QString itemId READ itemId NOTIFY channelChanged FINAL)
    Q_PROPERTY(QString title READ title NOTIFY channelChanged FINAL)
    Q_PROPERTY(QString posterUrl READ posterUrl NOTIFY channelChanged FINAL)
    Q_PROPERTY(bool isSeries READ isSeries NOTIFY channelChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString plot READ plot NOTIFY infoChanged FINAL)
    Q_PROPERTY(QStringList directors READ directors NOTIFY infoChanged FINAL)
    Q_PROPERTY(QStringList cast READ cast NOTIFY infoChanged FINAL)
    Q_PROPERTY(QString playLabel READ playLabel NOTIFY actionsChanged FINAL)
    Q_PROPERTY(bool playEnabled READ playEnabled NOTIFY actionsChanged FINAL)
    Q_PROPERTY(bool resumable READ resumable NOTIFY actionsChanged FINAL)
    Q_PROPERTY(double progress READ progressValue NOTIFY actionsChanged FINAL)
    Q_PROPERTY(bool favorite READ favorite NOTIFY favoriteChanged FINAL)
    Q_PROPERTY(QVariantList seasonNumbers READ seasonNumbers NOTIFY episodesChanged FINAL)
    Q_PROPERTY(int season READ season WRITE setSeason NOTIFY episodesChanged FINAL)
    Q_PROPERTY(QVariantList episodes READ episodes NOTIFY episodesChanged FINAL)

public:
    // Where the page gets a movie's information and a series' episodes; the app asks the
    // playlist's Xtream server, tests answer themselves.
    struct Sources
    {
        std::function<QCoro::Task<QJsonObject>(Playlist, qint64)> vodInfo;
        std::function<QCoro::Task<QMap<int, QList<SeriesEpisode>>>(Playlist, qint64)> seriesInfo;
    };

    // A stored position above this many seconds offers to resume.
    static constexpr qint64 kResumeAboveSecs = 10;
    // Episode progress up to this share shows no bar.
    static constexpr double kBarFrom = 0.02;
    // At most this many names per people line.
    static constexpr int kMaxPeople = 15;

    explicit DetailScreenState(QObject *parent = nullptr);
    ~DetailScreenState() override;
    // Tests hand in their own state, store and sources before start(); the app uses the
    // process-wide ones and the Xtream client.
    void setDependencies(AppState *state, DatabaseService *store, Sources sources);

    // Shows `channel` and starts loading its information (once).
    void start(const Channel &channel);
    [[nodiscard]] QVariantMap channelRecord() const;
    void setChannelRecord(const QVariantMap &record);
    [[nodiscard]] const Channel &channel() const { return m_channel; }

    [[nodiscard]] QString itemId() const { return m_channel.id; }
    [[nodiscard]] QString title() const { return m_channel.displayName; }
    [[nodiscard]] QString posterUrl() const { return m_channel.logoUrl.value_or(QString()); }
    [[nodiscard]] bool isSeries() const { return m_channel.streamType == StreamType::Series; }
    [[nodiscard]] bool loading() const { return m_loading; }

    [[nodiscard]] QString infoValue(const QString &key) const { return m_info.value(key); }
    [[nodiscard]] const QHash<QString, QString> &info() const { return m_info; }
    // Chips of the facts row: {icon, text}.
    [[nodiscard]] QVariantList facts() const;
    [[nodiscard]] QString plot() const { return m_info.value(QStringLiteral("plot")); }
    [[nodiscard]] QStringList directors() const;
    [[nodiscard]] QStringList cast() const;

    // The label of the first button and whether it does anything.
    [[nodiscard]] QString playLabel() const;
    [[nodiscard]] bool playEnabled() const;
    // A movie with a position worth resuming (more than 10 s, not watched to the end).
    [[nodiscard]] bool resumable() const;
    // The movie's progress for the bar under the buttons, when resumable.
    [[nodiscard]] std::optional<double> progress() const;
    [[nodiscard]] double progressValue() const { return progress().value_or(-1); }
    [[nodiscard]] bool favorite() const { return m_favorite; }

    [[nodiscard]] const QMap<int, QList<SeriesEpisode>> &seasons() const { return m_seasons; }
    [[nodiscard]] QVariantList seasonNumbers() const;
    [[nodiscard]] int season() const { return m_season; }
    void setSeason(int season);
    // Every episode: seasons ascending, each by ascending episode number.
    [[nodiscard]] QList<SeriesEpisode> allEpisodes() const;
    // The episodes of the chosen season as rows for the list: {id, number, title, plot, image,
    // watched, bar}.
    [[nodiscard]] QVariantList episodes() const;
    // The episode to offer: after the last one watched when that one is finished, else the
    // last one watched, else the first.
    [[nodiscard]] std::optional<SeriesEpisode> resumeEpisode() const;
    // The record the player gets for an episode.
    [[nodiscard]] Channel episodeChannel(const SeriesEpisode &episode) const;

    // The first button: plays, resumes or plays the episode on offer.
    Q_INVOKABLE void play();
    // "Baştan başla": the movie from its start.
    Q_INVOKABLE void restart();
    // Plays row `row` of the chosen season's episodes.
    Q_INVOKABLE void playEpisodeAt(int row);
    Q_INVOKABLE void toggleFavorite();
    // Reads the watch history again (the page is shown again: the player, or the mini player
    // that took over from it, may have saved a position without a new history version yet).
    Q_INVOKABLE void refresh() { readHistory(); }
    Q_INVOKABLE void openPerson(const QString &name, const QString &role);

    QCoro::Task<void> playMovie(bool fromStart);
    void playEpisode(const SeriesEpisode &episode);

    // A people text as chip names: split at ",", ";" and "/", trimmed, names shorter than two
    // characters and repeats dropped, at most 15.
    static QStringList peopleNames(const QString &text);
    // "mm:ss", or "h:mm:ss" from one hour on.
    static QString clockText(qint64 seconds);
    // The stored "cast|director" text; a "|" inside a half would move names across.
    static QString peopleRecord(const QString &cast, const QString &director);

signals:
    void channelChanged();
    void loadingChanged();
    void infoChanged();
    void actionsChanged();
    void favoriteChanged();
    void episodesChanged();

private:
    struct Watch
    {
        qint64 ts = 0;
        std::optional<qint64> pos;
        std::optional<double> progress;
        bool watched = false;
    };

    AppState &state() const;
    DatabaseService &store() const;
    QCoro::Task<void> load();
    void setLoading(bool loading);
    void readHistory();
    void updateFavorite();
    void fillInfo(const QJsonObject &info);
    [[nodiscard]] Watch watchOf(const QString &id) const;
    [[nodiscard]] static QString episodeId(const SeriesEpisode &episode);

    QPointer<AppState> m_state;
    DatabaseService *m_store = nullptr;
    Sources m_sources;
    bool m_started = false;

    Channel m_channel;
    QHash<QString, QString> m_info;
    QMap<int, QList<SeriesEpisode>> m_seasons;
    int m_season = 1;
    bool m_loading = true;
    bool m_favorite = false;
    // The watch history by id, read once per history version.
    QHash<QString, Watch> m_watch;
};
