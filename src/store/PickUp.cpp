// SPDX-License-Identifier: MIT
// Polling's store side. Each call works in the post office it is handed,
// which the tick enters first: another window may have changed drive or
// directory since the last one.
#include "store/PickUp.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Attachment.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"

#include <QRandomGenerator>

#include <algorithm>

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

bool isGone(const SystemError &e)
{
    return e.kind() == ErrorKind::FileNotFound || e.kind() == ErrorKind::PathNotFound;
}

// The name up to its extension, with the dot: "EMAIL005." of EMAIL005.YMS
// or of a claim of it, "NOTE." of NOTE.YMS.
QString stemWithDot(const QString &name)
{
    return name.left(name.lastIndexOf(u'.') + 1);
}

// A claim of `name` (a new message, or a claim of one) that no other pick-up
// names: its stem, YTP and eight hex digits (EMAILnnn.YTP... keeps the
// number from deliveries). The sweep knows it by that form and gives it back
// under the stem, whatever the stem is (IsPickUpClaimName). The claim is
// longer than a new message's name: of a stem too long for it to fit in one
// directory entry only the beginning goes in, or a message of a name near
// the longest could never be claimed. Pick-up itself still renames the claim
// to the message's own name; only a claim the sweep gives back comes back
// under the shorter one.
QString newClaimName(const QString &name)
{
    const QString random =
        QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QChar(u'0')).toUpper();
    const QString stem = name.left(std::max<qsizetype>(name.lastIndexOf(u'.'), 0));
    const qsizetype room = platform::FileSystem::kNameMax - 1 - kPickUpClaimExtension.size() - random.size();
    return platform::FileSystem::leadingPartWithin(stem, room) + u'.' + kPickUpClaimExtension + random;
}

// Renames `from` to a fresh claim of its number; the claim's name, or an
// empty string when `from` is gone (another workstation took it first).
QString claim(platform::FileSystem &fs, const QString &directory, const QString &from)
{
    const QString claimed = newClaimName(from);
    try {
        fs.rename(directory + from, directory + claimed);
    } catch (const SystemError &e) {
        // Not there for the file server: taken, or about to show as taken.
        if (isGone(e))
            return QString();
        throw;
    }
    return claimed;
}

// Puts a claimed message back as a new one, where the step after the claim
// failed. Never throws: a claim that stays is given back by the sweep.
void giveBack(platform::FileSystem &fs, const QString &directory, const QString &claimed, const QString &newName)
{
    try {
        fs.rename(directory + claimed, directory + newName);
    } catch (const SystemError &) {
    }
}

// Where the claim's mailbox name is taken, another message holds the
// number: a delivery whose listing missed an entry that was being renamed as
// it read the directory (a directory read need not see an entry renamed
// during it, and a share's client may answer from a stale listing) took a
// number in use. Both messages are whole, so the claimed one is published
// again as a mailbox message under a free number, as delivery publishes
// (reserved, then renamed into place without replacing), and only then is
// the claim removed: a workstation that stops in between leaves the claim,
// which the sweep gives back, so the message may come twice but is never
// lost. Where the claim cannot be removed but is still there, the copy is
// taken out again and the error thrown, so that the claim goes back and
// nothing is there twice.
// The new name, or an empty string when no number is free: it then waits
// until there is room.
QString publishUnderFreeNumber(Session &s, const PostOffice &po, const QString &relativeDirectory,
                               const QString &claimed)
{
    platform::FileSystem &fs = s.sys.fs;
    const QString directory = po.path(relativeDirectory);
    // Copied block by block, as an attachment is: a message may be large.
    const QString published = PublishNumberedFileWith(
        s, po, relativeDirectory, QStringLiteral("YMM"), kFirstMessageNumber,
        [&](const QString &draft) { CopyFileContents(fs, directory + claimed, draft); },
        fs.list(directory + QStringLiteral("EMAIL*.*")));
    if (published.isEmpty())
        return QString();
    try {
        fs.remove(directory + claimed);
    } catch (const SystemError &) {
        // A claim that is gone (a share's client may report a removal it
        // did on the first try as failed on the second) leaves the copy the
        // only one: it stays.
        if (!fs.exists(directory + claimed))
            return published;
        try {
            fs.remove(directory + published);
        } catch (const SystemError &) {
            // In the mailbox, and the claim left over: the sweep gives it
            // back, and it comes a second time.
            return published;
        }
        throw;
    }
    return published;
}

} // namespace

