// SPDX-License-Identifier: MIT
// The options file <id>\Pref.yma: one record of eleven quoted fields. Read when
// the options window loads (start-up does that before the password check),
// written whole by the options dialog and by the colour menu. Both writers use
// WriteOptionsFile, so they write the same fields in the same order.
#pragma once

namespace parcelo {
struct Session;
}

namespace parcelo::store {
class PostOffice;
}

namespace parcelo::startup {

// Reads the options file of the post office, CurrentUserId\Pref.yma, into
// the option variables. A missing file, one that ends before the eleventh
// field, or one that cannot be read changes nothing and returns false. A
// field is read by the number it begins with (none: 0). A colour scheme
// outside 0-4 is kept as it is (it applies no colours).
bool ReadOptionsFile(Session &s, const store::PostOffice &po);

// Writes all seven options, replacing the file atomically (a crash mid-write
// leaves the old file). Throws SystemError.
void WriteOptionsFile(Session &s, const store::PostOffice &po);

} // namespace parcelo::startup
