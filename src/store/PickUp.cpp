// Polling's store side. Each call makes the post office current itself, as a
// tick does first, because another window may have changed drive or
// directory since the last one.
#include "store/PickUp.h"

#include "session/Session.h"
#include "store/Mailbox.h"

namespace parcelo::store {

namespace {

void makeStoreCurrent(Session &s)
{
    if (!s.HomeDrive.isEmpty())
        s.sys.fs.changeDrive(s.HomeDrive.at(0));
    MakePostOfficeCurrent(s);
}

} // namespace

QStringList ListNewMessages(Session &s)
{
    makeStoreCurrent(s);
    return s.sys.fs.list(s.CurrentUserId + QStringLiteral("\\*.YMS"));
}

QString FindNewMessage(Session &s)
{
    const QStringList found = ListNewMessages(s);
    return found.isEmpty() ? QString() : found.first();
}

QString PickUpMessage(Session &s, const QString &fileName)
{
    makeStoreCurrent(s);
    const QString newName = fileName.left(fileName.size() - 3) + QStringLiteral("YMM");
    const QString directory = s.CurrentUserId + u'\\';
    s.sys.fs.rename(directory + fileName, directory + newName);
    return newName;
}

} // namespace parcelo::store
