// SPDX-License-Identifier: MIT
// The conversion of one internet message into what the store keeps of it:
// a subject and a text as a record holds them, and the attachments under
// names the attach dialog would send. A pure function of the message's
// bytes, with no post office and no recipient, so that deliver, the tests
// and the fuzz target share it; deliver adds the recipient's directory,
// the free names there and the publication.
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

namespace parcelo::gateway {

// As long a subject as the editor's subject field takes.
inline constexpr qsizetype kLongestSubject = 32767;
// Deeper than this, a MIME tree is no mail anyone wrote.
inline constexpr int kMaxMimeDepth = 64;
// More attachments than this, and a message would fill the recipient's
// directory with files (or, all of one name, run out of free names on every
// try, so that the MTA would try again for days): it is refused.
inline constexpr int kMaxAttachments = 999;

struct IncomingAttachment
{
    QString name; // SendableAttachmentName of the name the message gives it
    QByteArray bytes;
};

struct Incoming
{
    // Why the message cannot be delivered (not a mail message, a tree too
    // deep, too many attachments); empty when it can, and then the rest is
    // filled in.
    QString refused;
    // One line in the Windows-1252 repertoire, at most kLongestSubject.
    QString subject;
    // "Von: ", "An: " and "Datum: " lines, a blank line and the text of the
    // message; CR LF line ends, no control character but the tab, the
    // Windows-1252 repertoire; the text has no blank line or blank at its
    // end (and may be empty).
    QString text;
    std::vector<IncomingAttachment> attachments;
    // Where the message says it goes: Delivered-To, and the first mailbox
    // of To (bare addresses, or empty).
    QString deliveredTo, firstTo;
};

Incoming ConvertMessage(const QByteArray &message);

// Adds to a converted text the note for an attachment saved under
// `savedName`, a paragraph of its own.
void AddAttachmentNote(QString &text, const QString &savedName);

// An address without the blanks and angle brackets around it.
QString BareAddress(QString address);

} // namespace parcelo::gateway
