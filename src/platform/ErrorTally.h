// SPDX-License-Identifier: MIT
// Failures of one pass over many files (the registry scan at start-up, a fill
// of the main list), gathered by kind so that the pass reports each kind
// once, at its end: anyone who writes the share can plant thousands of broken
// files, and a box for each would keep every workstation from working at
// every start. Failures with the same system text are one kind; the kinds
// keep the order in which they first came, each with its first file and the
// number of files.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

namespace parcelo::platform {

class ErrorTally
{
public:
    struct Kind
    {
        QString errorText;
        QString firstFile;
        qsizetype files = 0;
    };

    void add(const QString &fileName, const QString &errorText);
    const QList<Kind> &kinds() const { return m_kinds; }

private:
    QList<Kind> m_kinds;
    QHash<QString, qsizetype> m_byText; // error text -> its kind in m_kinds
};

// What a box of a kind adds after its text for the files beyond the first,
// on a line of its own: two carriage returns and "(und 1 weitere Datei)" or
// "(und N weitere Dateien)"; nothing for a kind of one file, whose box stays
// as it always was.
QString MoreFilesNote(qsizetype files);

} // namespace parcelo::platform
