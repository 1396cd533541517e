// The store and the cache files must survive a process that is killed at any moment.
// The test binary doubles as the victim: with ZENVIO_STORE_CHILD set it runs a writer loop.
#include "services/database_service.h"
#include "services/secret_box.h"
#include "support/await.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>

using test_support::await;

namespace {

const QString kPlaylist = QStringLiteral("1700000000000");
constexpr int kChannels = 20000;

QList<Channel> generation(const QString &tag)
{
    QList<Channel> out;
    out.reserve(kChannels);
    for (int i = 0; i < kChannels; ++i) {
        Channel c(QStringLiteral("%1").arg(i), tag, QStringLiteral("http://h/live/u/p/%1.ts").arg(i), std::nullopt);
        c.groupTitle = tag;
        out.append(c);
    }
    return out;
}

std::unique_ptr<DatabaseService> openStore(const QString &dir, SecretBox &box)
{
    auto db =
        std::make_unique<DatabaseService>(DatabaseService::Options{dir + QStringLiteral("/prefs.sqlite"), dir, &box});
    await(db->init());
    return db;
}

int runChild(const QString &mode, const QString &dir)
{
    SecretBox box(dir + QStringLiteral("/secret.key"));
    auto db = openStore(dir, box);
    if (mode == QLatin1String("commit")) {
        await(db->setString(QStringLiteral("k"), QStringLiteral("committed value")));
        std::fputs("committed\n", stdout);
        std::fflush(stdout);
        for (;;)
            QThread::msleep(100);
    }
    if (mode == QLatin1String("values")) {
        // Large values: each write is one SQLite transaction that takes a while to commit.
        for (int gen = 0;; ++gen) {
            await(db->setString(QStringLiteral("big"), QString(2'000'000, QChar(u'a' + gen % 26))),
                  std::chrono::minutes(5));
            std::fputs("written\n", stdout);
            std::fflush(stdout);
        }
    }
    for (int gen = 0;; ++gen) {
        await(db->cacheChannels(kPlaylist, generation(QStringLiteral("gen%1").arg(gen))), std::chrono::minutes(5));
        std::fputs("written\n", stdout);
        std::fflush(stdout);
    }
}

QProcess *startChild(QObject *parent, const QString &mode, const QString &dir)
{
    auto *p = new QProcess(parent);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZENVIO_STORE_CHILD"), mode + QLatin1Char(':') + dir);
    p->setProcessEnvironment(env);
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QCoreApplication::applicationFilePath(), {});
    return p;
}

// The store's temporary cache files: anything beside the cache that is not the cache itself.
QStringList temporaries(const QString &dir)
{
    QStringList out;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("channels_*")}, QDir::Files)) {
        if (!name.endsWith(QLatin1String(".json")))
            out.append(name);
    }
    return out;
}

// Whether the (stopped) child holds a cache temporary of its own open with content. The file
// may have no name yet (an unnamed temporary shows in /proc as "#inode (deleted)"), so the
// child's open files are looked at rather than the folder.
bool writingCacheFile(pid_t pid, const QString &dir, const QStringList &before)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString link = fds + QLatin1Char('/') + fd;
        const QString target = QFile::symLinkTarget(link);
        if (!target.startsWith(dir + QLatin1Char('/')))
            continue;
        const QString name = target.mid(dir.size() + 1);
        const bool unnamed = name.startsWith(QLatin1Char('#'));
        const bool temporary = name.startsWith(QLatin1String("channels_")) && !name.endsWith(QLatin1String(".json")) &&
                               !before.contains(name);
        // stat() through the /proc link reaches the open file itself, named or not.
        if ((unnamed || temporary) && QFileInfo(link).size() > 0)
            return true;
    }
    return false;
}

// Waits (briefly) until every thread of `pid` has taken a SIGSTOP: /proc says "T" when stopped.
void waitUntilStopped(pid_t pid)
{
    const QString stat = QStringLiteral("/proc/%1/stat").arg(pid);
    for (int i = 0; i < 1000; ++i) {
        QFile f(stat);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QByteArray line = f.readAll();
        // The state follows the command name, which is in parentheses.
        const qsizetype close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size() || line.at(close + 2) == 'T' || line.at(close + 2) == 't')
            return;
        QThread::usleep(100);
    }
}

void killHard(QProcess *p)
{
    ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
    p->waitForFinished(10000);
}

} // namespace

