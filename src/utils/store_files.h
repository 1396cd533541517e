#pragma once

#include "utils/user_error.h"

#include <QByteArray>
#include <QString>

// Files of the user's store (cache files, the key file): private to the user and replaced whole.
namespace store_files {

// The store could not be written; the message is plain ("Disk dolu: …" when the disk is full).
class WriteError : public UserError
{
public:
    using UserError::UserError;
};

// Creates `dir` (and its parents) when missing and makes it readable by its owner only.
void makePrivateDir(const QString &dir);

// Replaces `path` with `data` in one step: written to a temporary file of its own beside it
// (never shared with another writer), synced, renamed over the old file, then the folder is
// synced. Readers see the old or the new file, whole. The file is readable by its owner only.
// On any failure the temporary file is gone and the old file is untouched; throws WriteError.
void writeAtomically(const QString &path, const QByteArray &data);

// Moves a damaged file aside to "<path>.damaged-<time>" and returns the new name ("" when it
// could not be moved). Never deletes it.
QString keepAside(const QString &path);

// A plain message for a failed write: "Disk dolu" when the disk is full.
QString writeFailureMessage(const QString &what, const QString &reason);

} // namespace store_files
