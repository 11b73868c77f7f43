// SPDX-License-Identifier: MIT
// Wildcard listings; see Listing.h.
#include "platform/Listing.h"

#include "platform/CaseFolding.h"
#include "platform/ConfinedDirectory.h"
#include "platform/EntryName.h"
#include "platform/HostPath.h"
#include "platform/NameCache.h"
#include "platform/SystemCalls.h"
#include "platform/SystemError.h"
#include "platform/Wildcard.h"

#include <cerrno>
#include <fcntl.h>

namespace parcelo::platform::fileio {

namespace {

// Whether a listed entry is of the kind a typed listing wants. d_type where
// the file system gives it; otherwise the entry itself, never what a link
// under its name points at (but for Directories, which take a link that leads
// to one).
bool isOfKind(int dirFd, const dirent *e, FileSystem::EntryKind kind)
{
    unsigned char type = e->d_type;
    struct stat st;
    if (type == DT_UNKNOWN && sys::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    if (kind == FileSystem::EntryKind::Files)
        return type == DT_REG;
    return type == DT_DIR || (type == DT_LNK && sys::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
}

} // namespace

QStringList listDirectory(const QString &hostDir, const QString &pattern, const FileSystem::EntryKind *kind,
                          QStringList *passedOver, const ConfinedDirectory &confined, NameCache &cache)
{
    const DirStamps stamps = stampsOf(hostDir);
    const bool handOver = cache.wouldRemember(hostDir, stamps);
    DIR *dir = confined.openListing(hostDir);
    if (!dir) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(err).text());
        fail(err, hostDir);
    }
    const int fd = sys::dirfd(dir);
    QStringList names, all, unfit;
    while (const dirent *e = sys::readdir(dir)) {
        if (isDotOrDotDot(e->d_name))
            continue;
        QString entry;
        if (!decodeEntryName(e->d_name, &entry)) {
            if (passedOver && matchesDosPattern(entry, pattern))
                unfit.append(shownEntryName(e->d_name));
            continue;
        }
        // A name no DOS path component holds ("A*B") is one no user could
        // name either.
        if (matchesDosPattern(entry, pattern) && (!kind || (holdsOnlyNameCharacters(entry) && isOfKind(fd, e, *kind))))
            names.append(entry);
        if (handOver)
            all.append(std::move(entry));
    }
    sys::closedir(dir);
    sortByName(names);
    if (passedOver) {
        sortByName(unfit);
        *passedOver = std::move(unfit);
    }
    if (handOver)
        cache.remember(hostDir, stamps, std::move(all));
    return names;
}

} // namespace parcelo::platform::fileio
