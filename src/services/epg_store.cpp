/*
 * Keeps programme guides in an SQLite file, one table for each playlist key, with a row in
 * epg_guides recording its last import. An import runs beginImport, then add or addUtf8 for the
 * rows, then commitImport or abortImport, all inside one transaction. Rows travel in batches from
 * the calling thread to a writer thread, which steps a raw SQLite statement on the same
 * connection, and commitImport waits for it before indexing the new table and renaming it over the
 * old one. Readers go straight to the current table through Qt's SQL classes and find its name by
 * hashing the key again. Most failures surface as a thrown UserError.
 */
#include "services/epg_store.h"

#include "utils/user_error.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTimeZone>
#include <QVariant>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sqlite3.h>

namespace {

// Numbers the Qt connection names, since adding a connection under a name already in use would
// replace the earlier one. Only uniqueness matters, so relaxed ordering is enough.
QAtomicInteger<quint64> s_connections;

// Page cache of a connection in KiB: SQLite's default, and the larger one of an import.
constexpr int kDefaultCacheKb = 2000;
constexpr int kImportCacheKb = 32 * 1024;

[[noreturn]] void fail(const QString &what, const QSqlError &error)
{
    throw UserError(QStringLiteral("Guide store: %1 (%2)").arg(what, error.text()));
}

} // namespace

// The import's insert statement on SQLite's own interface (a million rows through QSqlQuery
// cost several times more than the rows themselves), stepped on a thread of its own: the rows
// come in batches, their texts copied one after the other, while the caller reads the next ones.
// Only that thread touches the connection until the writer has finished.
struct EpgStore::Insert
{
    // One programme inside a batch, with its texts held as an offset and lengths because the text
    // buffer may move while it grows. With at = 100, id = 5 and title = 10, the title begins at
    // 105 and the description at 115.
    struct Row
    {
        qint64 start = 0;
        qint64 stop = 0;
        qsizetype at = 0;                                     // where the texts begin in the batch
        int id = 0, title = 0, description = 0, category = 0; // their lengths, one after the other
    };
    struct Batch
    {
        QByteArray text;
        std::vector<Row> rows;
    };
    static constexpr size_t kBatchRows = 2048;
    // Bounds memory when SQLite is slower than the reader: 4 queued batches of 2048 rows make 8192
    // rows waiting, besides the batch being filled and the one being written.
    static constexpr size_t kMaxQueued = 4;

    // Owned from construction on and finalized in the destructor.
    sqlite3_stmt *stmt = nullptr;
    std::thread writer;
    std::mutex mutex;
    // Serves both directions: the caller waits on it for room in the queue, the writer for work or
    // the end.
    std::condition_variable changed;
    std::deque<std::unique_ptr<Batch>> queue;
    // Written batches come back here emptied, so their buffers are used again instead of being
    // allocated for every 2048 rows.
    std::vector<std::unique_ptr<Batch>> spare;
    // Touched by the calling thread alone until push() moves it into the queue, so adding a row
    // takes no lock.
    std::unique_ptr<Batch> filling = std::make_unique<Batch>();
    bool closing = false;  // no more batches come
    bool dropping = false; // what is queued is thrown away
    // The first result code of a failed step. It is set under the mutex, and the writer ends right
    // after setting it.
    int error = SQLITE_OK;

    explicit Insert(sqlite3_stmt *statement)
        : stmt(statement)
    {
        // Started in the body, not in the initializer list, because run() uses the mutex, queue
        // and flags that are declared after the thread.
        writer = std::thread([this] { run(); });
    }
    ~Insert()
    {
        // The writer must have ended before its statement is finalized. After an earlier finish()
        // this call does nothing, so rows already written are unaffected.
        finish(true);
        sqlite3_finalize(stmt);
    }

