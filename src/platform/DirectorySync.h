// SPDX-License-Identifier: MIT
// Makes the names in a directory (a file just created or renamed into it)
// survive a crash of the machine that holds the directory. Best effort:
// shares that cannot open or sync a directory refuse it, and the file's own
// content is synced already by then, so a refusal is passed over.
#pragma once

#include <QString>

namespace parcelo::platform::fileio {

// The directory at a host path.
void syncDirectory(const QString &hostDir);
// The directory a descriptor (an O_PATH one too) names, reopened for reading
// through the descriptor, so that no link is followed on the way.
void syncDirectoryAt(int dirFd);

} // namespace parcelo::platform::fileio
