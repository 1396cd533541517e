#include "services/database_service.h"

#include "services/secret_box.h"
#include "utils/log.h"
#include "utils/store_files.h"
#include "utils/worker.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QtConcurrent>

#include <atomic>

// The key-value core: the store's connection, its writer thread, loading and persisting values,
// and the sealing of protected values. Each concern on top of it has its own source file (see
// database_service.h).
namespace {

enum StoredType : int { TypeString = 0, TypeInt = 1, TypeBool = 2, TypeStringList = 3 };

QString nextConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zenvio_store_%1").arg(counter.fetch_add(1));
}

// The writer pool has exactly one thread that never expires, so one connection serves every job.
QSqlDatabase writerConnection(const QString &name, const QString &path)
{
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (db.isValid() && db.isOpen())
        return db;
    if (!db.isValid())
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(path);
    // The store holds sealed credentials and the user's history: private to the user. SQLite
    // gives its journal files the mode of the store file.
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (created.open(QIODevice::WriteOnly))
            created.close();
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!db.open())
        throw std::runtime_error("cannot open the preferences store: " + db.lastError().text().toStdString());
    QSqlQuery q(db);
    // WAL keeps readers and the writer apart; FULL syncs every commit, so a finished write survives a kill.
    for (const char *sql :
         {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
          "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"}) {
        if (!q.exec(QString::fromLatin1(sql)))
            throw std::runtime_error("cannot prepare the preferences store: " + q.lastError().text().toStdString());
    }
    return db;
}

QVariant decodeStored(int type, const QVariant &raw)
{
    switch (type) {
    case TypeString:
        return raw.toString();
    case TypeInt:
        return QVariant::fromValue<qint64>(raw.toLongLong());
    case TypeBool:
        return QVariant::fromValue<bool>(raw.toLongLong() != 0);
    case TypeStringList: {
        QStringList list;
        const QJsonArray arr = QJsonDocument::fromJson(raw.toString().toUtf8()).array();
        for (const QJsonValue v : arr)
            list.append(v.toString());
        return list;
    }
    default:
        return {};
    }
}

std::pair<int, QVariant> encodeStored(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return {TypeBool, QVariant::fromValue<qint64>(value.toBool() ? 1 : 0)};
    case QMetaType::LongLong:
        return {TypeInt, value};
    case QMetaType::QStringList: {
        QJsonArray arr;
        for (const QString &s : value.toStringList())
            arr.append(s);
        return {TypeStringList, QString::fromUtf8(QJsonDocument(arr).toJson(QJsonDocument::Compact))};
    }
    default:
        return {TypeString, value.toString()};
    }
}

} // namespace

DatabaseService::DatabaseService(Options options)
    : m_options(std::move(options))
    , m_connection(nextConnectionName())
{
    if (!m_options.secrets)
        m_options.secrets = &SecretBox::instance();
    m_writer.setMaxThreadCount(1);
    m_writer.setExpiryTimeout(-1);
}

DatabaseService::~DatabaseService()
{
    drain();
}

