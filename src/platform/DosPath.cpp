// SPDX-License-Identifier: MIT
// DOS path parsing; see DosPath.h.
#include "platform/DosPath.h"

namespace parcelo::platform::fileio {

DosPath parseDosPath(const QString &dosPath, QChar currentDrive, const QMap<QChar, QStringList> &current)
{
    QString s = dosPath;
    s.replace(u'/', u'\\');
    DosPath p{currentDrive, current.value(currentDrive)};
    // "C:x" starts from the current directory of C, whatever the current drive is; a letter
    // without an entry starts at its root.
    if (s.size() >= 2 && s.at(1) == u':' && s.at(0).isLetter() && s.at(0).unicode() < 128) {
        p.drive = s.at(0).toUpper();
        p.parts = current.value(p.drive);
        s = s.mid(2);
    }
    if (s.startsWith(u'\\'))
        p.parts.clear();
    // With F current in POST, "in\..\a.txt" appends "in", drops it again and ends as POST, a.txt.
    for (const QString &part : s.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            // At the root ".." does nothing, so a path cannot climb above its drive.
            if (!p.parts.isEmpty())
                p.parts.removeLast();
            continue;
        }
        p.parts.append(part);
    }
    return p;
}

std::pair<QString, QString> splitPattern(const QString &dosPattern)
{
    QString s = dosPattern;
    s.replace(u'/', u'\\');
    QString dirPart, pattern;
    // "F:\in\*.dat" splits into "F:\in\" and "*.dat"; without a backslash, "F:*.dat" splits after
    // the colon and keeps meaning the current directory of F.
    const qsizetype slash = s.lastIndexOf(u'\\');
    if (slash >= 0) {
        dirPart = s.left(slash + 1);
        pattern = s.mid(slash + 1);
    } else if (s.size() >= 2 && s.at(1) == u':') {
        dirPart = s.left(2);
        pattern = s.mid(2);
    } else {
        pattern = s;
    }
    if (pattern.isEmpty())
        pattern = QStringLiteral("*.*"); // a bare directory lists all of it
    return {dirPart, pattern};
}

} // namespace parcelo::platform::fileio
