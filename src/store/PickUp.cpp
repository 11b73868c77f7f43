// Polling's store side. Each call makes the post office current itself, as a
// tick does first, because another window may have changed drive or
// directory since the last one.
#include "store/PickUp.h"

#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Mailbox.h"

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

void makeStoreCurrent(Session &s)
{
    if (!s.HomeDrive.isEmpty())
        s.sys.fs.changeDrive(s.HomeDrive.at(0));
    MakePostOfficeCurrent(s);
}

bool isGone(const SystemError &e)
{
    return e.kind() == ErrorKind::FileNotFound || e.kind() == ErrorKind::PathNotFound;
}

// Step 1: true when this workstation now holds the claim, false when another
// one does. A claim found is looked at once: one that is gone by then (its
// holder is done) or that is stale and has been taken away is tried for
// again, once.
bool claim(Session &s, const QString &claimPath)
{
    platform::FileSystem &fs = s.sys.fs;
    for (int attempt = 0;; ++attempt) {
        try {
            fs.makeDirectory(claimPath);
            return true;
        } catch (const SystemError &e) {
            if (e.kind() != ErrorKind::FileExists || attempt > 0)
                throw;
        }
        try {
            if (!IsStalePickUpClaim(fs.entryLastModified(claimPath), s.sys.clock.now()))
                return false;
            // Left by a workstation that stopped in the middle of a pick-up;
            // a link or a file under the name goes as what it is.
            if (fs.isDirectoryEntry(claimPath))
                fs.removeDirectory(claimPath);
            else
                fs.remove(claimPath);
        } catch (const SystemError &e) {
            if (!isGone(e))
                throw;
        }
    }
}

void release(platform::FileSystem &fs, const QString &claimPath)
{
    try {
        fs.removeDirectory(claimPath);
    } catch (const SystemError &) {
        // The message is where it belongs either way; the claim left behind
        // holds only the number its message holds, until the sweep.
    }
}

} // namespace

bool IsStalePickUpClaim(const QDateTime &changed, const QDateTime &now)
{
    return changed.secsTo(now) > kStalePickUpClaimSeconds;
}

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
    platform::FileSystem &fs = s.sys.fs;
    const QString stem = fileName.left(fileName.size() - 3);
    const QString newName = stem + QStringLiteral("YMM");
    const QString directory = s.CurrentUserId + u'\\';
    const QString claimPath = directory + stem + kPickUpClaimExtension;

    if (!claim(s, claimPath))
        return QString();
    try {
        // Looked at only now that the claim is held: a workstation that took
        // the message before has renamed it before it gave its claim back.
        if (!fs.exists(directory + fileName)) {
            release(fs, claimPath);
            return QString();
        }
        fs.rename(directory + fileName, directory + newName);
    } catch (const SystemError &e) {
        release(fs, claimPath);
        if (isGone(e) && !fs.exists(directory + fileName))
            return QString();
        throw;
    }
    release(fs, claimPath);
    return newName;
}

} // namespace parcelo::store