void DatabaseService::drain()
{
    const QString name = m_connection;
    (void)QtConcurrent::run(&m_writer, [name] {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isValid())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    m_writer.waitForDone();
}

DatabaseService &DatabaseService::instance()
{
    static DatabaseService *service = [] {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        return new DatabaseService({dir + QStringLiteral("/preferences.sqlite"), dir, &SecretBox::instance()});
    }();
    return *service;
}

QCoro::Task<void> DatabaseService::init()
{
    const QString name = m_connection;
    const QString path = m_options.storePath;
    const QString dataDir = m_options.dataDir;
    // Named before awaiting: g++ 12 destroys a lambda temporary inside co_await twice.
    auto load = [name, path, dataDir] {
        store_files::makePrivateDir(QFileInfo(path).absolutePath());
        store_files::makePrivateDir(dataDir);
        QSqlDatabase db = writerConnection(name, path);
        QHash<QString, QVariant> values;
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT key, type, value FROM kv")))
            throw std::runtime_error("cannot read the preferences store: " + q.lastError().text().toStdString());
        while (q.next()) {
            QVariant v = decodeStored(q.value(1).toInt(), q.value(2));
            if (v.isValid())
                values.insert(q.value(0).toString(), v);
        }
        return values;
    };
    const std::weak_ptr<const bool> alive = m_alive;
    QHash<QString, QVariant> values = co_await worker::runOn(&m_writer, std::move(load));
    // The destructor waits for the load, not for this continuation: the store may be gone.
    if (alive.expired())
        co_return;
    m_values = std::move(values);
    qCDebug(lcStore) << "store loaded with" << m_values.size() << "values";
}

// --- generic access ----------------------------------------------------------------------------

template <typename T> std::optional<T> DatabaseService::typedValue(const QString &key) const
{
    // A value stored with another type reads as absent: callers fall back to their default.
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->value<T>();
}

std::optional<QString> DatabaseService::getString(const QString &key) const
{
    return typedValue<QString>(key);
}

std::optional<qint64> DatabaseService::getInt(const QString &key) const
{
    return typedValue<qint64>(key);
}

std::optional<bool> DatabaseService::getBool(const QString &key) const
{
    return typedValue<bool>(key);
}

std::optional<QStringList> DatabaseService::getStringList(const QString &key) const
{
    return typedValue<QStringList>(key);
}

QVariant DatabaseService::getValue(const QString &key) const
{
    return m_values.value(key);
}

bool DatabaseService::containsKey(const QString &key) const
{
    return m_values.contains(key);
}

QCoro::Task<void> DatabaseService::persist(QString key, QVariant value)
{
    // Memory first, so every synchronous read after this call sees the new value at once; a
    // failed write puts the old value back, so memory never shows what a restart would not.
    const QVariant before = m_values.value(key);
    if (value.isValid())
        m_values.insert(key, value);
    else
        m_values.remove(key);
    ++m_pendingWrites[key];
    const QString name = m_connection;
    const QString path = m_options.storePath;
    // Named before awaiting: g++ 12 destroys a lambda temporary inside co_await twice.
    auto write = [name, path, key, value] {
        QSqlDatabase db = writerConnection(name, path);
        QSqlQuery q(db);
        if (value.isValid()) {
            const auto [type, stored] = encodeStored(value);
            q.prepare(QStringLiteral("INSERT OR REPLACE INTO kv (key, type, value) VALUES (?, ?, ?)"));
            q.addBindValue(key);
            q.addBindValue(type);
            q.addBindValue(stored);
        } else {
            q.prepare(QStringLiteral("DELETE FROM kv WHERE key = ?"));
            q.addBindValue(key);
        }
        if (!q.exec())
            throw store_files::WriteError(
                store_files::writeFailureMessage(QStringLiteral("Ayar"), q.lastError().text()));
    };
    auto writing = worker::runOn(&m_writer, std::move(write));
    const std::weak_ptr<const bool> alive = m_alive;
    std::exception_ptr failure;
    try {
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    // The write itself is finished by the destructor, but this continuation may run after it.
    if (alive.expired()) {
        if (failure)
            std::rethrow_exception(failure);
        co_return;
    }
    if (--m_pendingWrites[key] == 0) {
        m_pendingWrites.remove(key);
        if (failure) {
            if (before.isValid())
                m_values.insert(key, before);
            else
                m_values.remove(key);
        }
    }
    if (failure) {
        qCWarning(lcStore) << "a store write failed; memory keeps the stored value";
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> DatabaseService::setString(const QString &key, const QString &value)
{
    return persist(key, QVariant(value));
}

QCoro::Task<void> DatabaseService::setInt(const QString &key, qint64 value)
{
    return persist(key, QVariant::fromValue<qint64>(value));
}

QCoro::Task<void> DatabaseService::setBool(const QString &key, bool value)
{
    return persist(key, QVariant::fromValue<bool>(value));
}

QCoro::Task<void> DatabaseService::setStringList(const QString &key, const QStringList &value)
{
    return persist(key, QVariant(value));
}

QCoro::Task<void> DatabaseService::remove(const QString &key)
{
    return persist(key, QVariant());
}

// --- protected values ---------------------------------------------------------------------------

QString DatabaseService::sealedText(const QString &clear) const
{
    return m_options.secrets->sealText(clear);
}

std::optional<QString> DatabaseService::openedText(const QString &stored) const
{
    try {
        return m_options.secrets->openText(stored);
    } catch (const std::exception &e) {
        qCWarning(lcStore) << "a protected value could not be opened:" << e.what();
        return std::nullopt;
    }
}
