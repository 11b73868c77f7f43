// SPDX-License-Identifier: MIT
// The tally of one pass's failures; see ErrorTally.h.
#include "platform/ErrorTally.h"

namespace parcelo::platform {

void ErrorTally::add(const QString &fileName, const QString &errorText)
{
    const auto found = m_byText.constFind(errorText);
    if (found != m_byText.cend()) {
        // A repeated text only raises the count, so firstFile keeps the name that came first.
        ++m_kinds[*found].files;
        return;
    }
    // Runs before the append, while the size still equals the index the new kind will get.
    m_byText.insert(errorText, m_kinds.size());
    m_kinds.append({errorText, fileName, 1});
}

QString MoreFilesNote(qsizetype files)
{
    if (files <= 1)
        return QString();
    // The box already names the first file: 2 files give "1 weitere Datei", 3 give "2 weitere
    // Dateien".
    const qsizetype more = files - 1;
    return QStringLiteral("\r\r(und ") + QString::number(more) +
           (more == 1 ? QStringLiteral(" weitere Datei)") : QStringLiteral(" weitere Dateien)"));
}

} // namespace parcelo::platform
