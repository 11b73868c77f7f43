// SPDX-License-Identifier: MIT
// The one seam between the file layer and the system: every call the file
// layer makes on files and directories goes through these functions, so that
// two things happen in one place only.
//
// EINTR: a call that reads, writes into an open file, syncs or asks is
// made again when a signal interrupts it, here and nowhere else. Two kinds
// are made once, their EINTR going back to the caller: close(), since Linux
// has closed the descriptor even when it reports EINTR and a second close()
// could close a descriptor another thread has just been given (the caller
// takes it as closed); and every call that changes the directory tree
// (an open that may create, mkdirat, renameat, renameat2, linkat, unlinkat),
// since on a network share an interrupted request may have been carried out
// all the same, and made again it would meet its own result.
//
// Faults: a call site that is one of the steps a test can fail (FaultSite,
// FileFaults.h) hands the site along; the fault then fires here, in place of
// the call or (afterTheStep) after it, and the caller meets it as it would
// meet the system's own error: -1 with errno set. An injected EINTR is
// retried like a real one.
//
// The functions are thin: no allocation, no call of their own beyond the one
// they stand for, so listing and reading paths cost what the raw calls cost.
#pragma once

#include "platform/FileFaults.h"

#include <QByteArray>

#include <cstdint>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

namespace parcelo::platform::fileio::sys {

int open(const char *path, int flags, mode_t mode = 0, FaultSite site = {});
int openat(int dirFd, const char *name, int flags, mode_t mode = 0, FaultSite site = {});
// openat2(2) with these flags and RESOLVE_ flags; ENOSYS where the system has none.
int openat2(int dirFd, const char *path, std::uint64_t flags, std::uint64_t resolve, FaultSite site = {});
// Never retried (see above); an injected fault or interruption is reported
// after the descriptor was closed, as the system reports its own.
int close(int fd, FaultSite site = {});

ssize_t read(int fd, void *data, size_t size, FaultSite site = {});
ssize_t pread(int fd, void *data, size_t size, off_t position, FaultSite site = {});
ssize_t write(int fd, const void *data, size_t size, FaultSite site = {});
int fsync(int fd, FaultSite site = {});
// sync_file_range(2): a hint, so its result is the caller's to ignore.
int syncFileRange(int fd, off_t offset, off_t size, unsigned int flags, FaultSite site = {});
// posix_fadvise(2); returns the error number itself, as that call does.
int fadvise(int fd, off_t offset, off_t size, int advice);
// fcntl(F_SETFL).
int setStatusFlags(int fd, int flags, FaultSite site = {});
int fchmod(int fd, mode_t mode, FaultSite site = {});

int stat(const char *path, struct stat *st, FaultSite site = {});
int lstat(const char *path, struct stat *st, FaultSite site = {});
int fstat(int fd, struct stat *st, FaultSite site = {});
// The kind of an open file (its S_IFMT bits), from what the system already
// knows of it where it knows it (statx with AT_STATX_DONT_SYNC): an inode's
// kind never changes, so a network file system need not be asked again.
int fileType(int fd, mode_t *type, FaultSite site = {});
int fstatat(int dirFd, const char *name, struct stat *st, int flags, FaultSite site = {});
int faccessat(int dirFd, const char *name, int mode, int flags, FaultSite site = {});

int renameat(int fromDir, const char *from, int toDir, const char *to, FaultSite site = {});
int renameat2(int fromDir, const char *from, int toDir, const char *to, unsigned int flags, FaultSite site = {});
int linkat(int fromDir, const char *from, int toDir, const char *to, int flags, FaultSite site = {});
int unlinkat(int dirFd, const char *name, int flags, FaultSite site = {});
int mkdirat(int dirFd, const char *name, mode_t mode, FaultSite site = {});

// realpath(3): the path with every link resolved; false with errno set.
bool realPath(const char *path, QByteArray *resolved);

// Directory streams (getdents underneath): nullptr with errno set on failure.
DIR *opendir(const char *path, FaultSite site = {});
DIR *fdopendir(int fd, FaultSite site = {});
// The next entry, or nullptr at the end (errno unchanged) or on an error.
dirent *readdir(DIR *dir);
int closedir(DIR *dir);
// The descriptor a stream reads (dirfd(3)), for calls relative to it.
int dirfd(DIR *dir);

} // namespace parcelo::platform::fileio::sys
