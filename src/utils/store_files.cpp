/*
 * Replaces files whole through a temporary file and a rename, and moves damaged ones aside by
 * renaming them. Both then sync the parent folder, since a rename is a change to the folder
 * itself. A failed write surfaces as WriteError, while keepAside() reports failure by an empty
 * name and makePrivateDir() reports nothing.
 */
#include "utils/store_files.h"

#include "utils/clock.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace store_files {

namespace {

constexpr QFileDevice::Permissions kOwnerFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// A folder also needs the execute bit, or its owner could not enter it.
constexpr QFileDevice::Permissions kOwnerDir = kOwnerFile | QFileDevice::ExeOwner;

// Best effort: a folder that can't be opened or synced is ignored, and on Windows this does
// nothing.
void syncDir(const QString &dir)
{
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#else
    Q_UNUSED(dir);
#endif
}

// Matches the English wording of the error text, so a reason in other words gets the general
// message.
bool isDiskFull(const QString &reason)
{
    return reason.contains(QLatin1String("No space left"), Qt::CaseInsensitive) ||
           reason.contains(QLatin1String("disk is full"), Qt::CaseInsensitive) ||
           reason.contains(QLatin1String("disk full"), Qt::CaseInsensitive);
}

} // namespace

QString writeFailureMessage(const QString &what, const QString &reason)
{
    if (isDiskFull(reason))
        return QStringLiteral("Disk dolu: %1 kaydedilemedi").arg(what);
    return QStringLiteral("%1 kaydedilemedi (%2)").arg(what, reason);
}

void makePrivateDir(const QString &dir)
{
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QFile::setPermissions(dir, kOwnerDir);
}

// The folder must already exist, since only the file is created here.
void writeAtomically(const QString &path, const QByteArray &data)
{
    const QString what = QFileInfo(path).fileName();
    QSaveFile file(path);
    // QSaveFile writes to a temporary of its own and removes it unless committed.
    if (!file.open(QIODevice::WriteOnly))
        throw WriteError(writeFailureMessage(what, file.errorString()));
    // Comes before the write so that private data does not first sit in a file with wider
    // permissions.
    file.setPermissions(kOwnerFile);
    if (file.write(data) != data.size()) {
        // Read before cancelling, because cancelWriting() sets an error text of its own.
        const QString reason = file.errorString();
        file.cancelWriting();
        throw WriteError(writeFailureMessage(what, reason));
    }
    // commit() syncs the temporary file before renaming it over the old one.
    if (!file.commit())
        throw WriteError(writeFailureMessage(what, file.errorString()));
    syncDir(QFileInfo(path).absolutePath());
}

QString keepAside(const QString &path)
{
    // The time has a resolution of one second. QFile::rename() does not overwrite, so a second
    // damaged copy within the same second stays in place and the result is empty.
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::fromMSecsSinceEpoch(Clock::nowMs()).toString(u"yyyyMMdd-HHmmss");
    if (!QFile::rename(path, aside))
        return {};
    syncDir(QFileInfo(path).absolutePath());
    return aside;
}

} // namespace store_files
