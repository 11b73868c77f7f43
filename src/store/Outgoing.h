// SPDX-License-Identifier: MIT
// Remote mail: a message for a recipient outside the network goes as a plain
// text file into the directory "outgoing" of the post office, where a gateway
// program of its own collects it. The recipient is whatever the user typed;
// nothing is looked up.
//
// A file there is outgoing\EMAILnnn.OGM, nnn from 000 to 999, a number being
// free when no entry EMAILnnn with any extension exists. The file is published
// as delivery publishes a message (store/Delivery.h): reserved exclusively,
// written and synced inside the reservation, renamed into place by a rename
// that never replaces. So the gateway never collects half a file, and two
// workstations never take one number.
#pragma once

#include "store/Outcome.h"
#include "store/PostOffice.h"

#include <QByteArray>
#include <QString>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

// Name of the directory below the post office, as it is created when missing.
inline const QString kOutgoingDirectory = QStringLiteral("outgoing");

// The bytes of an outgoing file, in ANSI: "An: " to, "Von: " from, "Subject: "
// subject, an empty line, then the text as it is (double quotes and its own
// line breaks unchanged), each followed by CR LF.
QByteArray OutgoingFile(const QString &to, const QString &from, const QString &subject, const QString &text);

// Writes one outgoing file from the editor's recipient, subject and text (the
// text with CR LF line ends), sent by DisplayName of CurrentUserName, in the
// post office entered; creates the outgoing directory when it is missing.
// Shows nothing and throws nothing: done when the file is published; refused,
// as "OUTGOING directory is Full", when all 1000 numbers are taken; failed,
// with the system's text, when a step fails (nothing is then written).
Outcome SendWAN(Session &s, const PostOffice &po, const QString &to, const QString &subject, const QString &text);

} // namespace parcelo::store