    void add(QByteArrayView id, qint64 start, qint64 stop, QByteArrayView title, QByteArrayView description,
             QByteArrayView category)
    {
        Batch &b = *filling;
        // The row is recorded before its texts are appended, because the buffer's size at this
        // moment is where they begin. The append order below must match the order in which write()
        // walks the lengths.
        b.rows.push_back(Row{start, stop, b.text.size(), int(id.size()), int(title.size()), int(description.size()),
                             int(category.size())});
        b.text.append(id).append(title).append(description).append(category);
        if (b.rows.size() >= kBatchRows)
            push();
    }

    // Hands the batch being filled to the writer, waiting while it is behind.
    void push()
    {
        std::unique_lock lock(mutex);
        // An error also ends the wait: the writer has returned by then and would never make room.
        changed.wait(lock, [this] { return queue.size() < kMaxQueued || error != SQLITE_OK; });
        if (error != SQLITE_OK)
            throw UserError(QStringLiteral("Guide store: cannot store a programme (%1)").arg(error));
        queue.push_back(std::move(filling));
        if (spare.empty()) {
            filling = std::make_unique<Batch>();
        } else {
            filling = std::move(spare.back());
            spare.pop_back();
        }
        // Unlocked first, so that the woken writer does not run straight into a mutex still held
        // here.
        lock.unlock();
        changed.notify_all();
    }

    // Ends the writer, after the queued rows unless `drop`; the first error of a step, if any.
    int finish(bool drop)
    {
        // A repeated call finds the thread already joined and returns the same result again.
        if (!writer.joinable())
            return error;
        // The last batch is seldom full: of 5000 rows, two batches of 2048 have gone through add()
        // and the remaining 904 are handed over here.
        if (!drop && !filling->rows.empty()) {
            // push() reports an error of the writer by throwing; the same code is returned below,
            // so the exception carries nothing more.
            try {
                push();
            } catch (const UserError &) {
            }
        }
        {
            // The flags change under the mutex so that the writer cannot check them, miss the
            // change and then sleep through the notification.
            const std::lock_guard lock(mutex);
            closing = true;
            dropping = drop;
        }
        changed.notify_all();
        writer.join();
        return error;
    }

    // The writer's loop. It holds the mutex only to take a batch or give one back, so the caller
    // can keep queueing while SQLite works.
    void run()
    {
        for (;;) {
            std::unique_ptr<Batch> batch;
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [this] { return !queue.empty() || closing; });
                // Closing alone does not stop the loop while batches are queued, so a normal
                // finish drains them; dropping leaves at once and the queue's destructor frees the
                // rest.
                if (queue.empty() || dropping || error != SQLITE_OK)
                    return;
                batch = std::move(queue.front());
                queue.pop_front();
            }
            changed.notify_all();
            const int rc = write(*batch);
            // Emptied without giving up the allocations, which is what makes the spare batches
            // worth keeping.
            batch->text.truncate(0);
            batch->rows.clear();
            const std::lock_guard lock(mutex);
            spare.push_back(std::move(batch));
            if (rc != SQLITE_OK) {
                error = rc;
                changed.notify_all();
                return;
            }
        }
    }

    // Inserts the rows one by one and stops at the first failure; rows already stepped stay in the
    // open transaction for the rollback to remove. SQLITE_STATIC makes SQLite use the texts in
    // place, so the batch must stay unchanged until this returns.
    int write(const Batch &b)
    {
        const char *text = b.text.constData();
        for (const Row &r : b.rows) {
            const char *t = text + r.at;
            // A missing title is stored as an empty text, a missing description or category as NULL.
            sqlite3_bind_text(stmt, 1, t, r.id, SQLITE_STATIC);
            sqlite3_bind_int64(stmt, 2, r.start);
            sqlite3_bind_int64(stmt, 3, r.stop);
            t += r.id;
            // An empty title still passes a pointer into the buffer with length 0, which SQLite
            // stores as empty text; a null pointer would store NULL.
            sqlite3_bind_text(stmt, 4, t, r.title, SQLITE_STATIC);
            t += r.title;
            if (r.description == 0)
                sqlite3_bind_null(stmt, 5);
            else
                sqlite3_bind_text(stmt, 5, t, r.description, SQLITE_STATIC);
            t += r.description;
            if (r.category == 0)
                sqlite3_bind_null(stmt, 6);
            else
                sqlite3_bind_text(stmt, 6, t, r.category, SQLITE_STATIC);
            const int rc = sqlite3_step(stmt);
            // Readies the statement for the next row, also after a failed step. Old bindings
            // survive a reset, which is why every row binds all six parameters, NULLs included.
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE)
                return rc;
        }
        return SQLITE_OK;
    }
};

