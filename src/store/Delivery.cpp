// SPDX-License-Identifier: MIT
// SendMail and the steps of a safe delivery (see Delivery.h for the protocol).
// The number search trusts the one listing it was given and never lists again:
// a number that another workstation takes in the meantime shows up as a taken
// reservation name or as a message found before publishing, and either way
// delivery goes on with the next free number of the same listing.
#include "store/Delivery.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Mailbox.h"
#include "store/PickUp.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <array>
#include <cerrno>
#include <optional>

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

// The number an entry of the directory takes, or -1.
int numberOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    const QStringView stem = dot < 0 ? QStringView(name) : QStringView(name).left(dot);
    if (stem.size() != 8 || !stem.startsWith(u"EMAIL", Qt::CaseInsensitive))
        return -1;
    int n = 0;
    for (const QChar c : stem.mid(5)) {
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c.unicode() - u'0');
    }
    return n;
}

// Whether anything but our own reservation holds number n in the directory
// now: one listing of the number's names answers for every extension at once
// (looking each name up would list the directory for every name that is
// missing, to find it in another case).
bool numberTaken(const platform::FileSystem &fs, const QString &directory, int n)
{
    const QString reservation = MessageFileName(n, kReservationExtension);
    for (const QString &name : fs.list(directory + MessageFileName(n, QStringLiteral("*")))) {
        if (name.compare(reservation, Qt::CaseInsensitive) != 0)
            return true;
    }
    return false;
}

bool hasExtension(const QString &name, const QString &extension)
{
    return numberOf(name) >= 0 && name.size() == 12 && name.at(8) == u'.' &&
           QStringView(name).mid(9).compare(extension, Qt::CaseInsensitive) == 0;
}

bool isStale(const QDateTime &changed, const QDateTime &now)
{
    return changed.secsTo(now) > kStaleReservationSeconds;
}

// What a workstation that stopped in the middle may leave in a directory: a
// reservation, a pick-up's claim, a replacing write's temporary file.
bool isHolding(const QString &name)
{
    // EMAILnnn.YTP without more: a claim directory an earlier version left.
    return hasExtension(name, kReservationExtension) || hasExtension(name, kPickUpClaimExtension) ||
           IsPickUpClaimName(name) || platform::FileSystem::isReplaceTemporary(name);
}

} // namespace

QList<int> FreeNumbers(const QStringList &listing, int firstNumber)
{
    std::array<bool, kLastFileNumber + 1> taken{};
    for (const QString &name : listing) {
        const int n = numberOf(name);
        if (n >= 0)
            taken[static_cast<size_t>(n)] = true;
    }
    QList<int> free;
    for (int n = qMax(firstNumber, 0); n <= kLastFileNumber; ++n) {
        if (!taken[static_cast<size_t>(n)])
            free.append(n);
    }
    return free;
}

QList<int> FreeMessageNumbers(const QStringList &listing)
{
    return FreeNumbers(listing, kFirstMessageNumber);
}

QString PublishNumberedFile(Session &s, const PostOffice &po, const QString &directory, const QString &extension,
                            int firstNumber, const QByteArray &bytes, const QStringList &listing)
{
    return PublishNumberedFileWith(
        s, po, directory, extension, firstNumber, [&](const QString &draft) { s.sys.fs.createNew(draft, bytes); },
        listing);
}

QString PublishNumberedFileWith(Session &s, const PostOffice &po, const QString &relativeDirectory,
                                const QString &extension, int firstNumber, const DraftWriter &writeDraft,
                                const QStringList &listing)
{
    platform::FileSystem &fs = s.sys.fs;
    const QString directory = po.path(relativeDirectory);
    for (const int n : FreeNumbers(listing, firstNumber)) {
        const QString published = MessageFileName(n, extension);
        const QString reservation = directory + MessageFileName(n, kReservationExtension);
        try {
            fs.makeDirectory(reservation);
        } catch (const SystemError &e) {
            if (e.kind() == ErrorKind::FileExists)
                continue; // another workstation holds this number
            throw;
        }
        const QString draft = reservation + u'\\' + published;
        try {
            writeDraft(draft);
            if (numberTaken(fs, directory, n)) {
                GiveBackReservation(fs, reservation, draft);
                continue;
            }
            try {
                fs.rename(draft, directory + published);
            } catch (const SystemError &e) {
                if (e.kind() != ErrorKind::FileExists)
                    throw;
                GiveBackReservation(fs, reservation, draft);
                continue;
            }
        } catch (...) {
            GiveBackReservation(fs, reservation, draft);
            throw;
        }
        fs.flushDirectory(directory);
        try {
            fs.removeDirectory(reservation);
        } catch (const SystemError &) {
            // The file is in place. An empty reservation left behind only
            // keeps a number that the file holds anyway, until the sweep.
        }
        return published;
    }
    return QString();
}

QString DeliverRecord(Session &s, const PostOffice &po, const QString &directory, const QByteArray &record,
                      const QStringList &listing)
{
    return PublishNumberedFile(s, po, directory, QStringLiteral("YMS"), kFirstMessageNumber, record, listing);
}

