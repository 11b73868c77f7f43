// SPDX-License-Identifier: MIT
// The user's messages as the main list shows them: which files there are, the
// fixed-column list line of each, and moving a message between the mailbox
// and the archive or deleting it. The list itself is the main window's; this
// file returns values and the window turns them into widget state.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

class PostOffice;
class UserNames;

inline constexpr int kListFileColumn = 61; // 1-based column where the file name starts

// "dd-mm-yy" -> "dd/mm/yy": first two characters, "/", two from position 4,
// "/", the last two.
QString ToListDate(const QString &storedDate);

// The four fields of a list line as it shows them, each cut to its column's
// width but not padded: the list date, the sender's name (20), the subject
// (30) and the file name.
struct ListLineFields
{
    QString date;
    QString sender;
    QString subject;
    QString fileName;
};
ListLineFields MessageListFields(const QString &storedDate, const QString &senderName, const QString &subject,
                                 const QString &fileName);

// date (8) blank, sender name (20) blank, subject (30), file name: the fields
// above, each padded to its width.
QString MessageListLine(const QString &storedDate, const QString &senderName, const QString &subject,
                        const QString &fileName);

// Parts of a list line.
QString ListLineFileName(const QString &line); // column 61 on
QString ListLineDate(const QString &line);     // columns 1-8
QString ListLineSender(const QString &line);   // the 20 characters from column 10

// Names of the message files CurrentUserId\*.<kind> of the post office, in
// directory order. Throws SystemError.
QStringList ListMessageFiles(Session &s, const PostOffice &po, const QString &kind);

// The list line of one message file of the user's directory: reads its first
// three fields only. Throws SystemError (file vanished, fewer than three
// fields, not a file). A fill of the whole list passes the senders' names
// looked up once (UserNames over s.Registry); without them each line looks
// its sender up with GetUserName.
QString ReadListLine(Session &s, const PostOffice &po, const QString &fileName, const UserNames *names = nullptr);
// The list lines of these message files of the user's directory, each as
// ReadListLine makes it, the heads read several at once (ReadMessageHeaders):
// one per file, in the files' order, a file that cannot be read with its
// error in place of the line. Throws SystemError when the directory cannot
// be opened.
struct ListLineRead
{
    QString line;
    QString errorText; // empty when the line was read
};
QList<ListLineRead> ReadListLines(Session &s, const PostOffice &po, const QStringList &fileNames,
                                  const UserNames *names);

// CurrentUserId + "\" + the file name of a list line: the message's path
// below the post office (PostOffice::path gives the full one).
QString MessagePathOfLine(const Session &s, const QString &listLine);

// Removes a message file (path below the post office). Throws.
void RemoveMessageFile(Session &s, const PostOffice &po, const QString &path);
// Renames a message file (path below the post office) to the other kind:
// .YMF when listKind is not "YMF", .YMM when it is. Returns the new path,
// below the post office as the one given. Throws.
QString ArchiveMessageFile(Session &s, const PostOffice &po, const QString &path, const QString &listKind);

// Whether the user's directory in the post office holds at least one *.YMM
// file; false when the directory does not exist. Throws SystemError for other
// failures.
bool HasMailboxMessages(Session &s, const PostOffice &po);

} // namespace parcelo::store
