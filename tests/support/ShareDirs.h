// SPDX-License-Identifier: MIT
// Where a test meant for the network share finds it: PARCELO_SHARE_DIR, and
// PARCELO_SHARE_DIR2 for the same share through a second mount (another
// workstation). Both come from scripts/smbshare.sh; scripts/test.sh sets them.
#pragma once

#include <QString>
#include <QtGlobal>

namespace parcelo::test {

inline bool IsCi()
{
    return qEnvironmentVariable("CI") == u"true";
}

// Why the share cannot be used, or empty when it can. Under CI both
// directories must be set; elsewhere the second mount may be missing
// (secondMissing then says so, and every driver uses the one mount).
inline QString MissingShare(const QString &base, const QString &base2, bool *secondMissing)
{
    const char *missing = base.isEmpty() ? "PARCELO_SHARE_DIR" : base2.isEmpty() ? "PARCELO_SHARE_DIR2" : nullptr;
    *secondMissing = missing && !base.isEmpty();
    if (!missing || (!IsCi() && !base.isEmpty()))
        return QString();
    return QStringLiteral("%1 is not set: start the share with scripts/smbshare.sh start DIR "
                          "(and attach DIR for the second mount) and export the directories "
                          "it prints as PARCELO_SHARE_DIR and PARCELO_SHARE_DIR2")
        .arg(QLatin1String(missing));
}

} // namespace parcelo::test
