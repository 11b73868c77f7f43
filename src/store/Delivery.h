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

// Delivers one message to the registered user of that name, as the editor,
// the reply window and the log-in notice call it. An unknown name opens the
// address book (s.PickRecipient); the entry picked there is the recipient
// (not the first entry of its name), and a cancel turns an editorFlag of -1
// into 0 and writes nothing. An entry whose id is no valid id (IsValidUserId,
// store/Registry.h: it could name a directory outside the user's own) is
// refused as a missing directory. Every outcome is
// reported to the user through the dialog services; nothing is thrown.
// Returns true when the message was published, false when nothing was
// delivered (cancelled address book, full mailbox, an error), so that a
// caller can leave alone what depends on it.
bool SendMail(Session &s, const QString &recipient, const QString &subject, const QString &body, int &editorFlag);

// Delivers to the user of that id, as a registry entry picked in the address
// book or the sender id of an answered message names them: two users may
// carry the same name, or names that differ only beyond the part a caller
// holds, so the name alone could reach the wrong one. The id counts when it
// is valid (IsValidUserId) and equals, without regard to case, the id of a
// registry entry (whose spelling names the directory) or CurrentUserId
// (start-up takes the user's own entry out of the list). Otherwise the
// message goes by name as SendMail sends it (recipient, editorFlag and the
// boxes as there). The boxes of a delivery by id name the user by the
// registry's name. Returns as SendMail.
bool SendMailById(Session &s, const QString &recipientId, const QString &recipient, const QString &subject,
                  const QString &body, int &editorFlag);

// A user as a delivery by id takes them: the registry entry of a valid id
// (IsValidUserId) that equals the id without regard to case, with the
// registry's spelling of the id and its name, or CurrentUserId with
// CurrentUserName; empty (an empty id) when there is none.
struct RegisteredUser
{
    QString name;
    QString id;
};
RegisteredUser FindRegisteredUser(const Session &s, const QString &id);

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
// directory: with its trailing backslash, relative to the current directory.
// Throws SystemError; a reservation it made is given back first.
QString PublishNumberedFile(Session &s, const QString &directory, const QString &extension, int firstNumber,
                            const QByteArray &bytes, const QStringList &listing);

// The same with the draft written by `writeDraft`, which makes the new file
// of the path it is given, whole and synced, or throws SystemError.
using DraftWriter = std::function<void(const QString &draftPath)>;
QString PublishNumberedFileWith(Session &s, const QString &directory, const QString &extension, int firstNumber,
                                const DraftWriter &writeDraft, const QStringList &listing);

// PublishNumberedFile for a message record: EMAILnnn.YMS from number 1 on.
QString DeliverRecord(Session &s, const QString &directory, const QByteArray &record, const QStringList &listing);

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
// s.sys.clock) is given back as a new message. Makes HomeDrive and
// PostOfficeDir current first. A reservation that cannot be removed is left
// for the next sweep and its error thrown once the others are done;
// SystemError also when the directory cannot be listed.
void RemoveStaleReservations(Session &s);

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
// with its trailing backslash, as listed once before; other names are passed
// over), for a directory that is not the user's own. Throws as above.
void RemoveStaleReservationsIn(Session &s, const QString &directory, const QStringList &names,
                               const SweepLog *log = nullptr);

// Whether a name in a user's directory is one the program itself makes
// there: a message (EMAILnnn.YMS, .YMM, .YMF), a delivery's reservation, a
// pick-up's claim, the password and options files (pref.ymp, Pref.yma) or a
// replacing write's temporary file. Any case.
bool IsProgramFileName(const QString &name);
// The number of a name EMAILnnn with any extension or none (any case), or -1.
int MessageNumberOf(const QString &name);

} // namespace parcelo::store
