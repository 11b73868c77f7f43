// SPDX-License-Identifier: MIT
// Temporary files: a new file written whole under a temporary name in its
// destination's directory and then renamed into place, so that a crash
// midway leaves nothing under the real name. The name has a dot first, so
// that no listing of the post office ("EMAIL*.*", "*.USR") ever shows it,
// and a random part, as exclusive creation is not exclusive between two
// mounts of an SMB share: ".<name>.<16 hex digits>.YTW". Where the name is
// too long for all that to fit in one entry, only its beginning goes in,
// cut before a character: the temporary name must never make a name that
// the file system takes fail.
#pragma once

#include "platform/FileDescriptor.h"

#include <QByteArray>
#include <QString>

namespace parcelo::platform::fileio {

// The longest name a directory entry may have, in bytes as stored.
constexpr qsizetype kNameMax = 255;

// The first bytes of an encoded name, at most maxBytes of them, cut before a
// character: a byte 10xxxxxx continues the character before it.
QByteArray cutBeforeCharacter(QByteArray bytes, qsizetype maxBytes);
// A temporary name for name, encoded, with a new random part at every call.
QByteArray temporaryNameFor(const QString &name);
// Whether a name has the temporary form.
bool isTemporaryName(const QString &name);

// A temporary file created, exclusively and without following a link, in a
// directory held open; a name already taken is passed over for a new random
// one a few times. create: the site of the creation's fault. Throws
// SystemError.
struct TemporaryFile
{
    FileDescriptor fd;
    QByteArray name;
};
TemporaryFile createTemporaryFile(int dirFd, const QString &forName, FaultSite create = {});

} // namespace parcelo::platform::fileio
