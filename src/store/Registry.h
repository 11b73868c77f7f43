// SPDX-License-Identifier: MIT
// The registry: one file <id>.USR per user in the post office, holding the
// user's name as one quoted field. At start-up the files are read into the
// registry list (Session::Registry): one line per file, the name padded or cut
// to 22 characters followed at once by the id, kept sorted. Every recipient
// lookup works on that list.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

class PostOffice;
struct SweepLog;

inline constexpr int kRegistryNameWidth = 22;

QString RegistryLine(const QString &name, const QString &id);

// Whether an id is empty or nothing but dots: as a directory name it would
// be the post office itself or a directory above it, never a user's own.
bool IsDotsOnly(const QString &id);

// Whether an id can name a user's directory and registry file in the shared
// post office: 1 to 8 characters, and no dot, blank, colon, path separator,
// wildcard, other character that file names may not hold, or control
// character. Registration asks it of a new id, and the scan of every id that
// a registry file's name gives, so that no id read from the share can lead
// out of the user's own directory.
bool IsValidUserId(const QString &id);
QString RegistryLineName(const QString &line); // columns 1-22, trailing blanks removed
QString RegistryLineId(const QString &line);   // column 23 on, trailing blanks removed

// Inserts a line at its sorted place and returns its position. Lines are in
// the order of a German dictionary: by the name part, then the id part, each
// without regard to case, letters with umlauts and other marks filed with
// their base letters and ß as ss; lines equal in that order by code point,
// so that the order is total. The same rule on every machine, whatever its
// locale. The distribution window keeps its names (lines without an id) in
// the same order.
int InsertRegistryLine(QStringList &registry, const QString &line);

// Name of the first entry whose id equals `id` without regard to case,
// blanks removed at both ends; empty when none matches.
QString GetUserName(const Session &s, const QString &id);
// The same lookup for many ids at once, as the fill of the main list makes
// it (one per message): built once from the registry list, it answers each
// id without walking the list. It answers for the list as it was when built,
// so it lives for one fill and is never kept.
class UserNames
{
public:
    explicit UserNames(const QStringList &registry);
    // What GetUserName gives for the id on that registry list.
    QString of(const QString &id) const;

private:
    QHash<QString, QString> m_names; // case-folded id -> name
};

// Position of the first entry whose name, trailing blanks removed and in lower
// case, equals `name` with trailing blanks removed and in lower case; -1 when
// none matches. An empty name (or blanks) names nobody, not an entry whose
// registry file holds no name.
int FindUserByName(const QStringList &registry, const QString &name);
// What the lookup by name compares of a name: trailing blanks removed, in
// lower case. Two entries with one key are one name to every sender.
QString NameLookupKey(const QString &name);

// "Miller, John" -> "John Miller"; a name without a comma unchanged.
QString DisplayName(const QString &name);

// Called for a registry file that cannot be read: its file name and the error.
using RegistryErrorHandler = std::function<void(const QString &fileName, const QString &errorText)>;

// Reads every *.USR file of the post office into s.Registry (replacing
// what it held), the list sorted as InsertRegistryLine sorts; the entry whose
// id equals s.CurrentUserId gives s.CurrentUserName (the whole name, not cut
// to 22). The files are read in parallel (platform/ParallelReads.h), the list
// and the errors then put together on the calling thread in the order the
// listing gives. A file whose first field is empty is an entry with an empty name
// (its user registers again at the next log-in). A file that cannot be read,
// that holds no record or whose name gives no valid id (IsValidUserId) is
// passed to onError and left out, and the scan goes on. Throws SystemError
// when the directory cannot be listed.
void ScanRegistry(Session &s, const PostOffice &po, const RegistryErrorHandler &onError);

// Points in the scan where a test changes the post office while it reads:
// afterListing on the calling thread between the listing and the reads,
// beforeRead on the reading thread just before a file (its name) is read, on
// several threads at once. Unset, nothing is called.
struct RegistryScanHooks
{
    std::function<void()> afterListing;
    std::function<void(const QString &fileName)> beforeRead;
};
// For tests only: the hooks of every scan from now on (ScanRegistry,
// ScanRegistryFor); an empty set takes them away.
void SetRegistryScanHooks(RegistryScanHooks hooks);

// The name in one registry file of the post office (its name, "ANNA.USR") as
// the scan reads it: the first field, trailing blanks removed. Throws
// SystemError when the file cannot be read or holds no record.
QString ReadRegistryName(Session &s, const PostOffice &po, const QString &fileName);

// The registry list of only these ids, for a caller that needs a few names
// and not the whole post office: s.Registry becomes the entries the scan
// would give them (every registry file whose name gives one of the ids
// without regard to case, valid and readable, the id as the file is named),
// sorted as the scan sorts. One listing, and reads of those files only, in
// parallel as the scan's. Ids that are invalid, unregistered or whose file
// is broken are left out. Throws SystemError when the directory cannot be
// listed.
void ScanRegistryFor(Session &s, const PostOffice &po, const QStringList &ids);

// Extension of a registration's reservation: the directory <ID>.YTU (the id
// in upper case) in the post office. It begins with Y like every name of the
// program's own, no *.USR listing shows it, and no id can name it, as ids
// hold no dot.
inline const QString kRegistryReservationExtension = QStringLiteral("YTU");
// A registration writes one short file; a reservation untouched for an hour
// belongs to a workstation that stopped while it registered, and keeping the
// id from its user any longer would lock them out. An hour also leaves room
// for workstation clocks that are off against the file server's.
inline constexpr qint64 kStaleRegistrationSeconds = 3600;

// Writes <id>.USR in the post office with the name (quoted, CR LF; a
// double quote in the name is written as an apostrophe), the way messages are
// published, so that two workstations registering one id at the same moment
// cannot both win, also where exclusive file creation is not exclusive
// between workstations (SMB shares):
//   1. Reserve the id by creating the directory <ID>.YTU; when it exists,
//      another workstation is registering the id (FileExists), unless the
//      reservation has not changed for kStaleRegistrationSeconds: then it is
//      removed and taken.
//   2. No <id>.USR yet: write <ID>.YTU\<id>.USR, synced, and rename it beside
//      the reservation with a rename that never replaces.
//      <id>.USR exists: when it cannot be read, holds no record or an empty
//      name, it names nobody and is replaced whole (writeReplace); when it
//      names someone, FileExists and nothing is written.
//   3. Remove the reservation.
// Readers only ever see a whole registry file. Returns true when an existing
// file of the id was replaced, false for a new one. Throws SystemError.
bool WriteRegistryFile(Session &s, const PostOffice &po, const QString &id, const QString &name);

// Sweeps what stopped registrations left in the post office: reservations <ID>.YTU untouched for
// kStaleRegistrationSeconds, with what they hold, and temporary files of a replaced registry file
// (FileSystem::isReplaceTemporary) untouched for kStaleReservationSeconds
// (store/Delivery.h). One listing. A reservation that holds an entry not
// yet stale has been taken over by a workstation registering now: nothing of
// it goes. What cannot go now is left for the next sweep and the first error
// thrown once the rest is done (or told to the log's `failed`).
// With a log, each entry removed is told (store/Delivery.h, SweepLog); a dry
// sweep only tells what it would remove.
void RemoveStaleRegistrations(Session &s, const PostOffice &po, const SweepLog *log = nullptr);

} // namespace parcelo::store
