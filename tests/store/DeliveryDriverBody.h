// SPDX-License-Identifier: MIT
// What the delivery driver sends, shared by the driver and the load test that
// checks every delivered message against it. Each message names its sender
// and sequence number in its first line, and its size depends on the number,
// so that two messages mixed into one file, a cut one or a swapped one never
// pass for another. Quotes and umlauts make the stored bytes differ from the
// text (character 127, Windows-1252).
#pragma once

#include <QString>

namespace parcelo::test {

inline QString DriverSubject(const QString &sender, int sequence)
{
    return QStringLiteral("Last \"%1\" Nr. %2, eilig").arg(sender).arg(sequence);
}

inline QString DriverBody(const QString &sender, int sequence)
{
    QString body = QStringLiteral("driver %1 message %2\r\n").arg(sender).arg(sequence);
    body += QStringLiteral("Er sagte \"Grüße an Jörg\", und dann: \"Öl, Maß, Straße\".\r\n");
    for (int i = 0; i < sequence % 7; ++i)
        body += QStringLiteral("Zeile %1 von %2: äöü ÄÖÜ ß €\r\n").arg(i + 1).arg(sequence);
    body += QStringLiteral("Ende %1/%2").arg(sender).arg(sequence);
    return body;
}

} // namespace parcelo::test
