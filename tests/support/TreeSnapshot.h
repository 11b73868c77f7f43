// SPDX-License-Identifier: MIT
// What a directory tree holds, to show that an operation changed nothing else:
// every entry below a directory, by its path relative to it ("JOHN/EMAIL001.YMM"),
// with its kind and content. A regular file stands as its bytes; every other
// kind as a marker in angle brackets: "<dir>", "<link> " + the link's target
// (the link is never followed, so a dangling link and a link to a directory
// show as links), "<fifo>", "<socket>", "<char device>", "<block device>".
// Entries are read with lstat and readlink and a regular file with O_NOFOLLOW
// and O_NONBLOCK, so that nothing planted in the tree can block or redirect
// the reading. A QMap of bytes prints itself when a QCOMPARE fails.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

namespace parcelo::test {

using TreeSnapshot = QMap<QString, QByteArray>;

// The tree below hostDir (a host path), hostDir itself not included; fails the
// test on an entry it cannot read (and records "<unreadable>" for it).
TreeSnapshot snapshotTree(const QString &hostDir);

} // namespace parcelo::test
