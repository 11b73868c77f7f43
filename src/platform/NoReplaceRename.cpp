// SPDX-License-Identifier: MIT
// The rename that never replaces; see NoReplaceRename.h for the ladder.
#include "platform/NoReplaceRename.h"

#include "platform/HostPath.h"
#include "platform/SystemCalls.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <stdio.h>

namespace parcelo::platform::fileio {

void renameWithoutReplacingAt(int fromDir, const QByteArray &f, int toDir, const QByteArray &t, NoReplaceRename start,
                              FaultSite site)
{
    // A test's fault at this step is the failure of the rename as a whole,
    // with its error, whichever rung of the ladder would have met it: an
    // EINVAL there must not pass for a share that lacks the first rung.
    if (site.faults && site.faults->failsBefore(site.step))
        throw SystemError::fromErrno(errno);
    if (start == NoReplaceRename::RenameAt2) {
        if (sys::renameat2(fromDir, f.constData(), toDir, t.constData(), RENAME_NOREPLACE) == 0)
            return;
        const int err = errno;
        if (err != EINVAL && err != ENOSYS)
            throw SystemError::fromErrno(err);
        start = NoReplaceRename::LinkUnlink;
    }
    if (start == NoReplaceRename::LinkUnlink) {
        if (sys::linkat(fromDir, f.constData(), toDir, t.constData(), 0) == 0) {
            if (sys::unlinkat(fromDir, f.constData(), 0) != 0) {
                const int err = errno;
                sys::unlinkat(toDir, t.constData(), 0); // leave the file under one name only
                throw SystemError::fromErrno(err);
            }
            return;
        }
        const int err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS)
            throw SystemError::fromErrno(err);
    }
    struct stat st;
    if (sys::fstatat(toDir, t.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        throw SystemError::fromErrno(EEXIST);
    if (sys::renameat(fromDir, f.constData(), toDir, t.constData()) != 0)
        throw SystemError::fromErrno(errno);
}

void renameWithoutReplacing(const QString &from, const QString &to, NoReplaceRename start)
{
    try {
        renameWithoutReplacingAt(AT_FDCWD, encoded(from), AT_FDCWD, encoded(to), start);
    } catch (const SystemError &e) {
        if (e.kind() == ErrorKind::FileNotFound && !isHostDirectory(parentOf(to)))
            throw SystemError(ErrorKind::PathNotFound, e.text());
        throw;
    }
}

} // namespace parcelo::platform::fileio
