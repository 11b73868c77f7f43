// SPDX-License-Identifier: MIT
// Names compared without regard to letter case, as the shares that hold post
// offices compare them. ASCII, nearly every name in the post office, folds
// A-Z only, which is done without Qt's tables; other names fold through Qt.
#pragma once

#include <QString>
#include <QStringList>

namespace parcelo::platform::fileio {

// The case-folded form of a name.
QString foldedName(const QString &name);
// foldedName(entry) == folded, without building the folded entry for ASCII.
bool foldsTo(const QString &entry, const QString &folded);
// Sorts names by name without regard to case, names that differ only in
// case by code point: the order every listing hands out.
void sortByName(QStringList &names);

} // namespace parcelo::platform::fileio
