// SPDX-License-Identifier: MIT
// Creating and removing entries in a directory held open (ParentDir): a new
// file that must not exist yet, written whole or not at all; a directory
// made or removed; a file removed. Each acts relative to the descriptor, so
// that what the path names cannot change between the look and the act, and
// each call is a step a test can fail (FileFaults.h).
#pragma once

#include "platform/ConfinedDirectory.h"
#include "platform/FileFaults.h"

#include <QByteArray>

namespace parcelo::platform::fileio {

// Throws SystemError (FileExists where the name is taken); on any failure
// no file is left under the name.
void createNewFile(const ParentDir &parent, const QByteArray &bytes, Faults &faults);
void makeDirectoryIn(const ParentDir &parent, Faults &faults);
// An empty directory only; a file is refused as being no directory.
void removeDirectoryIn(const ParentDir &parent, Faults &faults);
// A file (or a link, never what it points at); a directory is refused.
void removeFileIn(const ParentDir &parent, Faults &faults);
// Throws the system's error when the entry itself does not exist.
void requireEntry(const ParentDir &parent);

} // namespace parcelo::platform::fileio
