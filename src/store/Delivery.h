// SPDX-License-Identifier: MIT
// Delivery: SendMail writes one message into the recipient's directory as
// EMAILnnn.YMS, with nothing locked and any number of workstations doing the
// same at the same moment. The outgoing directory of remote mail
// (store/Outgoing.h) publishes its EMAILnnn.OGM files the same way.
//
// A number nnn is taken by any entry of the stem EMAILnnn, whatever its
// extension. Delivery lists the recipient's directory once and tries the
// numbers that listing shows free, lowest first:
//
//   1. Reserve the number: create the directory EMAILnnn.YTM (the reservation;
//      every copy of the program spells it so). Creating a directory is
//      exclusive even where creating a file exclusively is not (on SMB shares
//      mounted through FUSE two workstations can both "create" the same new
//      file), so only one delivery at a time holds a number. When the name is
//      taken, go on to the next free number.
//   2. Write the record inside it, as EMAILnnn.YTM\EMAILnnn.YMS, synced.
//   3. Make sure the number has not been used meanwhile: a delivery that
//      listed earlier can reserve a number right after another one has
//      published its message under it. If any entry EMAILnnn.* but the
//      reservation exists (one listing), give the reservation back and go on
//      to the next free number.
//   4. Publish: rename the record to EMAILnnn.YMS beside the reservation with
//      a rename that never replaces, and sync the directory.
//   5. Remove the empty reservation.
//
// Readers therefore only ever see a whole message, and other deliveries see
// the number taken from step 1 on. A reservation that a stopped workstation
// leaves behind keeps its number until RemoveStaleReservations takes it away.
#pragma once

#include "platform/SystemError.h"
#include "store/Outcome.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace parcelo {
struct Session;
namespace platform {
class FileSystem;
}
} // namespace parcelo

namespace parcelo::store {

// Extension of a reservation (a directory, see above). It begins with Y like
// every file of the program's own, and it is none of YMS, YMM or YMF, so no
// listing of messages ever shows it.
inline const QString kReservationExtension = QStringLiteral("YTM");

// A reservation untouched for this long belongs to a delivery that will never
// finish (the rule Maildir uses for its tmp directory).
inline constexpr qint64 kStaleReservationSeconds = 36 * 3600;
// How often the polling tick sweeps the user's own directory for such
// reservations: at its first tick and then at most once an hour. A sweep lists
// the directory once; once an hour keeps that out of the 5-second rhythm.
inline constexpr qint64 kReservationSweepSeconds = 3600;

// Delivers one message to a registered user (the sending window resolves
// who that is, store/Recipient.h, and asks the user where no one is named),
// in the post office entered. An entry whose id is no valid id
// (IsValidUserId, store/Registry.h: it could name a directory outside the
// user's own) fails as a missing directory. Shows nothing and throws
// nothing: done when the message is published; refused, as
// "<name>'s Mailbox is Full", when every number is taken; failed, with the
// system's text, when a step fails (nothing is then delivered).
Outcome SendMail(Session &s, const PostOffice &po, const RegisteredUser &to, const QString &subject,
                 const QString &body);

// Numbers of a mailbox; the outgoing directory starts at 0.
inline constexpr int kFirstMessageNumber = 1;
inline constexpr int kLastFileNumber = 999;

// The numbers firstNumber-999 that no entry of a directory listing takes,
// lowest first. An entry takes a number when its stem (the part before its
// last dot, or the whole name) is EMAIL followed by three digits, in any
// letter case.
QList<int> FreeNumbers(const QStringList &listing, int firstNumber);
// The free numbers of a mailbox: 1-999.
QList<int> FreeMessageNumbers(const QStringList &listing);

// Steps 1-5 above for one file: tries the numbers from firstNumber on that
// `listing` (names in the directory, as listed once before) leaves free, and
// returns the file name it published (EMAILnnn.<extension>), or an empty
// string when every one of them turned out taken: the directory is full.
// directory: with its trailing backslash, below the post office.
// Throws SystemError; a reservation it made is given back first.
QString PublishNumberedFile(Session &s, const PostOffice &po, const QString &directory, const QString &extension,
                            int firstNumber, const QByteArray &bytes, const QStringList &listing);

// The same with the draft written by `writeDraft`, which makes the new file
// of the (full) path it is given, whole and synced, or throws SystemError.
using DraftWriter = std::function<void(const QString &draftPath)>;
QString PublishNumberedFileWith(Session &s, const PostOffice &po, const QString &directory, const QString &extension,
                                int firstNumber, const DraftWriter &writeDraft, const QStringList &listing);

// PublishNumberedFile for a message record: EMAILnnn.YMS from number 1 on.
QString DeliverRecord(Session &s, const PostOffice &po, const QString &directory, const QByteArray &record,
                      const QStringList &listing);

// Takes a reservation away again, with the draft inside it. Never throws:
// where it fails, the reservation stays until it is stale and swept (the
// name it holds is taken anyway, or the error that brought the caller here
// is the one to report).
void GiveBackReservation(platform::FileSystem &fs, const QString &reservation, const QString &draft);

// Removes the reservations in the current user's directory that have not
// changed for kStaleReservationSeconds (against s.sys.clock), with what they
// hold, and the temporary files a replacing write left
// (FileSystem::isReplaceTemporary) untouched as long; a pick-up's claim
// (store/PickUp.h) that an earlier sweep of this run saw under the same
// name kStalePickUpClaimSeconds or more before (s.SeenPickUpClaims, against
// s.sys.clock) is given back as a new message. A reservation that cannot be
// removed is left for the next sweep and its error thrown once the others
// are done; SystemError also when the directory cannot be listed.
void RemoveStaleReservations(Session &s, const PostOffice &po);

// What a sweep removes, told as it goes: each reservation (with what it
// holds) or temporary file by its path, after it is gone. A dry sweep
// removes nothing and tells what it would remove; it gives no claim back.
// With `failed` set, an entry that cannot be removed is told there, by its
// path, instead of being thrown at the end.
struct SweepLog
{
    bool dryRun = false;
    std::function<void(const QString &path)> removed;
    std::function<void(const QString &path, const platform::SystemError &error)> failed;
};

// The same sweep over the reservations among `names` (entries of `directory`,
// with its trailing backslash, below the post office, as listed once before;
// other names are passed over), for a directory that is not the user's own.
// The log names each entry below `directory` as given. Throws as above.
void RemoveStaleReservationsIn(Session &s, const PostOffice &po, const QString &directory, const QStringList &names,
                               const SweepLog *log = nullptr);

// Whether a name in a user's directory is one the program itself makes
// there: a message (EMAILnnn.YMS, .YMM, .YMF), a delivery's reservation, a
// pick-up's claim, the password and options files (pref.ymp, Pref.yma) or a
// replacing write's temporary file. Any case.
bool IsProgramFileName(const QString &name);
// The number of a name EMAILnnn with any extension or none (any case), or -1.
int MessageNumberOf(const QString &name);

} // namespace parcelo::store
