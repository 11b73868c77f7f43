// SPDX-License-Identifier: MIT
// A rename that never replaces an existing target, on every kind of share.
// The ways, strongest first:
//  1. renameat2(RENAME_NOREPLACE): atomic; local file systems and NFS have it.
//  2. Where the file system does not know the flag (EINVAL, ENOSYS; CIFS and
//     some FUSE file systems), link() + unlink(): link() fails atomically
//     with EEXIST on a taken name.
//  3. Where hard links are refused too (EPERM, EOPNOTSUPP, ENOSYS: SMB shares
//     without Unix extensions, FAT, or a file owned by someone else under
//     protected_hardlinks), a check that the target is free right before a
//     plain rename(). Two workstations could still meet between the two
//     calls; no cheaper guarantee exists on such shares.
#pragma once

#include "platform/FileFaults.h"

#include <QByteArray>
#include <QString>

namespace parcelo::platform::fileio {

// The ways, as a place to start: FileSystem::rename starts with the first
// and falls back as the file system refuses one; tests start further down to
// exercise what network shares run.
enum class NoReplaceRename { RenameAt2, LinkUnlink, CheckThenRename };

// Between two host paths. Throws SystemError; a missing target directory is
// the path-not-found error.
void renameWithoutReplacing(const QString &fromHost, const QString &toHost,
                            NoReplaceRename start = NoReplaceRename::RenameAt2);
// Between two names in directories held open (AT_FDCWD for a path). site:
// the fault site of the first call made.
void renameWithoutReplacingAt(int fromDir, const QByteArray &fromName, int toDir, const QByteArray &toName,
                              NoReplaceRename start = NoReplaceRename::RenameAt2, FaultSite site = {});

} // namespace parcelo::platform::fileio
