// SPDX-License-Identifier: MIT
// Host paths as the file layer builds them from DOS paths: '/'-separated,
// absolute, encoded for the system in the locale's encoding. And the errors
// that name what a path failed on, which tell a missing file from a missing
// directory on the way, as the programs that share the post office do.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace parcelo::platform::fileio {

inline QByteArray encoded(const QString &hostPath)
{
    return QFile::encodeName(hostPath);
}

inline QString joinHost(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString parentOf(const QString &hostPath);
QString lastComponent(const QString &hostPath);
// An absolute, cleaned host directory; a relative one is taken from the
// process's current directory.
QString cleanHostDir(const QString &path);
// rest: the part of path below root, '/'-separated, empty for the root itself.
bool underRoot(const QString &path, const QString &root, QString *rest);

// The entry itself (a link that leads nowhere still takes its name).
bool entryExists(const QString &hostPath);
// A directory, or a link that leads to one.
bool isHostDirectory(const QString &hostPath);

// Throws the error for a failed call on hostPath. A missing entry whose
// directory is missing as well is the path-not-found error.
[[noreturn]] void fail(int err, const QString &hostPath);
// The path-not-found error, with the system's text for a missing entry.
[[noreturn]] void failPathNotFound();
// No drive of that letter.
[[noreturn]] void failDriveNotFound();

} // namespace parcelo::platform::fileio
