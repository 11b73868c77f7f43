// SPDX-License-Identifier: MIT
// The editor's send command (SendButton "Senden", ID_SEND, Ctrl+S): turns what
// the editor holds into deliveries. Remote mail (WANCheck) goes to the
// outgoing directory; otherwise the message goes to the one recipient in
// MsgTo or, in distribution mode, to every entry of the distribution list,
// after the attached file if one is chosen, with notes on the file and the
// list appended to the text when the user's options ask for them. Afterwards
// the editor is unloaded, hidden, kept or partly reset by FastMode and
// KeepUpCheck.
//
// Each delivery's outcome (SendMail, SendWAN) is shown as its box; the command
// adds the messages of its own steps and one closing box for a distribution
// list. A
// send that did not deliver everything leaves the editor open with recipient
// and text as they were before the command, and claims nothing.
#pragma once

#include <QString>

namespace parcelo {

struct Session;
class Editor;

// Runs the command on the editor. Errors raised by a step are shown as
// "Error in SendButton: " with their text, and the command goes on with the
// next step. The editor may be unloaded on return (destroyed once control is
// back in the event loop).
void SendCommand(Session &s, Editor &editor);

// One message as a window sends it (the editor, each entry of a list, the
// reply window): to the recipient of `recipientId` or `recipient`, else to
// the entry the user picks in the address book (ChooseRecipient; a cancel
// sends nothing), whose name goes into `editor`'s MsgTo when one is given;
// then into the post office, SendMail, and the box of its outcome: the full
// mailbox ("Error", stop icon), "Error in SendMail: " with the system's text,
// or, unless DistributionMode is set, "Mitteilung versendet.". Returns
// whether the message was published.
bool SendMailFromWindow(Session &s, const QString &recipientId, const QString &recipient, const QString &subject,
                        const QString &body, Editor *editor = nullptr);

// Remote mail as a window writes it (the editor's remote mode, the answer to
// a message that came through the gateway): SendWAN in the post office, and
// the box of its outcome where nothing was written: "OUTGOING directory is
// Full" ("Error", stop icon) or "Error in SendWAN: " with the system's text.
// Returns whether the file was written; the caller then confirms with
// kWrittenToOutgoingText.
bool SendWANFromWindow(Session &s, const QString &to, const QString &subject, const QString &text);
inline const QString kWrittenToOutgoingText = QStringLiteral("Mitteilungen wurden zum Ausgangverzeichnis geschrieben.");

} // namespace parcelo
