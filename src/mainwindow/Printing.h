// SPDX-License-Identifier: MIT
// Printing the shown message (FilePrint): two bold heading lines, the list
// line, an empty line and the message text, on the default printer. Lines of
// more than 80 characters are wrapped into pieces of at most 72 that break at
// a blank; a piece without a blank to break at is cut at 72. The printout
// lets other window events run between its pieces, so FilePrint stays
// disabled until it ends.
#pragma once

#include <QString>
#include <functional>

namespace parcelo {

class MailBox;
struct Session;

namespace platform {
class Printer;
}

// Runs other window events for a moment; empty: none.
using PrintYield = std::function<void()>;

// The text line by line: a CR ends a line, an LF is dropped.
void PrintMessageText(platform::Printer &printer, const QString &text, const PrintYield &yield = {});
// A line of more than 80 characters in pieces of at most 72.
void PrintLongLine(platform::Printer &printer, const QString &line, const PrintYield &yield = {});

// FilePrint: prints the message mb shows. Printer errors skip their step
// without a word; the printout goes on with the next one. A PDF that could
// not be written (no printer, and a full disk or a documents directory that
// cannot be made) is no printout at all: "Error in FilePrint: " with the
// system's text instead of the box that names the file.
void PrintShownMessage(Session &s, MailBox &mb);

} // namespace parcelo
