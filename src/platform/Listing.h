// SPDX-License-Identifier: MIT
// Wildcard listings of one directory: one read of the directory, the names
// that match a DOS pattern sorted by name without regard to case, only names
// that are one component of the directory (EntryName.h), and, for a typed
// listing, only entries of one kind.
#pragma once

#include "platform/FileSystem.h"

#include <QString>
#include <QStringList>

namespace parcelo::platform::fileio {

class ConfinedDirectory;
class NameCache;

// The names in hostDir matching pattern (kind: null for every kind of entry;
// passedOver: where given, the names of no component that match, shown).
// The directory is reached as `confined` reaches it; its names are handed to
// `names` where they could answer a later lookup. Throws SystemError.
QStringList listDirectory(const QString &hostDir, const QString &pattern, const FileSystem::EntryKind *kind,
                          QStringList *passedOver, const ConfinedDirectory &confined, NameCache &names);

} // namespace parcelo::platform::fileio
