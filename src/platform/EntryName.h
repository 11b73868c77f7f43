// SPDX-License-Identifier: MIT
// Names as a directory stores them (bytes), turned into the names the
// program works with, and the check that each is one component of its
// directory: anyone who writes to the share can plant "..\BERND\EMAIL001.YMS",
// which joined to its directory would name another user's message, or a
// name whose bytes are no UTF-8 and so decode to a look-alike of another
// name.
#pragma once

#include <QString>

namespace parcelo::platform::fileio {

inline bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Decodes a stored name and tells whether it is one component of its
// directory (FileSystem::isDirectoryComponent; "." and ".." are the
// caller's): no backslash, slash or colon, no control character (C0, DEL,
// C1), and bytes that decode to the name and encode back to the same bytes.
bool decodeEntryName(const char *stored, QString *name);

// A stored name as the passed-over list shows it: what decodes, decoded, and
// each byte that does not as \xNN.
QString shownEntryName(const char *stored);

} // namespace parcelo::platform::fileio
