// SPDX-License-Identifier: MIT
// The system-call seam of the file layer; see SystemCalls.h. Each function
// is the call it names, wrapped in the one loop that asks the faults of its
// site and makes an interrupted call again.
#include "platform/SystemCalls.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <linux/openat2.h>
#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace parcelo::platform::fileio {

bool Faults::fires(const std::optional<FaultStep> &step, bool after)
{
    if (!m_fault || !step || m_fault->step != *step)
        return false;
    // Only a removal can be made to happen and then be reported failed; a
    // fault at any other step fires in place of the call.
    const bool firesAfter = m_fault->afterTheStep && m_fault->step == FaultStep::Remove;
    if (firesAfter != after || --m_fault->nth > 0)
        return false;
    const bool stops = m_fault->stops;
    errno = m_fault->errorNumber;
    m_fault.reset();
    if (stops)
        throw Stopped{};
    return true;
}

bool Faults::failsBefore(const std::optional<FaultStep> &step)
{
    if (m_interruptions > 0) {
        --m_interruptions;
        errno = EINTR;
        return true;
    }
    return fires(step, false);
}

bool Faults::failsAfter(const std::optional<FaultStep> &step)
{
    return fires(step, true);
}

namespace sys {

namespace {

// Runs call until it is not interrupted; failed is its result on failure
// (-1, or nullptr). checkAfter: a call that only succeeds or fails (no
// descriptor or count to hand back), which a fault afterTheStep may report
// failed once it succeeded.
template <typename Result, typename Call>
Result retried(const FaultSite &site, Result failed, bool checkAfter, Call call)
{
    for (;;) {
        Result r = failed;
        if (!site.faults || !site.faults->failsBefore(site.step)) {
            r = call();
            if (checkAfter && r != failed && site.faults && site.faults->failsAfter(site.step))
                r = failed;
        }
        if (r != failed || errno != EINTR)
            return r;
    }
}

template <typename Call> int status(const FaultSite &site, Call call)
{
    return retried<int>(site, -1, true, call);
}

// A call that changes the directory tree (creates, renames, links, removes)
// is made once: on a network share an interrupted request may have been
// carried out all the same, and made again it would meet its own result (a
// link or directory of its own taken for another workstation's, a removed
// name not found). Its EINTR goes back to the caller as an error.
template <typename Result, typename Call> Result once(const FaultSite &site, Result failed, bool checkAfter, Call call)
{
    if (site.faults && site.faults->failsBefore(site.step))
        return failed;
    Result r = call();
    if (checkAfter && r != failed && site.faults && site.faults->failsAfter(site.step))
        r = failed;
    return r;
}

template <typename Call> int change(const FaultSite &site, Call call)
{
    return once<int>(site, -1, true, call);
}

// An open that may create a file changes the tree; any other open only reads.
template <typename Call> int opening(int flags, const FaultSite &site, Call call)
{
    return (flags & O_CREAT) ? once<int>(site, -1, false, call) : retried<int>(site, -1, false, call);
}

} // namespace

int open(const char *path, int flags, mode_t mode, FaultSite site)
{
    return opening(flags, site, [&] { return ::open(path, flags, mode); });
}

int openat(int dirFd, const char *name, int flags, mode_t mode, FaultSite site)
{
    return opening(flags, site, [&] { return ::openat(dirFd, name, flags, mode); });
}

int openat2(int dirFd, const char *path, std::uint64_t flags, std::uint64_t resolve, FaultSite site)
{
    struct open_how how = {};
    how.flags = flags;
    how.resolve = resolve;
    return opening(static_cast<int>(flags), site,
                   [&] { return static_cast<int>(::syscall(SYS_openat2, dirFd, path, &how, sizeof how)); });
}

int close(int fd, FaultSite site)
{
    int r = ::close(fd);
    if (site.faults && site.faults->failsBefore(site.step))
        r = -1;
    return r;
}

ssize_t read(int fd, void *data, size_t size, FaultSite site)
{
    return retried<ssize_t>(site, -1, false, [&] { return ::read(fd, data, size); });
}

ssize_t pread(int fd, void *data, size_t size, off_t position, FaultSite site)
{
    return retried<ssize_t>(site, -1, false, [&] { return ::pread(fd, data, size, position); });
}

ssize_t write(int fd, const void *data, size_t size, FaultSite site)
{
    return retried<ssize_t>(site, -1, false, [&] { return ::write(fd, data, size); });
}

int fsync(int fd, FaultSite site)
{
    return status(site, [&] { return ::fsync(fd); });
}

int syncFileRange(int fd, off_t offset, off_t size, unsigned int flags, FaultSite site)
{
    return status(site, [&] { return ::sync_file_range(fd, offset, size, flags); });
}

int fadvise(int fd, off_t offset, off_t size, int advice)
{
    return ::posix_fadvise(fd, offset, size, advice);
}

int setStatusFlags(int fd, int flags, FaultSite site)
{
    return status(site, [&] { return ::fcntl(fd, F_SETFL, flags); });
}

int fchmod(int fd, mode_t mode, FaultSite site)
{
    return status(site, [&] { return ::fchmod(fd, mode); });
}

int stat(const char *path, struct stat *st, FaultSite site)
{
    return status(site, [&] { return ::stat(path, st); });
}

int lstat(const char *path, struct stat *st, FaultSite site)
{
    return status(site, [&] { return ::lstat(path, st); });
}

int fstat(int fd, struct stat *st, FaultSite site)
{
    return status(site, [&] { return ::fstat(fd, st); });
}

int fileType(int fd, mode_t *type, FaultSite site)
{
    struct statx stx;
    const int r = status(site, [&] { return ::statx(fd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE, &stx); });
    if (r == 0) {
        *type = stx.stx_mode & S_IFMT;
        return 0;
    }
    // A sandbox that refuses statx itself (EPERM, ENOSYS) still answers fstat.
    if (errno != EPERM && errno != ENOSYS)
        return r;
    struct stat st;
    const int old = status(site, [&] { return ::fstat(fd, &st); });
    if (old == 0)
        *type = st.st_mode & S_IFMT;
    return old;
}

int fstatat(int dirFd, const char *name, struct stat *st, int flags, FaultSite site)
{
    return status(site, [&] { return ::fstatat(dirFd, name, st, flags); });
}

int faccessat(int dirFd, const char *name, int mode, int flags, FaultSite site)
{
    return status(site, [&] { return ::faccessat(dirFd, name, mode, flags); });
}

int renameat(int fromDir, const char *from, int toDir, const char *to, FaultSite site)
{
    return change(site, [&] { return ::renameat(fromDir, from, toDir, to); });
}

int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags, FaultSite site)
{
    return change(site, [&] { return ::renameat2(fromDir, from, toDir, to, flags); });
}

