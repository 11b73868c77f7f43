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
// rename that meets the target deletes it and renames again), two pick-ups of
// one message would lose it. So a pick-up claims the message first:
//
//   1. Create the directory EMAILnnn.YTP (the claim). Creating a directory is
//      exclusive on every share; when the name is taken, another workstation
//      is picking the message up: leave it to that one.
//   2. Look whether EMAILnnn.YMS is still there: a workstation that picked it
//      up a moment ago has renamed it before it gave its claim back.
//   3. Rename it to EMAILnnn.YMM.
//   4. Remove the claim.
//
// A claim takes a moment; one untouched for kStalePickUpClaimSeconds belongs
// to a workstation that stopped in the middle, and the next pick-up of that
// message, or the sweep of stale reservations, takes it away.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

// Every CurrentUserId\*.YMS file, in directory order, from one listing.
// Makes HomeDrive and then PostOfficeDir current first. Throws SystemError
// (the drive, the post office or the directory missing).
QStringList ListNewMessages(Session &s);

// The first of ListNewMessages, or an empty string when there is none.
QString FindNewMessage(Session &s);

// Extension of a pick-up's claim (a directory, see above). It begins with Y
// like every file of the program's own and no listing of messages shows it;
// delivery counts it, as every EMAILnnn entry, as taking its number.
inline const QString kPickUpClaimExtension = QStringLiteral("YTP");
// A claim untouched for this long is left from a pick-up that will never end.
inline constexpr qint64 kStalePickUpClaimSeconds = 10 * 60;
bool IsStalePickUpClaim(const QDateTime &changed, const QDateTime &now);

// Steps 1-4 above: renames CurrentUserId\fileName to the same name with the
// extension YMM, never replacing an existing file, and returns the new file
// name; an empty string when another workstation of the user is picking the
// message up or has taken it already (nothing to do, and no error). Makes
// HomeDrive and PostOfficeDir current first. Throws SystemError.
QString PickUpMessage(Session &s, const QString &fileName);

} // namespace parcelo::store