EpgStore::EpgStore(const QString &path)
    : m_connection(QStringLiteral("epg_store_%1").arg(s_connections.fetchAndAddRelaxed(1)))
{
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
    m_db.setDatabaseName(path);
    // The file is created empty beforehand so that its owner-only permissions are in place before
    // SQLite writes to it. An existing file keeps the permissions it has.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly))
            created.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // Options are read when the connection opens, so they must be set before open(). A lock held
    // by another connection is waited for up to 20 seconds.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=20000"));
    if (!m_db.open())
        fail(QStringLiteral("cannot open"), m_db.lastError());
    // With a write-ahead log, other connections go on reading the previous guide while an import's
    // transaction is open.
    exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    ensureMeta();
}

EpgStore::~EpgStore()
{
    if (importing())
        abortImport();
    delete m_insert;
    m_insert = nullptr;
    m_db.close();
    // Qt wants no handle left on a connection when it is removed, so the member is replaced by an
    // empty one first.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connection);
}

QString EpgStore::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dir);
    return dir + QStringLiteral("/epg.sqlite");
}

// Keeps 20 of the 40 hex digits of the hash. A table name cannot be a bound parameter, so it is
// pasted into statements; prune() accepts exactly this form, and the two must change together.
QString EpgStore::tableName(const QString &playlistKey)
{
    const QByteArray hash = QCryptographicHash::hash(playlistKey.toUtf8(), QCryptographicHash::Sha1).toHex();
    return QStringLiteral("epg_") + QString::fromLatin1(hash.left(20));
}

void EpgStore::exec(const QString &sql)
{
    QSqlQuery q(m_db);
    if (!q.exec(sql))
        fail(QStringLiteral("cannot run a statement"), q.lastError());
}

void EpgStore::ensureMeta()
{
    // commitImport() inserts by position, so the column order here must match its bindings.
    exec(QStringLiteral("CREATE TABLE IF NOT EXISTS epg_guides (playlist TEXT PRIMARY KEY NOT NULL, "
                        "tbl TEXT NOT NULL, imported_at INTEGER NOT NULL, source TEXT, channels INTEGER, "
                        "programmes INTEGER)"));
}

// A query that fails counts as no table.
bool EpgStore::tableExists(const QString &name)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='table' AND name=?"));
    q.addBindValue(name);
    return q.exec() && q.next();
}

