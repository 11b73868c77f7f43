// SPDX-License-Identifier: MIT
// The confined post office directory and the parents opened in it; see
// ConfinedDirectory.h.
#include "platform/ConfinedDirectory.h"

#include "platform/HostPath.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>
#include <linux/openat2.h>

namespace parcelo::platform::fileio {

// Compares text only and touches no disk, so hostDir must spell the root exactly as m_root does.
// The slash in the comparison keeps neighbours out: with the root /srv/po, /srv/po/in is below it
// but /srv/post is not.
bool ConfinedDirectory::below(const QString &hostDir) const
{
    if (m_root.isEmpty())
        return false;
    // A root such as "/" already ends in the separator; the size test then keeps the root itself
    // out.
    return m_root.endsWith(u'/') ? hostDir.size() > m_root.size() && hostDir.startsWith(m_root)
                                 : hostDir.startsWith(m_root + u'/');
}

FileDescriptor ConfinedDirectory::openDirectory(const QString &hostDir, int *err) const
{
    if (!below(hostDir)) {
        FileDescriptor fd(sys::open(encoded(hostDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!fd.isOpen())
            *err = errno;
        return fd;
    }
    // Opened afresh each time, as a path would be looked up: a post office
    // put back in its place, or a share mounted again, is found.
    FileDescriptor fd(sys::open(encoded(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen()) {
        *err = errno;
        return fd;
    }
    // With the root /srv/po, /srv/po/in/a is opened as "in" and then "a", each looked up in the
    // directory opened just before.
    for (const QString &part : hostDir.mid(m_root.size()).split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = encoded(part);
        FileDescriptor next(sys::openat(fd.get(), name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        // Saved at once, because the fstatat below may overwrite errno.
        int e = errno;
        // O_DIRECTORY answers a link with ENOTDIR: say what it is.
        struct stat st;
        if (!next.isOpen() && e == ENOTDIR && sys::fstatat(fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            e = ELOOP;
        if (!next.isOpen()) {
            *err = e;
            return next;
        }
        fd = std::move(next);
    }
    return fd;
}

ParentDir ConfinedDirectory::openParent(const QString &hostPath) const
{
    ParentDir p;
    p.host = hostPath;
    p.leaf = encoded(lastComponent(hostPath));
    int err = 0;
    p.fd = openDirectory(parentOf(hostPath), &err);
    if (!p.fd.isOpen()) {
        // The entry itself has not been looked up yet, so ENOENT means that a directory on the way
        // to it is missing.
        if (err == ENOENT)
            failPathNotFound();
        throw SystemError::fromErrno(err);
    }
    return p;
}

DIR *ConfinedDirectory::openListing(const QString &hostDir) const
{
    if (!below(hostDir))
        return sys::opendir(encoded(hostDir).constData());
    int err = 0;
    FileDescriptor pathFd = openDirectory(hostDir, &err);
    if (!pathFd.isOpen()) {
        errno = err;
        return nullptr;
    }
    // An O_PATH descriptor cannot be read; opening "." through it yields a readable one of the
    // same directory without looking up its name again.
    FileDescriptor fd(sys::openat(pathFd.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    err = errno;
    pathFd.reset();
    DIR *dir = nullptr;
    if (fd.isOpen()) {
        // fdopendir takes the descriptor over only when it succeeds; after a failure it is still
        // ours, and the reset below closes it.
        dir = sys::fdopendir(fd.get());
        if (dir)
            fd.release(); // the stream owns it now
        else
            err = errno;
    }
    fd.reset();
    // Set last, since closing may change errno; it has a meaning only when nullptr is returned.
    errno = err;
    return dir;
}

FileDescriptor ConfinedDirectory::openBeneath(const QString &host, int *err) const
{
    *err = 0;
    // Relaxed order is enough, as the flag guards no other data: a thread that still reads true
    // merely makes one more refused call.
    if (!m_hasOpenat2.load(std::memory_order_relaxed))
        return FileDescriptor();
    const FileDescriptor rootFd(sys::open(encoded(m_root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!rootFd.isOpen())
        return FileDescriptor();
    // The rest must not start with a slash, since RESOLVE_BENEATH refuses absolute paths:
    // /srv/po/in/a becomes "in/a".
    const QString below = host.mid(m_root.size() + (m_root.endsWith(u'/') ? 0 : 1));
    // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO.
    FileDescriptor fd(sys::openat2(rootFd.get(), encoded(below).constData(),
                                   O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC,
                                   RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH));
    if (!fd.isOpen()) {
        if (errno == ENOSYS || errno == EPERM)
            m_hasOpenat2.store(false, std::memory_order_relaxed); // none here, or refused by a sandbox
        else
            *err = errno;
    }
    return fd;
}

} // namespace parcelo::platform::fileio
