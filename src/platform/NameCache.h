// SPDX-License-Identifier: MIT
// The lookup of names without regard to letter case, and the names it
// remembers. The post office lives on shares that compare names without
// regard to case, while the host file system compares them exactly; a path
// is therefore resolved component by component, using an entry of exactly
// the given name where there is one and otherwise an entry that differs only
// in case.
//
// Our own copies spell every name identically, so the exact lstat that comes
// first finds their files; the other-case fallback needs the directory's
// names. Those are remembered per host directory from its last listing,
// together with the directory's identity and change stamps, so that neither a
// name found in another case nor a name that is missing in every case (the
// reservation and the message that delivery is about to create) costs a
// listing of a mailbox of a thousand messages each time.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <ctime>
#include <sys/stat.h>

namespace parcelo::platform::fileio {

class ConfinedDirectory;

// A directory's identity and stamps, and when they were read. The clock is
// read first, so that "read so long after the change" errs on the safe side.
struct DirStamps
{
    struct timespec readAt = {};
    struct stat st = {};
    bool isDirectory = false;
};

DirStamps stampsOf(const QString &hostDir);

// The names of one host directory as one listing found them; see
// NameCache.cpp for when such a listing may answer.
struct DirListing
{
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {}; // st_mtim just before the listing
    struct timespec changed = {};  // st_ctim just before the listing
    bool settled = false;          // read long enough after `modified`
    bool asked = false;            // a question was answered by scanning `unfolded`
    qsizetype counted = 0;         // names it holds against the cache's bound
    QStringList unfolded;          // names as read, until the table is built
    QHash<QString, QString> names; // the table: folded name -> stored name

    DirListing(const DirStamps &stamps, QStringList read);
    bool describes(const struct stat &st) const;
    bool hasTable() const { return unfolded.isEmpty(); }
    // The stored name that folds to `folded`, or a null string. Where several
    // stored names differ only in case, the lowest by code point wins, so that
    // the answer does not depend on listing order.
    QString find(const QString &folded);
};

class NameCache
{
public:
    // Directories below the post office are listed as `confined` reaches them.
    explicit NameCache(const ConfinedDirectory &confined) : m_confined(confined) {}

    // The host path of root joined with parts, each existing component in
    // its stored case, a missing one (and all below it) as spelled.
    QString resolve(const QString &root, const QStringList &parts);
    // The stored name in hostDir that matches name without regard to case,
    // or a null string.
    QString findIgnoringCase(const QString &hostDir, const QString &name);

    // For a listing that reads the whole directory anyway: whether its names
    // should be handed over (they could answer for a missing name, and
    // nothing of the same state is remembered yet), and the handing over.
    bool wouldRemember(const QString &hostDir, const DirStamps &stamps) const;
    DirListing &remember(const QString &hostDir, const DirStamps &stamps, QStringList names);

private:
    bool readComponentNames(const QString &hostDir, QStringList *names) const;

    const ConfinedDirectory &m_confined;
    QHash<QString, DirListing> m_listings; // host directory -> its last listing
    qsizetype m_rememberedNames = 0;       // over all listings
};

} // namespace parcelo::platform::fileio
