// SPDX-License-Identifier: MIT
// Host paths and the errors that name them; see HostPath.h.
#include "platform/HostPath.h"

#include "platform/SystemCalls.h"
#include "platform/SystemError.h"

#include <QDir>
#include <cerrno>

namespace parcelo::platform::fileio {

// Splits, cleans and tests host paths as text or through stat calls, and turns an errno into a
// thrown SystemError, where fail uses the same helpers to tell a missing file from a missing
// directory.
QString parentOf(const QString &hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(u'/');
    // Both "/a" (slash at 0) and a name without a slash (-1) give "/".
    return slash <= 0 ? QStringLiteral("/") : hostPath.left(slash);
}

QString lastComponent(const QString &hostPath)
{
    return hostPath.mid(hostPath.lastIndexOf(u'/') + 1);
}

QString cleanHostDir(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

bool underRoot(const QString &path, const QString &root, QString *rest)
{
    if (root == u"/") {
        *rest = path.mid(1);
        return path.startsWith(u'/');
    }
    if (path == root) {
        rest->clear();
        return true;
    }
    // A longer path starts with root here, so the index is valid. The slash test keeps "/postal"
    // out of "/post".
    if (path.startsWith(root) && path.at(root.size()) == u'/') {
        *rest = path.mid(root.size() + 1);
        return true;
    }
    return false;
}

bool entryExists(const QString &hostPath)
{
    struct stat st;
    return sys::lstat(encoded(hostPath).constData(), &st) == 0;
}

bool isHostDirectory(const QString &hostPath)
{
    struct stat st;
    return sys::stat(encoded(hostPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

void fail(int err, const QString &hostPath)
{
    // err came in by value, so the stat made here cannot disturb the error thrown below.
    if (err == ENOENT && !isHostDirectory(parentOf(hostPath)))
        failPathNotFound();
    throw SystemError::fromErrno(err);
}

void failPathNotFound()
{
    throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
}

void failDriveNotFound()
{
    // No drive of that letter: the host's own word for a missing device.
    throw SystemError(ErrorKind::DriveNotFound, SystemError::fromErrno(ENODEV).text());
}

} // namespace parcelo::platform::fileio
