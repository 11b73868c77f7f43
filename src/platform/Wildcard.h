// SPDX-License-Identifier: MIT
// DOS wildcard matching, without regard to letter case. '*' matches any run of
// characters, '?' one character. A pattern with a dot is matched as name part
// and extension part separately, and a name without an extension has an empty
// extension: "*.*" matches every name, "EMAIL001.*" matches EMAIL001 with any
// extension or none, "*.YMM" matches only names whose extension is YMM.
#pragma once

#include <QString>

namespace parcelo::platform {

bool matchesDosPattern(const QString &name, const QString &pattern);

// Whether a name holds only characters a DOS file name may hold: none of
// \ / : * ? " < > | and no control character. Anything else, joined to a
// directory, could name another path. With wildcards, * and ? are allowed
// (a pattern).
bool holdsOnlyNameCharacters(const QString &name, bool wildcards = false);

} // namespace parcelo::platform
