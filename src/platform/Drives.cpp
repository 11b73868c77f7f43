// SPDX-License-Identifier: MIT
// The drive table and the current directories; see Drives.h.
#include "platform/Drives.h"

#include "platform/HostPath.h"
#include "platform/SystemCalls.h"
#include "platform/SystemError.h"

#include <QSet>

namespace parcelo::platform::fileio {

Drives::Drives(const QMap<QChar, QString> &table, const QString &startHostDir)
{
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        if (it.value().isEmpty() || !it.key().isLetter())
            continue;
        const QChar letter = it.key().toUpper();
        const QString root = cleanHostDir(it.value());
        m_roots.insert(letter, root);
        QByteArray real;
        m_realRoots.insert(letter, sys::realPath(encoded(root).constData(), &real) ? QFile::decodeName(real) : root);
        m_currentDirs.insert(letter, {});
    }
    QString rest;
    const QString start = driveForNative(cleanHostDir(startHostDir), &rest);
    if (!start.isEmpty()) {
        m_current = start.at(0);
        m_currentDirs[m_current] = rest.split(u'/', Qt::SkipEmptyParts);
    } else {
        m_current = m_roots.contains(u'C') || m_roots.isEmpty() ? QChar(u'C') : m_roots.firstKey();
    }
}

QMap<QChar, QString> Drives::fromSetting(const QString &setting)
{
    // A setting that names nothing must not leave the program on a drive the
    // user did not mean (the last of two P= entries, C: still /): every
    // entry either maps a drive or stops the program with its own words.
    // The message is one line: a control character of the entry shows as "?".
    const auto shown = [](QString text) {
        for (QChar &c : text) {
            if (c.unicode() < 32 || c.unicode() == 127)
                c = u'?';
        }
        return text;
    };
    const auto refuse = [&](const QString &entry, const QString &why) {
        throw SystemError(ErrorKind::Other, QStringLiteral("PARCELO_DRIVES: \"") + shown(entry.trimmed()) +
                                                QStringLiteral("\": ") + shown(why));
    };
    QMap<QChar, QString> table{{QChar(u'C'), QStringLiteral("/")}};
    QSet<QChar> given;
    for (const QString &entry : setting.split(u';')) {
        // An empty entry (";;", a trailing ";") names nothing and asks for nothing.
        if (entry.trimmed().isEmpty())
            continue;
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            refuse(entry, QStringLiteral("not of the form letter=directory"));
        QString key = entry.left(eq).trimmed();
        if (key.endsWith(u':'))
            key.chop(1);
        if (key.size() != 1 || key.at(0).unicode() >= 128 || !key.at(0).isLetter())
            refuse(entry, QStringLiteral("\"") + entry.left(eq).trimmed() + QStringLiteral("\" is no drive letter"));
        const QChar letter = key.at(0).toUpper();
        const QString dir = entry.mid(eq + 1).trimmed();
        if (dir.isEmpty())
            refuse(entry, QStringLiteral("no directory"));
        // Relative to what? Each workstation starts in a directory of its own.
        if (!dir.startsWith(u'/'))
            refuse(entry, QStringLiteral("\"") + dir + QStringLiteral("\" is no absolute directory"));
        if (given.contains(letter))
            refuse(entry, QStringLiteral("drive ") + letter + QStringLiteral(": given twice"));
        given.insert(letter);
        table.insert(letter, cleanHostDir(dir));
    }
    return table;
}

QString Drives::root(QChar letter) const
{
    const auto it = m_roots.constFind(letter);
    if (it == m_roots.constEnd())
        failDriveNotFound();
    return it.value();
}

QString Drives::driveForNative(const QString &path, QString *rest) const
{
    QChar best;
    qsizetype bestLength = -1;
    for (auto it = m_roots.cbegin(); it != m_roots.cend(); ++it) {
        for (const QString &r : {it.value(), m_realRoots.value(it.key())}) {
            QString below;
            if (r.size() > bestLength && underRoot(path, r, &below)) {
                best = it.key();
                bestLength = r.size();
                *rest = below;
            }
        }
    }
    return bestLength < 0 ? QString() : QString(best);
}

} // namespace parcelo::platform::fileio
