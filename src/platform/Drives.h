// SPDX-License-Identifier: MIT
// The drive table and the current directories: which host directory each
// drive letter stands for, each drive's current directory and the one
// current drive, as under DOS. A native absolute path is found on the drive
// whose root is its longest prefix, its root spelled as given or with its
// links resolved.
#pragma once

#include "platform/DosPath.h"

#include <QChar>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace parcelo::platform::fileio {

class Drives
{
public:
    // table: letter -> host directory (entries with an empty directory or no
    // letter are passed over); startHostDir sets the current drive and its
    // current directory.
    Drives(const QMap<QChar, QString> &table, const QString &startHostDir);

    // The default table with the setting's drives; see FileSystem::drivesFromSetting.
    static QMap<QChar, QString> fromSetting(const QString &setting);

    QList<QChar> letters() const { return m_roots.keys(); }
    // Host directory of a drive; empty if unmapped.
    QString rootOrEmpty(QChar letter) const { return m_roots.value(letter.toUpper()); }
    // Host directory of a drive; throws DriveNotFound if unmapped.
    QString root(QChar letter) const;
    bool isMapped(QChar upperLetter) const { return m_roots.contains(upperLetter); }

    QChar current() const { return m_current; }
    void setCurrent(QChar upperLetter) { m_current = upperLetter; }
    // The components of a drive's current directory.
    QStringList currentParts(QChar upperLetter) const { return m_currentDirs.value(upperLetter); }
    void setCurrentParts(QChar upperLetter, const QStringList &parts) { m_currentDirs[upperLetter] = parts; }

    // A DOS path against the current drive and directories.
    DosPath parse(const QString &dosPath) const { return parseDosPath(dosPath, m_current, m_currentDirs); }
    // The drive whose root is the longest prefix of a cleaned native path
    // (empty when none is), and the rest below that root.
    QString driveForNative(const QString &path, QString *rest) const;

private:
    QMap<QChar, QString> m_roots;           // letter -> cleaned host directory
    QMap<QChar, QString> m_realRoots;       // the same with symbolic links resolved
    QMap<QChar, QStringList> m_currentDirs; // letter -> components of its current directory
    QChar m_current;
};

} // namespace parcelo::platform::fileio