bool IsPickUpClaimName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0)
        return false;
    const QStringView stem = QStringView(name).left(dot);
    const QStringView extension = QStringView(name).mid(dot + 1);
    bool numbered = stem.size() == 8 && stem.startsWith(u"EMAIL", Qt::CaseInsensitive);
    for (qsizetype i = 5; numbered && i < 8; ++i)
        numbered = stem.at(i) >= u'0' && stem.at(i) <= u'9';
    if (numbered && extension.size() > kPickUpClaimExtension.size() &&
        extension.startsWith(kPickUpClaimExtension, Qt::CaseInsensitive))
        return true;
    // A claim of another name is only ever a pick-up's own: YTP and eight
    // hex digits. An earlier version claimed a name of up to nine
    // characters, NOTE.YMS, as the whole name, YTP and eight hex digits.
    QStringView random;
    if (extension.size() == 11 && extension.startsWith(kPickUpClaimExtension, Qt::CaseInsensitive))
        random = extension.mid(3);
    else if (extension.size() == 14 && extension.startsWith(u"YMSYTP", Qt::CaseInsensitive))
        random = extension.mid(6);
    else
        return false;
    return std::all_of(random.begin(), random.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
    });
}

void GiveBackStaleClaim(Session &s, const PostOffice &po, const QString &relativeDirectory, const QString &claimName)
{
    // Claimed anew first, under a name of this workstation's own: of two
    // workstations that give the same claim back, one finds it gone.
    platform::FileSystem &fs = s.sys.fs;
    const QString directory = po.path(relativeDirectory);
    const QString claimed = claim(fs, directory, claimName);
    if (claimed.isEmpty())
        return;
    const QString newMessage = stemWithDot(claimName) + QStringLiteral("YMS");
    try {
        fs.rename(directory + claimed, directory + newMessage);
    } catch (const SystemError &) {
        giveBack(fs, directory, claimed, claimName);
        throw;
    }
}

QStringList ListNewMessages(Session &s, const PostOffice &po)
{
    // Regular files only: a directory, FIFO or link of such a name is no
    // message, and taken into the mailbox it would fail at every fill.
    return s.sys.fs.list(po.path(s.CurrentUserId + QStringLiteral("\\*.YMS")), platform::FileSystem::EntryKind::Files);
}

QString FindNewMessage(Session &s, const PostOffice &po)
{
    const QStringList found = ListNewMessages(s, po);
    return found.isEmpty() ? QString() : found.first();
}

QString PickUpMessage(Session &s, const PostOffice &po, const QString &fileName)
{
    platform::FileSystem &fs = s.sys.fs;
    const QString relativeDirectory = s.CurrentUserId + u'\\';
    const QString directory = po.path(relativeDirectory);
    const QString newName = fileName.left(fileName.size() - 3) + QStringLiteral("YMM");

    const QString claimed = claim(fs, directory, fileName);
    if (claimed.isEmpty())
        return QString();
    try {
        fs.rename(directory + claimed, directory + newName);
    } catch (const SystemError &e) {
        // Gone from under the claim (another workstation's sweep took it for
        // a stopped one's and gave it back), or not found for a moment: it
        // comes again as a new message, without a box.
        if (isGone(e)) {
            if (fs.exists(directory + claimed))
                giveBack(fs, directory, claimed, fileName);
            return QString();
        }
        if (e.kind() == ErrorKind::FileExists) {
            QString published;
            try {
                published = publishUnderFreeNumber(s, po, relativeDirectory, claimed);
            } catch (const SystemError &) {
                // Tried again at the next tick, as any failed pick-up.
            }
            if (!published.isEmpty())
                return published;
        }
        giveBack(fs, directory, claimed, fileName);
        throw;
    }
    return newName;
}

} // namespace parcelo::store
