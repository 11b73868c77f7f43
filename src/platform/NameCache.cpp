// SPDX-License-Identifier: MIT
// The case-insensitive lookup and its remembered listings; see NameCache.h.
//
// Every entry created, removed or renamed in a directory sets its mtime (and
// ctime) to the current time, on local disks and on the shares alike, so
// while the directory's inode and stamps are those seen just before the
// listing, the listing still holds, also for names that are missing in every
// case. The stamps tick coarsely, though: two seconds on FAT, a second on some
// shares, a few milliseconds elsewhere. A change made after the listing but
// within the tick of the change before leaves the stamps as they were, so a
// listing answers for a missing name only when it was read at least two
// seconds after the directory's last change; a directory changed more
// recently is simply listed again. (The stamps come from the clock of the
// machine that holds the directory; the rule takes that clock to keep time
// with ours to within the margin.) ctime is compared as well because a
// restored mtime (backups, utimensat) leaves it moved on. A name found in
// another case is checked with one lstat before it is used, whatever the
// stamps say.
//
// A listing reads whole directories anyway and hands its names over as they
// are where they could answer for a missing name and nothing of the same
// state is remembered yet (the polling of an idle mailbox keeps one listing).
// Most listings are asked one question at most (is the name delivery is
// about to create free?), which a scan answers more cheaply than building a
// table; the table is built at the second question.
#include "platform/NameCache.h"

#include "platform/CaseFolding.h"
#include "platform/ConfinedDirectory.h"
#include "platform/EntryName.h"
#include "platform/HostPath.h"
#include "platform/SystemCalls.h"

namespace parcelo::platform::fileio {

namespace {

// Bound on the names remembered from listings, over all directories; past it
// they are forgotten and directories are listed afresh.
constexpr qsizetype kRememberedNamesLimit = 200000;

// How long after a directory's last change a listing of it must be read
// before it may answer for a missing name.
constexpr qint64 kSettledNanoseconds = 2'000'000'000;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool sameStamp(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether a listing read now could answer for a missing name.
bool isSettled(const DirStamps &stamps)
{
    // A stamp ahead of our clock (a share whose clock runs ahead) is never old enough.
    return nanoseconds(stamps.readAt) - nanoseconds(stamps.st.st_mtim) >= kSettledNanoseconds;
}

} // namespace

DirStamps stampsOf(const QString &hostDir)
{
    DirStamps stamps;
    ::clock_gettime(CLOCK_REALTIME, &stamps.readAt);
    stamps.isDirectory = sys::stat(encoded(hostDir).constData(), &stamps.st) == 0 && S_ISDIR(stamps.st.st_mode);
    return stamps;
}

DirListing::DirListing(const DirStamps &stamps, QStringList read)
    : device(stamps.st.st_dev), inode(stamps.st.st_ino), modified(stamps.st.st_mtim), changed(stamps.st.st_ctim),
      settled(isSettled(stamps)), counted(read.size()), unfolded(std::move(read))
{
}

bool DirListing::describes(const struct stat &st) const
{
    return st.st_dev == device && st.st_ino == inode && sameStamp(st.st_mtim, modified) &&
           sameStamp(st.st_ctim, changed);
}

QString DirListing::find(const QString &folded)
{
    if (!asked && !hasTable()) {
        asked = true;
        QString found;
        for (const QString &entry : std::as_const(unfolded)) {
            if (foldsTo(entry, folded) && (found.isNull() || entry < found))
                found = entry;
        }
        return found;
    }
    for (const QString &entry : std::as_const(unfolded)) {
        QString &slot = names[foldedName(entry)];
        if (slot.isNull() || entry < slot)
            slot = entry;
    }
    unfolded.clear();
    return names.value(folded);
}

QString NameCache::resolve(const QString &root, const QStringList &parts)
{
    if (parts.isEmpty())
        return root;
    // The common case, every name spelled as stored: one lstat.
    QString path = root;
    for (const QString &part : parts)
        path = joinHost(path, part);
    if (entryExists(path))
        return path;

    path = root;
    bool missing = false; // below a missing component nothing can be found
    for (const QString &part : parts) {
        const QString exact = joinHost(path, part);
        if (missing || entryExists(exact)) {
            path = exact;
            continue;
        }
        const QString stored = findIgnoringCase(path, part);
        if (stored.isNull()) {
            missing = true;
            path = exact;
        } else {
            path = joinHost(path, stored);
        }
    }
    return path;
}

QString NameCache::findIgnoringCase(const QString &hostDir, const QString &name)
{
    const QString folded = foldedName(name);
    const DirStamps now = stampsOf(hostDir);
    if (!now.isDirectory)
        return QString();

    const auto known = m_listings.find(hostDir);
    if (known != m_listings.end()) {
        const bool current = known->describes(now.st);
        // An outdated listing is asked only for a name it found, and only when
        // its table is at hand: scanning it would cost what a new listing does.
        if (current || known->hasTable()) {
            const QString stored = known->find(folded);
            if (!stored.isNull()) {
                if (entryExists(joinHost(hostDir, stored)))
                    return stored;
            } else if (current && known->settled) {
                return QString();
            }
        }
    }

    QStringList names;
    if (!readComponentNames(hostDir, &names))
        return QString();
    return remember(hostDir, now, std::move(names)).find(folded);
}

bool NameCache::wouldRemember(const QString &hostDir, const DirStamps &stamps) const
{
    if (!stamps.isDirectory || !isSettled(stamps))
        return false;
    const auto known = m_listings.constFind(hostDir);
    return known == m_listings.constEnd() || !known->settled || !known->describes(stamps.st);
}

DirListing &NameCache::remember(const QString &hostDir, const DirStamps &stamps, QStringList names)
{
    const auto old = m_listings.constFind(hostDir);
    if (old != m_listings.constEnd()) {
        m_rememberedNames -= old->counted;
        m_listings.erase(old);
    }
    if (m_rememberedNames + names.size() > kRememberedNamesLimit) {
        m_listings.clear();
        m_rememberedNames = 0;
    }
    m_rememberedNames += names.size();
    return *m_listings.insert(hostDir, DirListing(stamps, std::move(names)));
}

// The names of a host directory that are components of it (the lookup never
// finds any other name); false, with errno set, when it cannot be read.
bool NameCache::readComponentNames(const QString &hostDir, QStringList *names) const
{
    DIR *dir = m_confined.openListing(hostDir);
    if (!dir)
        return false;
    while (const dirent *e = sys::readdir(dir)) {
        QString name;
        if (!isDotOrDotDot(e->d_name) && decodeEntryName(e->d_name, &name))
            names->append(std::move(name));
    }
    sys::closedir(dir);
    return true;
}

} // namespace parcelo::platform::fileio
