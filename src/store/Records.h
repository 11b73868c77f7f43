// SPDX-License-Identifier: MIT
// Message records and the reading rule that every reader of the post office
// shares. A record is a line of fields; a field that begins with a double
// quote runs to the next double quote (commas and line breaks inside belong to
// it), after which the reader skips to the next comma or line end; a bare
// field runs to the next comma or line end. Readers that only list messages
// read three fields and stop there, and the message view reads a body only up
// to a bound, so the size of a body never matters.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

class PostOffice;

// Replaces, in place, every occurrence of `find` by `replacement`, scanning
// from the start and searching again from the replaced position.
void ReplaceChar(QString &text, QChar find, QChar replacement);

// "EMAIL" + number with three digits + "." + extension, e.g. EMAIL007.YMM.
QString MessageFileName(int number, const QString &extension);

// Blanks (the space character only, as the stored formats pad with it)
// removed at the end, or at both ends.
QString TrimTrailingBlanks(const QString &text);
QString TrimBlanks(const QString &text);

// Reads the first `count` fields of a record from a device, reading no more
// of it than those fields need, and with a non-negative `maxBytes` no more
// than that many bytes of it. Throws SystemError (PastEnd) when the record
// ends before the last requested field, or when a quoted field has no closing
// quote; "Record too long" when the fields run past `maxBytes`.
QStringList ReadFields(QIODevice &in, int count, qint64 maxBytes = -1);
QStringList ReadFields(const QByteArray &bytes, int count);

// One record of quoted fields, comma-separated, ended by CR LF, in ANSI. A
// double quote inside a field would end the field early and shift every field
// after it, so it is written as an apostrophe.
QByteArray EncodeQuotedRecord(const QStringList &fields);

// How much of a file the first fields of its record may take: a message's
// date, sender and subject, a registry file's name. The program writes a few
// dozen bytes there; a file whose first fields run further is broken, and is
// never read whole (anyone who writes the share could plant gigabytes under a
// name that every workstation reads at start-up).
constexpr qint64 kRecordHeadLimit = 64 * 1024;

struct MessageRecord
{
    QString date;   // "dd-mm-yy"
    QString sender; // the sender's user id
    QString subject;
    QString body; // as stored: character 127 in place of each double quote
};

// Reads the first three fields of a message file (a DOS path; PostOffice::path
// gives that of a file in the post office). Throws SystemError.
MessageRecord ReadMessageHeader(Session &s, const QString &dosPath);
// Reads all four fields. Throws SystemError.
MessageRecord ReadMessage(Session &s, const QString &dosPath);

// The first three fields of each named message file of one directory below
// the post office (a user's directory, "ANNA"), as ReadMessageHeader reads
// each: the directory is opened once and each file read relative to it, for
// a whole mailbox at a time, several at once (platform/ParallelReads.h), each
// in its place in the list. A file that cannot be read gives its error in
// place of a record. Throws SystemError when the directory cannot be opened.
struct MessageHeaderRead
{
    MessageRecord record;
    QString errorText; // empty when the record was read
};
QList<MessageHeaderRead> ReadMessageHeaders(Session &s, const PostOffice &po, const QString &directory,
                                            const QStringList &names);

// How much of a body the message view shows: 1 MiB of its stored bytes.
constexpr qint64 kShownBodyBytes = 1024 * 1024;

// A message as the view shows it: the body cut after `bodyLimit` bytes, never
// inside a CR LF pair (one byte is one character in the code page, so a byte
// cut is a character cut).
struct ShownMessage
{
    MessageRecord record;
    // Bytes of the stored body behind the cut; 0 when the body is whole. Taken
    // from the size of the file, not by reading the rest.
    qint64 bodyBytesLeftOut = 0;
};

// Reads the four fields of a record, reading no further than `bodyLimit`
// bytes into the body (and the few bytes at the end of the device that close
// the record). The device must know its size, as a file does. A body cut at
// the limit is not checked for its closing quote; one that ends before the
// limit must have it. Throws SystemError as ReadFields does.
ShownMessage ReadMessageForView(QIODevice &in, qint64 bodyLimit = kShownBodyBytes);
ShownMessage ReadMessageForView(Session &s, const QString &dosPath, qint64 bodyLimit = kShownBodyBytes);

// The line the view puts under a cut body, e.g.
// "[... weitere 98.765.432 Bytes nicht angezeigt]".
QString BodyCutNote(qint64 bytesLeftOut);

// The record of a message as delivery writes it. The body is taken as stored:
// turning its double quotes into character 127 is the caller's step
// (ReplaceChar on its own copy), done before this, so that the view can turn
// them back. A double quote still left in any field is written as an
// apostrophe (see EncodeQuotedRecord).
QByteArray EncodeMessage(const MessageRecord &m);

} // namespace parcelo::store
