// SPDX-License-Identifier: MIT
// The post office's directory, below which no symbolic link is followed
// (FileSystem::confineTo), and the directory that holds an entry, opened.
//
// Inside the post office every directory on the way is opened without
// following a link (O_NOFOLLOW, one component at a time from the post
// office's descriptor): a link planted there in place of a user's directory,
// the outgoing directory or a reservation is an error (ELOOP, "Too many
// levels of symbolic links"), never a way out. Elsewhere (another drive, a
// user's own directories) a directory is opened as its path names it.
#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>
#include <atomic>
#include <dirent.h>

namespace parcelo::platform::fileio {

// The directory that holds an entry, opened, and the entry's name in it:
// the entry is then created, removed or renamed relative to the descriptor,
// so that what its path names cannot change between the look and the act.
// The descriptor is an O_PATH one: it names the directory without opening
// it, which on a FUSE mount of a share would fetch its whole listing.
struct ParentDir
{
    FileDescriptor fd;
    QByteArray leaf;
    QString host; // the entry's host path, for errors
};

class ConfinedDirectory
{
public:
    // The host directory; empty: none set, links are followed everywhere.
    void set(const QString &hostDir) { m_root = hostDir; }
    const QString &root() const { return m_root; }

    // Whether a host directory lies below the post office (not the post
    // office itself, which may be reached through links).
    bool below(const QString &hostDir) const;

    // An O_PATH descriptor of a host directory; not open, with *err set,
    // where it cannot be opened. Below the post office every component from
    // the post office on is opened without following a link.
    FileDescriptor openDirectory(const QString &hostDir, int *err) const;
    // The parent of hostPath, opened so; throws SystemError.
    ParentDir openParent(const QString &hostPath) const;
    // A directory opened for reading its entries, reached as openDirectory
    // reaches it; nullptr with errno set where it cannot be.
    DIR *openListing(const QString &hostDir) const;
    // A file below the post office opened for reading (flags as
    // FileSystem::openRead opens with) in one openat2 call from the post
    // office with no link followed anywhere on the way. Not open where that
    // fails: *err is the error then, 0 where the system has no openat2 (or a
    // sandbox refuses it) and the caller is to walk instead.
    FileDescriptor openBeneath(const QString &host, int *err) const;

private:
    QString m_root;
    // Until the system says it has none; read by reads on several threads.
    mutable std::atomic<bool> m_hasOpenat2 = true;
};

} // namespace parcelo::platform::fileio
