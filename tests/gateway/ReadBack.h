// SPDX-License-Identifier: MIT
// A message the gateway built, read back with GMime outside the test's
// own file (GLib's headers and moc do not mix).
#pragma once

#include <QByteArray>
#include <QString>

struct Read
{
    QString subject, from, fromName, text, messageId, contentType, encoding;
};
// The decoded subject, the From address and name, the decoded text of the
// single part, its type with charset and its transfer encoding, the Message-ID.
Read readBack(const QByteArray &bytes);