Outcome SendMail(Session &s, const PostOffice &po, const RegisteredUser &to, const QString &subject,
                 const QString &body)
{
    QString stored = body;
    ReplaceChar(stored, u'"', QChar(127));
    try {
        if (!IsValidUserId(to.id))
            return Outcome::failed(SystemError::fromErrno(ENOENT).text());
        const QString directory = to.id + u'\\';
        const QStringList listing = s.sys.fs.list(po.path(directory + QStringLiteral("EMAIL*.*")));
        const QByteArray record = EncodeMessage({s.sys.clock.storedDate(), s.CurrentUserId, subject, stored});
        if (DeliverRecord(s, po, directory, record, listing).isEmpty())
            return Outcome::refused(to.name + QStringLiteral("'s Mailbox is Full"));
    } catch (const SystemError &e) {
        // Nothing after a failed step can make up for it: the message is not
        // in place.
        return Outcome::failed(e.text());
    }
    return Outcome::done();
}

void GiveBackReservation(platform::FileSystem &fs, const QString &reservation, const QString &draft)
{
    try {
        if (fs.exists(draft))
            fs.remove(draft);
        fs.removeDirectory(reservation);
    } catch (const SystemError &) {
    }
}

void RemoveStaleReservations(Session &s, const PostOffice &po)
{
    const QString directory = s.CurrentUserId + u'\\';
    // One listing for the reservations (YTM), the pick-ups' claims (YTP...,
    // and an earlier version's YMSYTP...) and the temporary files of the
    // options file (YTW).
    RemoveStaleReservationsIn(s, po, directory, s.sys.fs.list(po.path(directory + QStringLiteral("*.Y*"))));
}

int MessageNumberOf(const QString &name)
{
    return numberOf(name);
}

bool IsProgramFileName(const QString &name)
{
    static const QStringList kinds{QStringLiteral("YMS"), QStringLiteral("YMM"), QStringLiteral("YMF")};
    for (const QString &kind : kinds) {
        if (hasExtension(name, kind))
            return true;
    }
    return isHolding(name) || name.compare(u"pref.ymp", Qt::CaseInsensitive) == 0 ||
           name.compare(u"pref.yma", Qt::CaseInsensitive) == 0;
}

void RemoveStaleReservationsIn(Session &s, const PostOffice &po, const QString &directory, const QStringList &names,
                               const SweepLog *log)
{
    const bool dryRun = log && log->dryRun;
    const auto told = [log](const QString &path) {
        if (log && log->removed)
            log->removed(path);
    };
    platform::FileSystem &fs = s.sys.fs;
    const QDateTime now = s.sys.clock.now();
    std::optional<SystemError> firstError;

    // A claim keeps the time of the message it was renamed from, so its own
    // time tells nothing of its age: a claim is given back when this
    // workstation's sweep finds it again under the same name after
    // kStalePickUpClaimSeconds (a pick-up holds its claim for a moment).
    QHash<QString, QDateTime> seenClaims;
    for (const QString &name : names) {
        if (!isHolding(name))
            continue;
        // Told and keyed as the caller names the directory; worked on in the
        // post office.
        const QString reservation = directory + name;
        const QString at = po.path(reservation);
        try {
            if (IsPickUpClaimName(name)) {
                // Claims are files. A directory of a claim's name goes as a
                // reservation where it holds a message number, as an earlier
                // version's claim directories did; of another name it is
                // nothing of the program's.
                if (fs.isDirectoryEntry(at)) {
                    if (numberOf(name) < 0)
                        continue;
                } else {
                    if (dryRun)
                        continue;
                    const QString key = reservation.toUpper();
                    const QDateTime seen = s.SeenPickUpClaims.value(key, now);
                    if (seen.secsTo(now) > kStalePickUpClaimSeconds)
                        GiveBackStaleClaim(s, po, directory, name);
                    else
                        seenClaims.insert(key, seen);
                    continue;
                }
            }
            if (!isStale(fs.entryLastModified(at), now))
                continue;
            if (!fs.isDirectoryEntry(at)) {
                if (!dryRun)
                    fs.remove(at);
                told(reservation);
                continue;
            }
            if (dryRun) {
                bool fresh = false;
                for (const QString &inner : fs.list(at + QStringLiteral("\\*.*")))
                    fresh = fresh || !isStale(fs.entryLastModified(at + u'\\' + inner), now);
                if (!fresh)
                    told(reservation);
                continue;
            }
            // Each entry is looked at again just before it goes: a copy of the
            // program logged in as the same user elsewhere may have swept this
            // reservation a moment ago, and a new delivery taken its number.
            bool fresh = false;
            for (const QString &inner : fs.list(at + QStringLiteral("\\*.*"))) {
                const QString path = at + u'\\' + inner;
                if (!isStale(fs.entryLastModified(path), now)) {
                    fresh = true;
                    break;
                }
                fs.remove(path);
            }
            if (!fresh) {
                fs.removeDirectory(at);
                told(reservation);
            }
        } catch (const SystemError &e) {
            if (e.kind() == ErrorKind::FileNotFound)
                continue; // gone already
            if (log && log->failed)
                log->failed(reservation, e);
            else if (!firstError)
                firstError = e;
        }
    }
    if (dryRun) {
        if (firstError)
            throw *firstError;
        return;
    }
    // Claims of other directories are remembered as they were.
    const QString prefix = directory.toUpper();
    for (auto it = s.SeenPickUpClaims.cbegin(); it != s.SeenPickUpClaims.cend(); ++it) {
        if (!it.key().startsWith(prefix))
            seenClaims.insert(it.key(), it.value());
    }
    s.SeenPickUpClaims = seenClaims;
    if (firstError)
        throw *firstError;
}

} // namespace parcelo::store
