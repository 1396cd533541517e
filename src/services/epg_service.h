#pragma once

#include "models/channel.h"
#include "models/epg_program.h"
#include "models/playlist.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimeZone>
#include <QTimer>
#include <QVariantMap>

#include <algorithm>
#include <functional>
#include <optional>

// The programme guide: programmes by a channel's guide id. The guide of the active playlist is
// imported in the background into an on-disk store (at most every 12 hours, or on demand) and
// read back in windows of a day around now for the channels on screen, so the lookups below
// answer from memory. Channels an Xtream guide leaves empty get the server's short guide.
class EpgService : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int revision READ revision NOTIFY programsChanged FINAL)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged FINAL)
    Q_PROPERTY(QString status READ status NOTIFY loadingChanged FINAL)

public:
    static constexpr qsizetype kUpcomingLimit = 20;
    static constexpr qint64 kRefreshEveryMs = qint64(12) * 3600 * 1000;
    static constexpr qint64 kWindowBeforeMs = qint64(26) * 3600 * 1000;
    static constexpr qint64 kWindowAfterMs = qint64(26) * 3600 * 1000;
    static constexpr qsizetype kWindowCap = 3000; // guide ids kept in memory

    explicit EpgService(QObject *parent = nullptr);

    // The channel's guide id: its EPG id, or its own id when it has none.
    static QString guideIdOf(const Channel &channel);

    // The first programme of the id's list that is on air now.
    [[nodiscard]] std::optional<EpgProgram> getCurrentProgram(const QString &guideId) const;
    // Up to 20 programmes, in list order, that are running now or still to come.
    [[nodiscard]] QList<EpgProgram> getUpcomingPrograms(const QString &guideId) const;
    // The whole window held for the id (past programmes included), by start time.
    [[nodiscard]] QList<EpgProgram> programsOf(const QString &guideId) const;

    void setPrograms(const QString &guideId, QList<EpgProgram> programs);

    // Where the guide is kept; without a path nothing is loaded (the state of tests).
    void setStorePath(const QString &path);
    // The active playlist and its channels. Loading starts at the first want().
    void setSource(const std::optional<Playlist> &playlist, const ChannelList &channels);
    // Ids whose windows should be in memory (the rows on screen). Missing ones are read from the
    // store in the background; programmesChanged follows.
    Q_INVOKABLE void want(const QStringList &guideIds);
    // For the list rows: {title, next, nextStart, progress (0..1), start, end} of the programme
    // on air, {} when there is none. Asks for the id's window when it is not held.
    Q_INVOKABLE QVariantMap nowNext(const QString &guideId);
    // Imports the guide again now, whatever the age of the stored one.
    Q_INVOKABLE void refresh();

    [[nodiscard]] int revision() const { return m_revision; }
    // The revision at which what is held for the id last changed (its window came, went or was
    // replaced, or everything changed at once): a view that drew the id at this revision or
    // later has nothing to redraw.
    Q_INVOKABLE int changeOf(const QString &guideId) const { return std::max(m_allChanged, m_changed.value(guideId)); }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] QString status() const { return m_status; }
    // The Xtream server's zone (from its account answer), UTC until known.
    [[nodiscard]] QTimeZone serverZone() const { return m_serverZone; }
    [[nodiscard]] const std::optional<Playlist> &playlist() const { return m_playlist; }
    // The playlist's key in the store.
    [[nodiscard]] QString storeKey() const;

    // The guide addresses of a playlist: its own guide address first, then for Xtream the
    // server's xmltv.php; M3U header addresses are added by the loader.
    static QStringList guideUrls(const Playlist &playlist);

    // Tests: runs on the worker right after a window was read from the store, before it is handed
    // back (to hold a read in flight while an import lands).
    void setAfterWindowReadForTest(std::function<void()> hook) { m_afterWindowRead = std::move(hook); }

signals:
    void programsChanged();
    void loadingChanged();
    // An import finished: programmes and channels kept, or the error.
    void imported(qint64 channels, qint64 programmes, const QString &error);

private:
    QCoro::Task<void> runImport(bool force);
    QCoro::Task<void> loadWindows();
    QCoro::Task<void> loadShortGuides();
    void bump();
    // Marks the ids (or everything) as changed at the coming revision.
    void changed(const QString &guideId) { m_changed.insert(guideId, m_revision + 1); }
    void changedAll()
    {
        m_allChanged = m_revision + 1;
        m_changed.clear();
    }

    QHash<QString, QList<EpgProgram>> m_programs;
    // The windows held when a new guide landed, until they are read again: one that comes back
    // the same is not a change.
    QHash<QString, QList<EpgProgram>> m_replaced;
    QHash<QString, quint64> m_lastUse;
    quint64 m_useClock = 0;
    QSet<QString> m_pending;
    quint64 m_importSerial = 0; // moves each time an import lands
    std::function<void()> m_afterWindowRead;
    QSet<QString> m_shortPending;
    QSet<QString> m_shortTried;
    QTimer m_batch;
    QTimer m_tick;
    QTimer m_minute;
    bool m_windowsRunning = false;
    bool m_shortRunning = false;

    QString m_storePath;
    std::optional<Playlist> m_playlist;
    ChannelList m_channels;
    QHash<QString, qint64> m_streamIdByGuide; // Xtream channels without programmes
    bool m_started = false;
    bool m_loading = false;
    QString m_status;
    int m_revision = 0;
    QHash<QString, int> m_changed;
    int m_allChanged = 0;
    int m_generation = 0;
    QTimeZone m_serverZone = QTimeZone::utc();
};
