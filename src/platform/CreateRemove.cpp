// SPDX-License-Identifier: MIT
// Creating and removing entries; see CreateRemove.h.
#include "platform/CreateRemove.h"

#include "platform/DirectorySync.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>

namespace parcelo::platform::fileio {

void createNewFile(const ParentDir &parent, const QByteArray &bytes, Faults &faults)
{
    const int dirFd = parent.fd.get();
    const char *leaf = parent.leaf.constData();
    FileDescriptor fd(sys::openat(dirFd, leaf, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666,
                                  faults.at(FaultStep::Create)));
    if (!fd.isOpen())
        throw SystemError::fromErrno(errno);
    // All or nothing: a file that could not be written whole is taken away
    // again, so that no reader ever finds a short record under the new name.
    int err = writeAll(fd.get(), bytes.constData(), bytes.size(), faults.at(FaultStep::Write));
    if (err == 0 && sys::fsync(fd.get(), faults.at(FaultStep::Sync)) != 0 && errno != EINVAL && errno != EROFS)
        err = errno;
    if (err != 0) {
        fd.reset();
        sys::unlinkat(dirFd, leaf, 0);
        throw SystemError::fromErrno(err);
    }
    // Network file systems report failed writes as late as close(); an
    // interrupted close has closed the descriptor all the same.
    if (sys::close(fd.release(), faults.at(FaultStep::Close)) != 0 && errno != EINTR) {
        err = errno;
        sys::unlinkat(dirFd, leaf, 0);
        throw SystemError::fromErrno(err);
    }
    syncDirectoryAt(dirFd); // best effort: makes the new name survive a crash
}

void makeDirectoryIn(const ParentDir &parent, Faults &faults)
{
    if (sys::mkdirat(parent.fd.get(), parent.leaf.constData(), 0777, faults.at(FaultStep::MakeDirectory)) != 0)
        throw SystemError::fromErrno(errno);
}

void removeDirectoryIn(const ParentDir &parent, Faults &faults)
{
    struct stat st;
    if (sys::fstatat(parent.fd.get(), parent.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
    // rmdir() would name a file "not a directory", which reads like a path
    // that is not found; say what it is.
    if (!S_ISDIR(st.st_mode))
        throw SystemError(ErrorKind::Other, SystemError::fromErrno(ENOTDIR).text());
    if (sys::unlinkat(parent.fd.get(), parent.leaf.constData(), AT_REMOVEDIR, faults.at(FaultStep::RemoveDirectory)) !=
        0)
        throw SystemError::fromErrno(errno);
}

void removeFileIn(const ParentDir &parent, Faults &faults)
{
    struct stat st;
    if (sys::fstatat(parent.fd.get(), parent.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
    if (S_ISDIR(st.st_mode))
        throw SystemError::fromErrno(EISDIR);
    // A fault after the step lets the removal happen and then reports it
    // failed, as a share's client that tries a call again may.
    if (sys::unlinkat(parent.fd.get(), parent.leaf.constData(), 0, faults.at(FaultStep::Remove)) != 0)
        throw SystemError::fromErrno(errno);
}

void requireEntry(const ParentDir &parent)
{
    struct stat st;
    if (sys::fstatat(parent.fd.get(), parent.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
}

} // namespace parcelo::platform::fileio
