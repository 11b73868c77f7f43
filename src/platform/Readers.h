// SPDX-License-Identifier: MIT
// Reading files: only a regular file is read. The open does not wait (a
// FIFO would block it until a writer comes, which on a shared drive may be
// never) and does not follow a symbolic link at the last component; a
// directory is refused although the host would open it; a FIFO, device,
// socket or link under the name is the read error "Not a regular file".
// Below the post office no link on the way to the file is followed either.
//
// The readers FileSystem hands out (openRead's device, DirectoryReader,
// PositionedReader, readAll) are built on these.
#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

namespace parcelo::platform::fileio {

class ConfinedDirectory;

// Opens name relative to a directory held open (AT_FDCWD for a path). With
// missingAllowed, a name that leads to nothing (ENOENT, ENOTDIR) gives a
// descriptor that is not open instead of the error, so that the caller can
// look for it in another case. The host path for an error is `host`, or
// `name` joined to `dirHost`, formed only when it is needed. Throws
// SystemError.
FileDescriptor openRegularFileAt(int dirFd, const QByteArray &name, const QString &host, bool missingAllowed,
                                 const QString &dirHost = QString());
// A host path opened so. A file of the post office in a directory below it
// is opened relative to that directory, reached without following a link: a
// link in place of a user's directory would read another user's files. A
// file elsewhere, and one in the post office's own directory, is opened by
// its path (the post office may itself be reached through links).
FileDescriptor openFile(const ConfinedDirectory &confined, const QString &host, bool missingAllowed);

// What openRead hands out: reads at the device's position (pread), so that a
// seek is no call of its own, and the length from the open file.
std::unique_ptr<QIODevice> readDevice(FileDescriptor fd);
// The whole file, front to back. Throws SystemError.
QByteArray readWhole(const FileDescriptor &fd);
// The file's length, and the hint that it is read once, front to back.
qint64 prepareForPositionedReads(const FileDescriptor &fd);

} // namespace parcelo::platform::fileio