// Starts the transaction before naming the staging table, so importing() turns true only once
// there is something to roll back. If a later step throws, the names stay set, and the destructor
// or the next beginImport() aborts.
void EpgStore::beginImport(const QString &playlistKey)
{
    if (importing())
        abortImport();
    if (!m_db.transaction())
        fail(QStringLiteral("cannot start an import"), m_db.lastError());
    m_stagingKey = playlistKey;
    m_staging = tableName(playlistKey) + QStringLiteral("_new");
    // Index names are unique across an SQLite database and an index keeps its name when its table
    // is renamed. The previous guide's index still exists when the new one is built, hence the
    // time in the name.
    m_stagingIndex = QStringLiteral("%1_i%2").arg(tableName(playlistKey)).arg(QDateTime::currentMSecsSinceEpoch());
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(m_staging));
    // Room for the import's pages and for sorting its index in memory, on this connection only
    // and until the import ends.
    exec(QStringLiteral("PRAGMA cache_size=%1").arg(kImportCacheKb * -1));
    // Created without an index: commitImport() builds it in one go once the rows are in, which is
    // cheaper than updating it at every insert.
    exec(QStringLiteral("CREATE TABLE %1 (guide_id TEXT NOT NULL, start INTEGER NOT NULL, stop INTEGER NOT NULL, "
                        "title TEXT, description TEXT, category TEXT)")
             .arg(m_staging));
    delete m_insert;
    m_insert = nullptr;
    // The driver's handle is a variant holding the sqlite3 pointer. Using this same connection
    // puts the raw inserts inside the transaction opened above.
    auto *handle = *static_cast<sqlite3 *const *>(m_db.driver()->handle().constData());
    const QByteArray sql = QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?)").arg(m_staging).toUtf8();
    sqlite3_stmt *stmt = nullptr;
    if (!handle || sqlite3_prepare_v2(handle, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK)
        throw UserError(QStringLiteral("Guide store: cannot prepare an import"));
    // Takes over the statement and starts the writer; from here the connection belongs to that
    // thread until finish() returns.
    m_insert = new Insert(stmt);
}

// The UTF-8 temporaries live until the call returns, which is long enough because the batch copies
// them.
void EpgStore::add(const QString &guideId, qint64 startMs, qint64 stopMs, const QString &title,
                   const QString &description, const QString &category)
{
    addUtf8(guideId.toUtf8(), startMs, stopMs, title.toUtf8(), description.toUtf8(), category.toUtf8());
}

// Needs a successful beginImport(). It may block while the writer is behind, and a failed insert
// is thrown from a later call, when a full batch is handed over.
void EpgStore::addUtf8(QByteArrayView guideId, qint64 startMs, qint64 stopMs, QByteArrayView title,
                       QByteArrayView description, QByteArrayView category)
{
    m_insert->add(guideId, startMs, stopMs, title, description, category);
}

void EpgStore::commitImport(const EpgImportInfo &info)
{
    const QString table = tableName(m_stagingKey);
    // Waits for the queued rows to be written; no statement below may run earlier, as the
    // connection is the writer's until then.
    const int rc = m_insert ? m_insert->finish(false) : SQLITE_OK;
    delete m_insert;
    m_insert = nullptr;
    if (rc != SQLITE_OK)
        throw UserError(QStringLiteral("Guide store: cannot store a programme (%1)").arg(rc));
    exec(QStringLiteral("CREATE INDEX %1 ON %2 (guide_id, start)").arg(m_stagingIndex, m_staging));
    // Dropping the old table takes its index along. Drop, rename and the epg_guides row become
    // visible to other connections together, at the commit.
    exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(table));
    exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(m_staging, table));
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("INSERT OR REPLACE INTO epg_guides VALUES (?,?,?,?,?,?)"));
    q.addBindValue(m_stagingKey);
    q.addBindValue(table);
    q.addBindValue(info.importedAtMs);
    q.addBindValue(info.source);
    q.addBindValue(info.channels);
    q.addBindValue(info.programmes);
    if (!q.exec())
        fail(QStringLiteral("cannot record an import"), q.lastError());
    if (!m_db.commit())
        fail(QStringLiteral("cannot finish an import"), m_db.lastError());
    // Cleared only after the commit, so that a failure in any step above leaves importing() true
    // and the import can still be rolled back.
    m_staging.clear();
    m_stagingKey.clear();
    exec(QStringLiteral("PRAGMA cache_size=%1").arg(kDefaultCacheKb * -1));
    // Runs after the commit because a checkpoint cannot be made inside a transaction; it moves the
    // log into the database file and shortens the log to nothing.
    exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