class TestStoreCrash : public QObject
{
    Q_OBJECT

private slots:
    void committedValueSurvivesKill()
    {
        QTemporaryDir dir;
        QProcess *child = startChild(this, QStringLiteral("commit"), dir.path());
        QByteArray out;
        while (!out.contains("committed") && child->waitForReadyRead(30000))
            out += child->readAllStandardOutput();
        QVERIFY2(out.contains("committed"), out.constData());
        killHard(child);

        SecretBox box(dir.filePath(QStringLiteral("secret.key")));
        auto db = openStore(dir.path(), box);
        QCOMPARE(db->getString(QStringLiteral("k")).value_or(QString()), QStringLiteral("committed value"));
    }

    void cacheKilledMidWriteStaysWhole()
    {
        QTemporaryDir dir;
        {
            SecretBox box(dir.filePath(QStringLiteral("secret.key")));
            auto db = openStore(dir.path(), box);
            await(db->cacheChannels(kPlaylist, generation(QStringLiteral("old"))), std::chrono::minutes(2));
        }
        int killedMidWrite = 0;
        for (int round = 0; round < 3; ++round) {
            // Temporary files left by the previous round's kill do not count as this round's.
            const QStringList before = temporaries(dir.path());
            QProcess *child = startChild(this, QStringLiteral("cache"), dir.path());
            SecretBox box(dir.filePath(QStringLiteral("secret.key")));
            // Kill the writer once a temporary file of its own has content: mid-write. The file
            // exists with content only between its write and its rename, a few milliseconds of a
            // cycle of seconds, so the writer is frozen while we look: a look during that window
            // always sees it, however slow the look is (sanitizers, a loaded machine).
            const auto pid = static_cast<pid_t>(child->processId());
            QDeadlineTimer deadline(60000);
            bool inside = false;
            while (!inside && !deadline.hasExpired()) {
                QThread::usleep(2000);
                ::kill(pid, SIGSTOP);
                waitUntilStopped(pid);
                inside = writingCacheFile(pid, dir.path(), before);
                if (!inside)
                    ::kill(pid, SIGCONT);
            }
            killHard(child);
            if (inside)
                ++killedMidWrite;

            auto db = openStore(dir.path(), box);
            const auto cache = await(db->getCachedChannels(kPlaylist), std::chrono::minutes(2));
            QVERIFY(cache);
            QCOMPARE(cache->channels.size(), kChannels);
            const QString tag = cache->channels.first().name;
            QVERIFY(std::all_of(cache->channels.begin(), cache->channels.end(),
                                [&tag](const Channel &c) { return c.name == tag && c.groupTitle == tag; }));
        }
        QVERIFY2(killedMidWrite > 0, "the writer was never caught mid-write");
    }

    // Killed while SQLite writes a transaction (its write-ahead log growing): on reopening, the
    // value is one whole earlier write, never a mix.
    void valueKilledInsideATransactionStaysWhole()
    {
        QTemporaryDir dir;
        const QString wal = dir.filePath(QStringLiteral("prefs.sqlite-wal"));
        int caught = 0;
        for (int round = 0; round < 3; ++round) {
            QProcess *child = startChild(this, QStringLiteral("values"), dir.path());
            QByteArray out;
            while (!out.contains("written") && child->waitForReadyRead(60000))
                out += child->readAllStandardOutput();
            QVERIFY2(out.contains("written"), out.constData());
            // The log grows while a transaction is being written.
            const qint64 start = QFileInfo(wal).size();
            QDeadlineTimer deadline(30000);
            while (QFileInfo(wal).size() == start && !deadline.hasExpired())
                QThread::usleep(100);
            if (QFileInfo(wal).size() != start)
                ++caught;
            killHard(child);

            SecretBox box(dir.filePath(QStringLiteral("secret.key")));
            auto db = openStore(dir.path(), box);
            const QString value = db->getString(QStringLiteral("big")).value_or(QString());
            QCOMPARE(value.size(), 2'000'000);
            QCOMPARE(value.count(value.front()), value.size());
        }
        QVERIFY2(caught > 0, "the writer was never caught inside a transaction");
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString child = qEnvironmentVariable("ZENVIO_STORE_CHILD");
    if (!child.isEmpty()) {
        const qsizetype colon = child.indexOf(QLatin1Char(':'));
        return runChild(child.left(colon), child.mid(colon + 1));
    }
    TestStoreCrash test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_store_crash.moc"
