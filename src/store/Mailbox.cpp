// SPDX-License-Identifier: MIT
// The main list's data: the message files of one kind in the user's
// directory, and one fixed-column line per file. Every column is padded or
// cut to its width, so that the file name always starts at column 61 however
// long or short the stored fields are: the commands find the file from there.
// Every path is built below the PostOffice the caller entered.
#include "store/Mailbox.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

constexpr int kDateWidth = 8;
constexpr int kSenderWidth = 20;
constexpr int kSubjectWidth = 30;

QString fitted(const QString &text, int width)
{
    return text.leftJustified(width, u' ', true);
}

} // namespace

QString ToListDate(const QString &storedDate)
{
    return storedDate.left(2) + u'/' + storedDate.mid(3, 2) + u'/' + storedDate.right(2);
}

ListLineFields MessageListFields(const QString &storedDate, const QString &senderName, const QString &subject,
                                 const QString &fileName)
{
    return {ToListDate(storedDate).left(kDateWidth), senderName.left(kSenderWidth), subject.left(kSubjectWidth),
            fileName};
}

QString MessageListLine(const QString &storedDate, const QString &senderName, const QString &subject,
                        const QString &fileName)
{
    const ListLineFields f = MessageListFields(storedDate, senderName, subject, fileName);
    return fitted(f.date, kDateWidth) + u' ' + fitted(f.sender, kSenderWidth) + u' ' +
           fitted(f.subject, kSubjectWidth) + f.fileName;
}

QString ListLineFileName(const QString &line)
{
    return line.mid(kListFileColumn - 1);
}

QString ListLineDate(const QString &line)
{
    return line.left(kDateWidth);
}

QString ListLineSender(const QString &line)
{
    return line.mid(kDateWidth + 1, kSenderWidth);
}

// Regular files only: a directory, FIFO or link under a message's name would
// fail at every fill, and could never be deleted from the list.
QStringList ListMessageFiles(Session &s, const PostOffice &po, const QString &kind)
{
    return s.sys.fs.list(po.path(s.CurrentUserId + QStringLiteral("\\*.") + kind),
                         platform::FileSystem::EntryKind::Files);
}

namespace {

QString listLineOf(const Session &s, const MessageRecord &m, const QString &fileName, const UserNames *names)
{
    QString sender = names ? names->of(m.sender) : GetUserName(s, m.sender);
    // The user's own entry leaves the registry list at start-up (the address
    // book offers nobody themselves), yet a message from oneself (a note to
    // oneself, the notice of a failed log-in) names its sender like any
    // other: the first fill, made before the entry went, showed it too.
    if (sender.isEmpty() && !s.CurrentUserId.isEmpty() && m.sender.compare(s.CurrentUserId, Qt::CaseInsensitive) == 0)
        sender = s.CurrentUserName;
    return MessageListLine(m.date, sender, m.subject, fileName);
}

} // namespace

QString ReadListLine(Session &s, const PostOffice &po, const QString &fileName, const UserNames *names)
{
    return listLineOf(s, ReadMessageHeader(s, po.path(s.CurrentUserId + u'\\' + fileName)), fileName, names);
}

QList<ListLineRead> ReadListLines(Session &s, const PostOffice &po, const QStringList &fileNames,
                                  const UserNames *names)
{
    const QList<MessageHeaderRead> heads = ReadMessageHeaders(s, po, s.CurrentUserId, fileNames);
    QList<ListLineRead> lines;
    lines.reserve(heads.size());
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const MessageHeaderRead &h = heads.at(i);
        lines.append(h.errorText.isEmpty() ? ListLineRead{listLineOf(s, h.record, fileNames.at(i), names), QString()}
                                           : ListLineRead{QString(), h.errorText});
    }
    return lines;
}

QString MessagePathOfLine(const Session &s, const QString &listLine)
{
    return s.CurrentUserId + u'\\' + ListLineFileName(listLine);
}

void RemoveMessageFile(Session &s, const PostOffice &po, const QString &path)
{
    s.sys.fs.remove(po.path(path));
}

QString ArchiveMessageFile(Session &s, const PostOffice &po, const QString &path, const QString &listKind)
{
    const QString kind =
        listKind.compare(u"YMF", Qt::CaseInsensitive) == 0 ? QStringLiteral("YMM") : QStringLiteral("YMF");
    const QString newPath = path.left(path.size() - 3) + kind;
    // The number stays, so the new name is free; a rename that never replaces
    // keeps it so even if another copy of the program raced us to it.
    s.sys.fs.rename(po.path(path), po.path(newPath));
    return newPath;
}

bool HasMailboxMessages(Session &s, const PostOffice &po)
{
    try {
        return !ListMessageFiles(s, po, QStringLiteral("YMM")).isEmpty();
    } catch (const SystemError &e) {
        if (e.kind() == ErrorKind::PathNotFound || e.kind() == ErrorKind::FileNotFound)
            return false;
        throw;
    }
}

} // namespace parcelo::store
