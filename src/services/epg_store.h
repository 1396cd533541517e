#pragma once

#include "models/epg_program.h"

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

// What the last finished import of a playlist's guide left.
struct EpgImportInfo
{
    qint64 importedAtMs = 0;
    QString source; // where it came from, with no credentials
    qint64 channels = 0;
    qint64 programmes = 0;
};

// The programme guide on disk: one table per playlist, indexed by guide id and start time. An
// import fills a new table inside one transaction and swaps it in at the end, so a failed or
// killed import leaves the previous guide as it was. Blocking: use it from a worker, one
// instance per thread (its database connection belongs to the thread that made it).
class EpgStore
{
public:
    explicit EpgStore(const QString &path);
    ~EpgStore();
    EpgStore(const EpgStore &) = delete;
    EpgStore &operator=(const EpgStore &) = delete;

    // <app data>/epg.sqlite
    static QString defaultPath();

    // Between beginImport() and commitImport() or abortImport() the rows are written on a thread
    // of the store's own while the caller reads on; only add() and addUtf8() may be called then.
    void beginImport(const QString &playlistKey);
    void add(const QString &guideId, qint64 startMs, qint64 stopMs, const QString &title, const QString &description,
             const QString &category);
    // The same with the texts as UTF-8 (what the reader hands over, without a conversion).
    void addUtf8(QByteArrayView guideId, qint64 startMs, qint64 stopMs, QByteArrayView title,
                 QByteArrayView description, QByteArrayView category);
    void commitImport(const EpgImportInfo &info);
    // Drops what beginImport started; the previous guide stays (also done by the destructor).
    void abortImport();
    [[nodiscard]] bool importing() const { return !m_staging.isEmpty(); }

    // Stores the programmes of single channels that hold none ending after `sinceMs` in the
    // current guide (the short guide of channels the document left without any), in one
    // transaction. A channel that has such programmes keeps them: a guide imported while the
    // short guide was fetched wins. Returns the guide ids written.
    QSet<QString> fillChannels(const QString &playlistKey, const QHash<QString, QList<EpgProgram>> &programs,
                               qint64 sinceMs);

    // Programmes of the given guide ids that overlap [fromMs, toMs), each list by start time.
    [[nodiscard]] QHash<QString, QList<EpgProgram>> window(const QString &playlistKey, const QStringList &guideIds,
                                                           qint64 fromMs, qint64 toMs);
    [[nodiscard]] std::optional<EpgImportInfo> info(const QString &playlistKey);
    [[nodiscard]] qint64 programmeCount(const QString &playlistKey);
    // Guide ids that have at least one programme ending after sinceMs.
    [[nodiscard]] QStringList guideIdsWithProgrammes(const QString &playlistKey, qint64 sinceMs);
    // Removes programmes that ended before the given time from every guide.
    void prune(qint64 beforeMs);

    // The table of a playlist's guide: derived from a hash of the key, never the key itself.
    static QString tableName(const QString &playlistKey);

private:
    void exec(const QString &sql);
    void ensureMeta();
    [[nodiscard]] bool tableExists(const QString &name);

    QString m_connection;
    QSqlDatabase m_db;
    QString m_staging;
    QString m_stagingKey;
    QString m_stagingIndex;
    struct Insert;
    Insert *m_insert = nullptr;
};
