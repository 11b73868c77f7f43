// SPDX-License-Identifier: MIT
// DOS paths taken apart: a drive letter and the components below its root,
// with ".", ".." and repeated backslashes resolved against the drive's
// current directory, letter case kept as given. Nothing here touches the
// host: the drives (Drives.h) turn the result into a host path.
#pragma once

#include <QChar>
#include <QMap>
#include <QString>
#include <QStringList>
#include <utility>

namespace parcelo::platform::fileio {

struct DosPath
{
    QChar drive;
    QStringList parts;
};

// dosPath resolved against the current drive and each drive's current
// directory (letter -> its components); '/' is taken for '\'.
DosPath parseDosPath(const QString &dosPath, QChar currentDrive, const QMap<QChar, QStringList> &current);

// A DOS pattern split into its directory (with its backslash, or a bare
// drive "F:", or empty) and its last component ("*.*" when empty).
std::pair<QString, QString> splitPattern(const QString &dosPattern);

} // namespace parcelo::platform::fileio