void EpgStore::abortImport()
{
    // Joins the writer and finalizes its statement first, as the rollback needs the connection
    // back.
    delete m_insert;
    m_insert = nullptr;
    m_db.rollback();
    m_staging.clear();
    m_stagingKey.clear();
    // Run directly instead of through exec(), which throws: the destructor comes through here too.
    QSqlQuery(m_db).exec(QStringLiteral("PRAGMA cache_size=%1").arg(kDefaultCacheKb * -1));
}

// For each id, looks for a programme with stop > sinceMs and skips the id if there is one. With
// sinceMs = 1000, a channel whose last programme stops at 1000 is replaced and one stopping at
// 1001 is kept. An id with an empty list still loses its old rows and counts as written.
QSet<QString> EpgStore::fillChannels(const QString &playlistKey, const QHash<QString, QList<EpgProgram>> &programs,
                                     qint64 sinceMs)
{
    QSet<QString> written;
    const QString table = tableName(playlistKey);
    if (!m_db.transaction())
        fail(QStringLiteral("cannot start a write"), m_db.lastError());
    try {
        // A playlist never imported gets its table here but no epg_guides row, so info() still
        // reports no import. A later import replaces this table.
        if (!tableExists(table)) {
            exec(QStringLiteral("CREATE TABLE %1 (guide_id TEXT NOT NULL, start INTEGER NOT NULL, stop INTEGER NOT "
                                "NULL, title TEXT, description TEXT, category TEXT)")
                     .arg(table));
            exec(QStringLiteral("CREATE INDEX %1_i0 ON %1 (guide_id, start)").arg(table));
        }
        QSqlQuery held(m_db);
        held.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE guide_id=? AND stop>? LIMIT 1").arg(table));
        QSqlQuery del(m_db);
        del.prepare(QStringLiteral("DELETE FROM %1 WHERE guide_id=?").arg(table));
        QSqlQuery ins(m_db);
        ins.prepare(QStringLiteral("INSERT INTO %1 VALUES (?,?,?,?,?,?)").arg(table));
        for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
            held.bindValue(0, it.key());
            held.bindValue(1, sinceMs);
            if (!held.exec())
                fail(QStringLiteral("cannot read a channel"), held.lastError());
            const bool hasProgrammes = held.next();
            // Ends the read before the same table is written and before the query is bound again.
            held.finish();
            if (hasProgrammes)
                continue;
            del.bindValue(0, it.key());
            if (!del.exec())
                fail(QStringLiteral("cannot replace a channel"), del.lastError());
            written.insert(it.key());
            for (const EpgProgram &p : it.value()) {
                ins.bindValue(0, it.key());
                ins.bindValue(1, p.start.toMSecsSinceEpoch());
                ins.bindValue(2, p.end.toMSecsSinceEpoch());
                ins.bindValue(3, p.title);
                // Empty texts become NULL, as in the import's write().
                ins.bindValue(4, p.description.isEmpty() ? QVariant() : QVariant(p.description));
                ins.bindValue(5, p.category.isEmpty() ? QVariant() : QVariant(p.category));
                if (!ins.exec())
                    fail(QStringLiteral("cannot store a programme"), ins.lastError());
            }
        }
        if (!m_db.commit())
            fail(QStringLiteral("cannot finish a write"), m_db.lastError());
    } catch (...) {
        // Also undoes a table created above, since SQLite's CREATE TABLE is part of the
        // transaction.
        m_db.rollback();
        throw;
    }
    return written;
}

