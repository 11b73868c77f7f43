// SPDX-License-Identifier: MIT
// The store side of new-mail polling: finding a message that a sender has
// published in the user's directory (EMAILnnn.YMS) and taking it into the
// mailbox by renaming it to .YMM. The rename is the only signal there is: a
// message is picked up once, by whoever renames it, and never copied.
// Deliveries still under way sit in reservations (EMAILnnn.YTM, Delivery.h),
// which no *.YMS listing shows, so a half-written message is never found.
//
// A user may be logged in on two workstations at once, both polling the same
// directory. Where renaming never replaces atomically (SMB shares mounted
// through FUSE: the client checks for the target and then renames, and a
// rename that meets its target deletes it and renames again), two pick-ups
// renaming one message onto one name lost it. So a pick-up first renames the
// message to a name no one else uses, then to its mailbox name:
//
//   1. Claim: rename EMAILnnn.YMS to EMAILnnn.YTPxxxxxxxx (eight random hex
//      digits; a new message of another name, NOTE.YMS, to NOTE.YTPxxxxxxxx). The target never exists, so nothing can
//      be deleted; of two workstations claiming at once, one finds the message gone and leaves it to the other.
//   2. Rename the claim to EMAILnnn.YMM. Only the holder of the claim ever
//      renames onto that name, and the claim holds the number meanwhile, so
//      no delivery takes it. Where this fails, the claim goes back to .YMS.
//
// A claim that a workstation leaves when it stops between the two steps holds
// a whole message: the sweep of stale reservations gives it back as a new
// message when it finds it again under the same name kStalePickUpClaimSeconds
// or more after it first saw it (store/Delivery.h). The claim's own time is
// no help: a rename keeps the message's time, and clocks differ.
#pragma once

#include "store/PostOffice.h"

#include <QString>
#include <QStringList>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

// Every CurrentUserId\*.YMS file, in directory order, from one listing:
// regular files only, and only names that are one component of the
// directory (FileSystem::list). Throws SystemError (the directory missing).
QStringList ListNewMessages(Session &s, const PostOffice &po);

// The first of ListNewMessages, or an empty string when there is none.
QString FindNewMessage(Session &s, const PostOffice &po);

// Extension of a pick-up's claim, followed by its random part. It begins with
// Y like every name of the program's own and no listing of messages shows it;
// delivery counts it, as every EMAILnnn entry, as taking its number.
inline const QString kPickUpClaimExtension = QStringLiteral("YTP");
// A claim untouched for this long is left from a pick-up that will never end.
inline constexpr qint64 kStalePickUpClaimSeconds = 10 * 60;
// Whether a name is a pick-up's claim: EMAILnnn.YTP and more, no further dot;
// or the claim of a new message of another name (NOTE.YMS, which polling
// takes in as well): its stem, a dot, YTP and eight hex digits; or such a
// claim as an earlier version made it, NOTE.YMSYTP and eight hex digits.
bool IsPickUpClaimName(const QString &name);
// Gives a stale claim (in directory, with its trailing backslash, below the
// post office) back as the new message of its stem (EMAILnnn.YMS, NOTE.YMS),
// claiming it anew first so that two workstations doing so at once cannot
// meet. Nothing when it is gone already. Throws SystemError.
void GiveBackStaleClaim(Session &s, const PostOffice &po, const QString &directory, const QString &claimName);

// Steps 1-2 above: renames CurrentUserId\fileName to the same name with the
// extension YMM, never replacing an existing file, and returns the new file
// name; an empty string when another workstation of the user has taken the
// message first (nothing to do, and no error). Where that name holds another
// message already (two deliveries met on one number), the message becomes a
// mailbox message under the first free number instead, and that name is
// returned; with no number free it stays new, and the FileExists error is
// thrown. Throws SystemError.
QString PickUpMessage(Session &s, const PostOffice &po, const QString &fileName);

} // namespace parcelo::store