int linkat(int fromDir, const char *from, int toDir, const char *to, int flags, FaultSite site)
{
    return change(site, [&] { return ::linkat(fromDir, from, toDir, to, flags); });
}

int unlinkat(int dirFd, const char *name, int flags, FaultSite site)
{
    return change(site, [&] { return ::unlinkat(dirFd, name, flags); });
}

int mkdirat(int dirFd, const char *name, mode_t mode, FaultSite site)
{
    return change(site, [&] { return ::mkdirat(dirFd, name, mode); });
}

bool realPath(const char *path, QByteArray *resolved)
{
    char buffer[PATH_MAX];
    if (!::realpath(path, buffer))
        return false;
    *resolved = QByteArray(buffer);
    return true;
}

DIR *opendir(const char *path, FaultSite site)
{
    return retried<DIR *>(site, nullptr, false, [&] { return ::opendir(path); });
}

DIR *fdopendir(int fd, FaultSite site)
{
    return retried<DIR *>(site, nullptr, false, [&] { return ::fdopendir(fd); });
}

dirent *readdir(DIR *dir)
{
    return ::readdir(dir);
}

int closedir(DIR *dir)
{
    return ::closedir(dir);
}

int dirfd(DIR *dir)
{
    return ::dirfd(dir);
}

} // namespace sys

} // namespace parcelo::platform::fileio