// The bounds are half-open: for 100 to 200, a programme of 50 to 100 is left out, 50 to 101 is in,
// and 200 to 250 is out. Without a table the result is empty; otherwise each requested id gets an
// entry, if only an empty list.
QHash<QString, QList<EpgProgram>> EpgStore::window(const QString &playlistKey, const QStringList &guideIds,
                                                   qint64 fromMs, qint64 toMs)
{
    QHash<QString, QList<EpgProgram>> out;
    const QString table = tableName(playlistKey);
    if (guideIds.isEmpty() || !tableExists(table))
        return out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT start, stop, title, description, category FROM %1 "
                             "WHERE guide_id=? AND stop>? AND start<? ORDER BY start")
                  .arg(table));
    for (const QString &id : guideIds) {
        q.bindValue(0, id);
        q.bindValue(1, fromMs);
        q.bindValue(2, toMs);
        if (!q.exec())
            fail(QStringLiteral("cannot read the guide"), q.lastError());
        QList<EpgProgram> list;
        while (q.next()) {
            EpgProgram p;
            p.start = QDateTime::fromMSecsSinceEpoch(q.value(0).toLongLong(), Qt::UTC);
            p.end = QDateTime::fromMSecsSinceEpoch(q.value(1).toLongLong(), Qt::UTC);
            p.title = q.value(2).toString();
            p.description = q.value(3).toString();
            p.category = q.value(4).toString();
            // Overlaps are common in merged guides: a programme ends where the next begins,
            // and a second one starting at the same moment is dropped.
            if (!list.isEmpty()) {
                EpgProgram &prev = list.last();
                // Rows come sorted by start, so this only ever meets equal starts. Given 10:00 to
                // 11:00, 10:00 to 10:30 and 10:30 to 11:30, the second is dropped and the first is
                // cut to end at 10:30. Gaps stay, and the stored rows are not altered.
                if (p.start <= prev.start)
                    continue;
                if (p.start < prev.end)
                    prev.end = p.start;
            }
            list.append(std::move(p));
        }
        out.insert(id, std::move(list));
    }
    return out;
}

// A failed query gives the same answer as a playlist that was never imported.
std::optional<EpgImportInfo> EpgStore::info(const QString &playlistKey)
{
    QSqlQuery q(m_db);
    q.prepare(QStringLiteral("SELECT imported_at, source, channels, programmes FROM epg_guides WHERE playlist=?"));
    q.addBindValue(playlistKey);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return EpgImportInfo{q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toLongLong(),
                         q.value(3).toLongLong()};
}

// Counts the rows now in the table, past ones and those from fillChannels() included, so it can
// differ from the number recorded at import.
qint64 EpgStore::programmeCount(const QString &playlistKey)
{
    const QString table = tableName(playlistKey);
    if (!tableExists(table))
        return 0;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)) || !q.next())
        fail(QStringLiteral("cannot count the guide"), q.lastError());
    return q.value(0).toLongLong();
}

// Each id appears once, in no promised order. A programme ending exactly at sinceMs does not
// count.
QStringList EpgStore::guideIdsWithProgrammes(const QString &playlistKey, qint64 sinceMs)
{
    QStringList out;
    const QString table = tableName(playlistKey);
    if (!tableExists(table))
        return out;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT DISTINCT guide_id FROM %1 WHERE stop>?").arg(table));
    q.addBindValue(sinceMs);
    if (!q.exec())
        fail(QStringLiteral("cannot read the guide"), q.lastError());
    while (q.next())
        out.append(q.value(0).toString());
    return out;
}

// Works as far as it can: a failing query or delete is passed over without an exception. A
// programme ending exactly at beforeMs stays.
void EpgStore::prune(qint64 beforeMs)
{
    QSqlQuery tables(m_db);
    if (!tables.exec(QStringLiteral("SELECT tbl FROM epg_guides")))
        return;
    // The names are collected first, so that no delete runs while the listing is still being read.
    QStringList names;
    while (tables.next()) {
        const QString t = tables.value(0).toString();
        // Only names this store makes itself end up in a statement.
        static const QRegularExpression own(QStringLiteral("^epg_[0-9a-f]{20}$"));
        if (own.match(t).hasMatch())
            names.append(t);
    }
    for (const QString &t : names) {
        if (!tableExists(t))
            continue;
        QSqlQuery q(m_db);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE stop<?").arg(t));
        q.addBindValue(beforeMs);
        q.exec();
    }
}
