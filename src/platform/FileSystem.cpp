// DOS paths on a Linux host. The post office lives on shares that compare
// names without regard to case, while the host file system compares them
// exactly; every path is therefore resolved component by component, using an
// entry of exactly the given name where there is one and otherwise an entry
// that differs only in case.
//
// Our own copies spell every name identically, so the exact lstat that comes
// first finds their files; the other-case fallback needs the directory's
// names. Those are remembered per host directory from its last listing,
// together with the directory's identity and change stamps, so that neither a
// name found in another case nor a name that is missing in every case (the
// reservation and the message that delivery is about to create) costs a
// listing of a mailbox of a thousand messages each time.
//
// Operations go through POSIX calls rather than QFile where the errno matters:
// the kind of error and the system's own message both come from it.
#include "platform/FileSystem.h"

#include "platform/SystemError.h"
#include "platform/Wildcard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace parcelo::platform {

namespace {

// Bound on the names remembered from listings, over all directories; past it
// they are forgotten and directories are listed afresh.
constexpr qsizetype kRememberedNamesLimit = 200000;

// How long after a directory's last change a listing of it must be read
// before it may answer for a missing name; see DirListing.
constexpr qint64 kSettledNanoseconds = 2'000'000'000;

qint64 nanoseconds(const struct timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

bool sameStamp(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

QByteArray encoded(const QString &hostPath)
{
    return QFile::encodeName(hostPath);
}

bool entryExists(const QString &hostPath)
{
    struct stat st;
    return ::lstat(encoded(hostPath).constData(), &st) == 0;
}

bool isHostDirectory(const QString &hostPath)
{
    struct stat st;
    return ::stat(encoded(hostPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

QString joinHost(const QString &dir, const QString &name)
{
    return dir.endsWith(u'/') ? dir + name : dir + u'/' + name;
}

QString parentOf(const QString &hostPath)
{
    const qsizetype slash = hostPath.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : hostPath.left(slash);
}

QString lastComponent(const QString &hostPath)
{
    return hostPath.mid(hostPath.lastIndexOf(u'/') + 1);
}

QString cleanHostDir(const QString &path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

// Throws the error for a failed call on hostPath. A missing entry whose
// directory is missing as well is the path-not-found error, as the programs
// that share the post office tell the two apart.
[[noreturn]] void fail(int err, const QString &hostPath)
{
    if (err == ENOENT && !isHostDirectory(parentOf(hostPath)))
        throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
    throw SystemError::fromErrno(err);
}

[[noreturn]] void failDriveNotFound()
{
    // No drive of that letter: the host's own word for a missing device.
    throw SystemError(ErrorKind::DriveNotFound, SystemError::fromErrno(ENODEV).text());
}

bool lessByName(const QString &a, const QString &b)
{
    const int c = QString::compare(a, b, Qt::CaseInsensitive);
    return c != 0 ? c < 0 : a < b;
}

// rest: the part of path below root, '/'-separated, empty for the root itself.
bool underRoot(const QString &path, const QString &root, QString *rest)
{
    if (root == u"/") {
        *rest = path.mid(1);
        return path.startsWith(u'/');
    }
    if (path == root) {
        rest->clear();
        return true;
    }
    if (path.startsWith(root) && path.at(root.size()) == u'/') {
        *rest = path.mid(root.size() + 1);
        return true;
    }
    return false;
}

void syncDirectory(const QString &hostDir)
{
    // Makes a new name survive a crash. Shares that cannot sync a directory
    // refuse it; the file's own content is synced already, so that is fine.
    const int fd = ::open(encoded(hostDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The case-folded form of a name. ASCII, nearly every name in the post office,
// folds A-Z only, which is done here without Qt's tables.
QString foldedName(const QString &name)
{
    QString folded = name;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        if (c >= 0x80)
            return name.toCaseFolded();
        if (c >= u'A' && c <= u'Z')
            folded[i] = QChar(c + (u'a' - u'A'));
    }
    return folded;
}

// foldedName(entry) == folded, without building the folded entry for ASCII.
bool foldsTo(const QString &entry, const QString &folded)
{
    for (qsizetype i = 0; i < entry.size(); ++i) {
        char16_t c = entry.at(i).unicode();
        if (c >= 0x80)
            return entry.toCaseFolded() == folded;
        // An ASCII character folds to one character: the folded entry starts
        // with what has been compared so far.
        if (i >= folded.size())
            return false;
        if (c >= u'A' && c <= u'Z')
            c += u'a' - u'A';
        if (c != folded.at(i).unicode())
            return false;
    }
    return entry.size() == folded.size();
}

// Sorts names by name without regard to case, names that differ only in case
// by code point. Comparing without regard to case folds both names at every
// step; for ASCII names, nearly all of them, each is folded once instead, and
// the folded names compare as the names do without regard to case.
void sortByName(QStringList &names)
{
    const bool ascii = std::all_of(names.cbegin(), names.cend(), [](const QString &name) {
        return std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; });
    });
    if (!ascii) {
        std::sort(names.begin(), names.end(), lessByName);
        return;
    }
    std::vector<std::pair<QString, QString>> keyed;
    keyed.reserve(static_cast<size_t>(names.size()));
    for (const QString &name : std::as_const(names))
        keyed.emplace_back(foldedName(name), name);
    std::sort(keyed.begin(), keyed.end());
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = std::move(keyed[static_cast<size_t>(i)].second);
}

// A directory's identity and stamps, and when they were read. The clock is
// read first, so that "read so long after the change" errs on the safe side.
struct DirStamps
{
    struct timespec readAt = {};
    struct stat st = {};
    bool isDirectory = false;
};

DirStamps stampsOf(const QString &hostDir)
{
    DirStamps stamps;
    ::clock_gettime(CLOCK_REALTIME, &stamps.readAt);
    stamps.isDirectory = ::stat(encoded(hostDir).constData(), &stamps.st) == 0 && S_ISDIR(stamps.st.st_mode);
    return stamps;
}

// Whether a listing read now could answer for a missing name; see DirListing.
bool isSettled(const DirStamps &stamps)
{
    // A stamp ahead of our clock (a share whose clock runs ahead) is never old enough.
    return nanoseconds(stamps.readAt) - nanoseconds(stamps.st.st_mtim) >= kSettledNanoseconds;
}

bool isDotOrDotDot(const char *name)
{
    return name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

// Decodes a name as a directory stores it and tells whether it is one
// component of that directory (FileSystem::isDirectoryComponent; "." and
// ".." are the caller's). ASCII, nearly every name in the post office, reads
// the same in every locale, much faster as Latin-1 than through the codec,
// and always encodes back to itself; only other names are encoded again to
// see that they do.
bool decodeEntryName(const char *stored, QString *name)
{
    const char *end = stored;
    bool ascii = true;
    bool fit = true;
    for (; *end; ++end) {
        const unsigned char c = static_cast<unsigned char>(*end);
        if (c >= 0x80)
            ascii = false;
        else if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '/')
            fit = false;
    }
    const qsizetype size = end - stored;
    if (ascii) {
        *name = QString::fromLatin1(stored, size);
        return fit;
    }
    const QByteArray bytes = QByteArray::fromRawData(stored, size);
    *name = QFile::decodeName(bytes);
    if (!fit)
        return false;
    for (const QChar c : std::as_const(*name)) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return false;
    }
    // Bytes that are no UTF-8 decode to replacement characters, a name that
    // another file may hold: acting on it would act on that one, or fail.
    return QFile::encodeName(*name) == bytes;
}

// The length of the UTF-8 sequence that starts at p (before end), or 0 where
// none does: a byte that starts none, a sequence cut short, an overlong
// form, a surrogate or a code point past U+10FFFF.
int utf8SequenceAt(const unsigned char *p, const unsigned char *end)
{
    const auto continues = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return continues(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const bool second = c == 0xE0 ? continues(1, 0xA0) : c == 0xED ? continues(1, 0x80, 0x9F) : continues(1);
        return second && continues(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0 ? continues(1, 0x90) : c == 0xF4 ? continues(1, 0x80, 0x8F) : continues(1);
        return second && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

// A stored name as the passed-over list shows it: what decodes, decoded, and
// each byte that does not as \xNN, so that the name can be found again
// (decoded, such a byte is a replacement character, the same for every
// byte).
QString shownEntryName(const char *stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(stored);
    const unsigned char *end = p + std::strlen(stored);
    QString shown;
    while (p < end) {
        const int n = utf8SequenceAt(p, end);
        if (n == 0) {
            shown += QStringLiteral("\\x") + QString::number(*p, 16).rightJustified(2, u'0').toUpper();
            ++p;
            continue;
        }
        shown += QString::fromUtf8(reinterpret_cast<const char *>(p), n);
        p += n;
    }
    return shown;
}

// Whether a listed entry is of the kind a typed listing wants. d_type where
// the file system gives it; otherwise the entry itself, never what a link
// under its name points at (but for Directories, which take a link that leads
// to one).
bool isOfKind(int dirFd, const dirent *e, FileSystem::EntryKind kind)
{
    unsigned char type = e->d_type;
    struct stat st;
    if (type == DT_UNKNOWN && ::fstatat(dirFd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
        type = S_ISREG(st.st_mode) ? DT_REG : S_ISDIR(st.st_mode) ? DT_DIR : S_ISLNK(st.st_mode) ? DT_LNK : DT_UNKNOWN;
    if (kind == FileSystem::EntryKind::Files)
        return type == DT_REG;
    return type == DT_DIR || (type == DT_LNK && ::fstatat(dirFd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode));
}

// The names of one host directory as one listing found them.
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
// list() reads whole directories anyway and hands its names over as they are
// where they could answer for a missing name and nothing of the same state is
// remembered yet (the polling of an idle mailbox keeps one listing). Most
// listings are asked one question at most (is the name delivery is about to
// create free?), which a scan answers more cheaply than building a table; the
// table is built at the second question.
struct DirListing
{
    dev_t device = 0;
    ino_t inode = 0;
    struct timespec modified = {}; // st_mtim just before the listing
    struct timespec changed = {};  // st_ctim just before the listing
    bool settled = false;          // read kSettledNanoseconds or more after `modified`
    bool asked = false;            // a question was answered by scanning `unfolded`
    qsizetype counted = 0;         // names it holds against kRememberedNamesLimit
    QStringList unfolded;          // names as read, until the table is built
    QHash<QString, QString> names; // the table: folded name -> stored name

    DirListing(const DirStamps &stamps, QStringList read)
        : device(stamps.st.st_dev), inode(stamps.st.st_ino), modified(stamps.st.st_mtim), changed(stamps.st.st_ctim),
          settled(isSettled(stamps)), counted(read.size()), unfolded(std::move(read))
    {
    }

    bool describes(const struct stat &st) const
    {
        return st.st_dev == device && st.st_ino == inode && sameStamp(st.st_mtim, modified) &&
               sameStamp(st.st_ctim, changed);
    }
    bool hasTable() const { return unfolded.isEmpty(); }

    // The stored name that folds to `folded`, or a null string. Where several
    // stored names differ only in case, the lowest by code point wins, so that
    // the answer does not depend on listing order.
    QString find(const QString &folded)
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
};

struct DosPath
{
    QChar drive;
    QStringList parts;
};

} // namespace

// The directory that holds an entry, opened, and the entry's name in it:
// the entry is then created, removed or renamed relative to the descriptor,
// so that what its path names cannot change between the look and the act.
// The descriptor is an O_PATH one: it names the directory without opening
// it, which on a FUSE mount of a share would fetch its whole listing.
struct ParentDir
{
    int fd = -1;
    bool owned = false; // closed when this goes
    QByteArray leaf;
    QString host; // the entry's host path, for errors

    ParentDir() = default;
    ParentDir(const ParentDir &) = delete;
    ParentDir &operator=(const ParentDir &) = delete;
    ParentDir(ParentDir &&o) noexcept : fd(o.fd), owned(o.owned), leaf(std::move(o.leaf)), host(std::move(o.host))
    {
        o.owned = false;
    }
    ~ParentDir()
    {
        if (owned)
            ::close(fd);
    }
};

struct FileSystem::Private
{
    DriveTable roots;                 // letter -> cleaned host directory
    QMap<QChar, QString> realRoots;   // the same with symbolic links resolved
    QMap<QChar, QStringList> current; // letter -> components of its current directory
    QChar currentDrive;
    mutable QHash<QString, DirListing> listings; // host directory -> its last listing
    mutable qsizetype rememberedNames = 0;       // over all listings
    std::optional<FileSystem::Fault> fault;      // set by tests only
    // The post office: below it no symbolic link is followed by an operation
    // that writes (confineTo). Empty: none set.
    QString confinedRoot;
    mutable bool hasOpenat2 = true; // until the system says it has none

    DosPath parse(const QString &dosPath) const;
    QString root(QChar letter) const;
    QString resolve(const QString &root, const QStringList &parts) const;
    QString findIgnoringCase(const QString &hostDir, const QString &name) const;
    DirListing &remember(const QString &hostDir, const DirStamps &stamps, QStringList names) const;
    bool wouldRemember(const QString &hostDir, const DirStamps &stamps) const;
    QString hostPath(const DosPath &p) const { return resolve(root(p.drive), p.parts); }
    int openForReading(const QString &dosPath) const;
    int openFile(const QString &host, bool missingAllowed) const;
    QString driveForNative(const QString &path, QString *rest) const;
    ParentDir openParent(const QString &hostPath) const;
    bool belowConfinedRoot(const QString &hostDir) const;
    int openDirectoryFd(const QString &hostDir, int *err) const;
    DIR *openListing(const QString &hostDir) const;
    bool readComponentNames(const QString &hostDir, QStringList *names) const;
    QStringList listing(const QString &dosPattern, const FileSystem::EntryKind *kind, QStringList *passedOver) const;
};

DosPath FileSystem::Private::parse(const QString &dosPath) const
{
    QString s = dosPath;
    s.replace(u'/', u'\\');
    DosPath p{currentDrive, current.value(currentDrive)};
    if (s.size() >= 2 && s.at(1) == u':' && s.at(0).isLetter() && s.at(0).unicode() < 128) {
        p.drive = s.at(0).toUpper();
        p.parts = current.value(p.drive);
        s = s.mid(2);
    }
    if (s.startsWith(u'\\'))
        p.parts.clear();
    for (const QString &part : s.split(u'\\', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        if (part == u"..") {
            if (!p.parts.isEmpty())
                p.parts.removeLast();
            continue;
        }
        p.parts.append(part);
    }
    return p;
}

QString FileSystem::Private::root(QChar letter) const
{
    const auto it = roots.constFind(letter);
    if (it == roots.constEnd())
        failDriveNotFound();
    return it.value();
}

// Inside the post office every directory on the way is opened without
// following a link (O_NOFOLLOW, one component at a time from the post
// office's descriptor): a link planted there in place of a user's directory,
// the outgoing directory or a reservation is an error (ELOOP, "Too many
// levels of symbolic links"), never a way out. Elsewhere (another drive, a
// user's own directories) the parent is opened as the path names it.
namespace {

// Syncs the directory an O_PATH descriptor names (reopened for reading
// through the descriptor, so no link is followed on the way). Best effort.
void syncDirectoryAt(int dirFd)
{
    const int fd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool FileSystem::Private::belowConfinedRoot(const QString &hostDir) const
{
    if (confinedRoot.isEmpty())
        return false;
    return confinedRoot.endsWith(u'/') ? hostDir.size() > confinedRoot.size() && hostDir.startsWith(confinedRoot)
                                       : hostDir.startsWith(confinedRoot + u'/');
}

// An O_PATH descriptor of a host directory; -1 with *err set where it cannot
// be opened. Below the post office every component from the post office on
// is opened without following a link; the post office itself, and any
// directory outside it, as its path names it.
int FileSystem::Private::openDirectoryFd(const QString &hostDir, int *err) const
{
    if (!belowConfinedRoot(hostDir)) {
        const int fd = ::open(encoded(hostDir).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            *err = errno;
        return fd;
    }
    // Opened afresh each time, as a path would be looked up: a post office
    // put back in its place, or a share mounted again, is found.
    int fd = ::open(encoded(confinedRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        *err = errno;
        return -1;
    }
    for (const QString &part : hostDir.mid(confinedRoot.size()).split(u'/', Qt::SkipEmptyParts)) {
        const QByteArray name = encoded(part);
        const int next = ::openat(fd, name.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int e = errno;
        // O_DIRECTORY answers a link with ENOTDIR: say what it is.
        struct stat st;
        if (next < 0 && e == ENOTDIR && ::fstatat(fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(st.st_mode))
            e = ELOOP;
        ::close(fd);
        if (next < 0) {
            *err = e;
            return -1;
        }
        fd = next;
    }
    return fd;
}

ParentDir FileSystem::Private::openParent(const QString &hostPath) const
{
    ParentDir p;
    p.host = hostPath;
    p.leaf = encoded(lastComponent(hostPath));
    int err = 0;
    p.fd = openDirectoryFd(parentOf(hostPath), &err);
    if (p.fd < 0) {
        if (err == ENOENT)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
        throw SystemError::fromErrno(err);
    }
    p.owned = true;
    return p;
}

// A directory opened for reading its entries, as openDirectoryFd finds it;
// nullptr with errno set where it cannot be.
DIR *FileSystem::Private::openListing(const QString &hostDir) const
{
    if (!belowConfinedRoot(hostDir))
        return ::opendir(encoded(hostDir).constData());
    int err = 0;
    const int pathFd = openDirectoryFd(hostDir, &err);
    if (pathFd < 0) {
        errno = err;
        return nullptr;
    }
    const int fd = ::openat(pathFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    err = errno;
    ::close(pathFd);
    DIR *dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (fd >= 0 && !dir) {
        err = errno;
        ::close(fd);
    }
    errno = err;
    return dir;
}

// The names of a host directory that are components of it; false, with
// errno set, when the directory cannot be read.
bool FileSystem::Private::readComponentNames(const QString &hostDir, QStringList *names) const
{
    DIR *dir = openListing(hostDir);
    if (!dir)
        return false;
    while (const dirent *e = ::readdir(dir)) {
        QString name;
        if (!isDotOrDotDot(e->d_name) && decodeEntryName(e->d_name, &name))
            names->append(std::move(name));
    }
    ::closedir(dir);
    return true;
}

QString FileSystem::Private::resolve(const QString &root, const QStringList &parts) const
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

QString FileSystem::Private::findIgnoringCase(const QString &hostDir, const QString &name) const
{
    const QString folded = foldedName(name);
    const DirStamps now = stampsOf(hostDir);
    if (!now.isDirectory)
        return QString();

    const auto known = listings.find(hostDir);
    if (known != listings.end()) {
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

bool FileSystem::Private::wouldRemember(const QString &hostDir, const DirStamps &stamps) const
{
    if (!stamps.isDirectory || !isSettled(stamps))
        return false;
    const auto known = listings.constFind(hostDir);
    return known == listings.constEnd() || !known->settled || !known->describes(stamps.st);
}

DirListing &FileSystem::Private::remember(const QString &hostDir, const DirStamps &stamps, QStringList names) const
{
    const auto old = listings.constFind(hostDir);
    if (old != listings.constEnd()) {
        rememberedNames -= old->counted;
        listings.erase(old);
    }
    if (rememberedNames + names.size() > kRememberedNamesLimit) {
        listings.clear();
        rememberedNames = 0;
    }
    rememberedNames += names.size();
    return *listings.insert(hostDir, DirListing(stamps, std::move(names)));
}

QString FileSystem::Private::driveForNative(const QString &path, QString *rest) const
{
    QChar best;
    qsizetype bestLength = -1;
    for (auto it = roots.cbegin(); it != roots.cend(); ++it) {
        for (const QString &r : {it.value(), realRoots.value(it.key())}) {
            QString below;
            if (r.size() > bestLength && underRoot(path, r, &below)) {
                best = it.key();
                bestLength = r.size();
                *rest = below;
            }
        }
    }
    return bestLength < 0 ? QString() : QString(best);
}

FileSystem::FileSystem(DriveTable drives, const QString &startHostDir) : d(std::make_unique<Private>())
{
    for (auto it = drives.cbegin(); it != drives.cend(); ++it) {
        if (it.value().isEmpty() || !it.key().isLetter())
            continue;
        const QChar letter = it.key().toUpper();
        const QString root = cleanHostDir(it.value());
        d->roots.insert(letter, root);
        const QString real = QFileInfo(root).canonicalFilePath();
        d->realRoots.insert(letter, real.isEmpty() ? root : real);
        d->current.insert(letter, {});
    }
    QString rest;
    const QString start = d->driveForNative(cleanHostDir(startHostDir), &rest);
    if (!start.isEmpty()) {
        d->currentDrive = start.at(0);
        d->current[d->currentDrive] = rest.split(u'/', Qt::SkipEmptyParts);
    } else {
        d->currentDrive = d->roots.contains(u'C') || d->roots.isEmpty() ? QChar(u'C') : d->roots.firstKey();
    }
}

FileSystem::~FileSystem() = default;

DriveTable FileSystem::drivesFromSetting(const QString &setting)
{
    // A setting that names nothing must not leave the program on a drive the
    // user did not mean (the last of two P= entries, C: still /): every
    // entry either maps a drive or stops the program with its own words.
    // The message is one line: a control character of the entry shows as "?".
    const auto shown = [](QString text) {
        for (QChar &c : text) {
            if (c.unicode() < 32 || c.unicode() == 127)
                c = u'?';
        }
        return text;
    };
    const auto refuse = [&](const QString &entry, const QString &why) {
        throw SystemError(ErrorKind::Other, QStringLiteral("PARCELO_DRIVES: \"") + shown(entry.trimmed()) +
                                                QStringLiteral("\": ") + shown(why));
    };
    DriveTable table{{QChar(u'C'), QStringLiteral("/")}};
    QSet<QChar> given;
    for (const QString &entry : setting.split(u';')) {
        // An empty entry (";;", a trailing ";") names nothing and asks for nothing.
        if (entry.trimmed().isEmpty())
            continue;
        const qsizetype eq = entry.indexOf(u'=');
        if (eq < 0)
            refuse(entry, QStringLiteral("not of the form letter=directory"));
        QString key = entry.left(eq).trimmed();
        if (key.endsWith(u':'))
            key.chop(1);
        if (key.size() != 1 || key.at(0).unicode() >= 128 || !key.at(0).isLetter())
            refuse(entry, QStringLiteral("\"") + entry.left(eq).trimmed() + QStringLiteral("\" is no drive letter"));
        const QChar letter = key.at(0).toUpper();
        const QString dir = entry.mid(eq + 1).trimmed();
        if (dir.isEmpty())
            refuse(entry, QStringLiteral("no directory"));
        // Relative to what? Each workstation starts in a directory of its own.
        if (!dir.startsWith(u'/'))
            refuse(entry, QStringLiteral("\"") + dir + QStringLiteral("\" is no absolute directory"));
        if (given.contains(letter))
            refuse(entry, QStringLiteral("drive ") + letter + QStringLiteral(": given twice"));
        given.insert(letter);
        table.insert(letter, cleanHostDir(dir));
    }
    return table;
}

QList<QChar> FileSystem::driveLetters() const
{
    return d->roots.keys();
}

QString FileSystem::driveRoot(QChar letter) const
{
    return d->roots.value(letter.toUpper());
}

QChar FileSystem::currentDrive() const
{
    return d->currentDrive;
}

void FileSystem::changeDrive(QChar letter)
{
    const QChar upper = letter.toUpper();
    if (!d->roots.contains(upper))
        failDriveNotFound();
    d->currentDrive = upper;
}

QString FileSystem::currentDirectory() const
{
    return currentDirectory(d->currentDrive);
}

QString FileSystem::currentDirectory(QChar letter) const
{
    const QChar upper = letter.toUpper();
    return QString(upper) + QStringLiteral(":\\") + d->current.value(upper).join(u'\\');
}

void FileSystem::changeDirectory(const QString &dosPath)
{
    const DosPath p = d->parse(dosPath);
    const QString host = d->hostPath(p);
    struct stat st;
    if (::stat(encoded(host).constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
        fail(err, host);
    }
    if (!S_ISDIR(st.st_mode))
        throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOTDIR).text());
    d->current[p.drive] = p.parts;
}

QString FileSystem::absolute(const QString &dosPath) const
{
    const DosPath p = d->parse(dosPath);
    return QString(p.drive) + QStringLiteral(":\\") + p.parts.join(u'\\');
}

QString FileSystem::hostPath(const QString &dosPath) const
{
    return d->hostPath(d->parse(dosPath));
}

QString FileSystem::fromNative(const QString &nativePath) const
{
    if (!QDir::isAbsolutePath(nativePath))
        return QString();
    QString rest;
    const QString letter = d->driveForNative(QDir::cleanPath(nativePath), &rest);
    if (letter.isEmpty())
        return QString();
    rest.replace(u'/', u'\\');
    return letter + QStringLiteral(":\\") + rest;
}

QString FileSystem::acceptUserPath(const QString &path) const
{
    if (!path.startsWith(u'/'))
        return path;
    const QString dos = fromNative(path);
    return dos.isEmpty() ? path : dos;
}

bool FileSystem::exists(const QString &dosPath) const
{
    try {
        // The entry itself: a link that leads nowhere still takes the name,
        // and reading it is an error rather than a file that is not there.
        return entryExists(hostPath(dosPath));
    } catch (const SystemError &) {
        return false;
    }
}

bool FileSystem::isDirectory(const QString &dosPath) const
{
    try {
        return isHostDirectory(hostPath(dosPath));
    } catch (const SystemError &) {
        return false;
    }
}

QDateTime FileSystem::lastModified(const QString &dosPath) const
{
    const QString host = hostPath(dosPath);
    struct stat st;
    if (::stat(encoded(host).constData(), &st) != 0)
        fail(errno, host);
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

bool FileSystem::isDirectoryEntry(const QString &dosPath) const
{
    struct stat st;
    try {
        return ::lstat(encoded(hostPath(dosPath)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (const SystemError &) {
        return false;
    }
}

bool FileSystem::isSymbolicLink(const QString &dosPath) const
{
    struct stat st;
    try {
        return ::lstat(encoded(hostPath(dosPath)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    } catch (const SystemError &) {
        return false;
    }
}

QDateTime FileSystem::entryLastModified(const QString &dosPath) const
{
    const QString host = hostPath(dosPath);
    struct stat st;
    if (::lstat(encoded(host).constData(), &st) != 0)
        fail(errno, host);
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

namespace {
// A DOS pattern split into its directory (with its backslash, or a bare
// drive "F:", or empty) and its last component ("*.*" when empty).
std::pair<QString, QString> splitPattern(const QString &dosPattern)
{
    QString s = dosPattern;
    s.replace(u'/', u'\\');
    QString dirPart, pattern;
    const qsizetype slash = s.lastIndexOf(u'\\');
    if (slash >= 0) {
        dirPart = s.left(slash + 1);
        pattern = s.mid(slash + 1);
    } else if (s.size() >= 2 && s.at(1) == u':') {
        dirPart = s.left(2);
        pattern = s.mid(2);
    } else {
        pattern = s;
    }
    if (pattern.isEmpty())
        pattern = QStringLiteral("*.*"); // a bare directory lists all of it
    return {dirPart, pattern};
}
} // namespace

// Both listings: one read of the directory, which also hands its names over
// for lookups where they could answer for a missing name and nothing of the
// same state is remembered yet (the polling of an idle mailbox keeps one
// listing). kind: null for every kind of entry.
QStringList FileSystem::Private::listing(const QString &dosPattern, const FileSystem::EntryKind *kind,
                                         QStringList *passedOver) const
{
    const std::pair<QString, QString> split = splitPattern(dosPattern);
    const QString &pattern = split.second;
    const QString hostDir = hostPath(parse(split.first));
    const DirStamps stamps = stampsOf(hostDir);
    const bool handOver = wouldRemember(hostDir, stamps);
    DIR *dir = openListing(hostDir);
    if (!dir) {
        const int err = errno;
        if (err == ENOENT || err == ENOTDIR)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(err).text());
        fail(err, hostDir);
    }
    const int fd = ::dirfd(dir);
    QStringList names, all, unfit;
    while (const dirent *e = ::readdir(dir)) {
        if (isDotOrDotDot(e->d_name))
            continue;
        QString entry;
        if (!decodeEntryName(e->d_name, &entry)) {
            if (passedOver && matchesDosPattern(entry, pattern))
                unfit.append(shownEntryName(e->d_name));
            continue;
        }
        // A name no DOS path component holds ("A*B") is one no user could
        // name either.
        if (matchesDosPattern(entry, pattern) && (!kind || (holdsOnlyNameCharacters(entry) && isOfKind(fd, e, *kind))))
            names.append(entry);
        if (handOver)
            all.append(std::move(entry));
    }
    ::closedir(dir);
    sortByName(names);
    if (passedOver) {
        sortByName(unfit);
        *passedOver = std::move(unfit);
    }
    if (handOver)
        remember(hostDir, stamps, std::move(all));
    return names;
}

QStringList FileSystem::list(const QString &dosPattern, EntryKind kind, QStringList *passedOver) const
{
    return d->listing(dosPattern, &kind, passedOver);
}

QStringList FileSystem::list(const QString &dosPattern, QStringList *passedOver) const
{
    return d->listing(dosPattern, nullptr, passedOver);
}

bool FileSystem::isDirectoryComponent(const QByteArray &storedName)
{
    if (storedName.isEmpty() || storedName.contains('\0') || isDotOrDotDot(storedName.constData()))
        return false;
    QString name;
    return decodeEntryName(storedName.constData(), &name);
}

namespace {

// Anything in the post office that is not a plain file: a FIFO, a device, a
// socket or a symbolic link that someone with write access to the share put
// under a name the program reads.
[[noreturn]] void failNotRegular()
{
    throw SystemError(ErrorKind::Other, QStringLiteral("Not a regular file"));
}

// Opens a file for reading. Only a regular file is read: the open does not
// wait (a FIFO would block it until a writer comes, which on a shared drive
// may be never) and does not follow a symbolic link at the last component; a
// directory is refused although the host would open it. The name is opened
// relative to a directory held open (AT_FDCWD for a path). With
// missingAllowed, a name that leads to nothing (ENOENT, ENOTDIR) gives -1
// instead of the error, so that the caller can look for it in another case.
// The host path for an error is `host`, or `name` joined to `dirHost`, formed
// only when it is needed.
int keepIfRegular(int fd);

int openRegularFileAt(int dirFd, const QByteArray &name, const QString &host, bool missingAllowed,
                      const QString &dirHost = QString())
{
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (missingAllowed && (err == ENOENT || err == ENOTDIR))
            return -1;
        if (err == ELOOP)
            failNotRegular(); // the name is a symbolic link
        fail(err, dirHost.isEmpty() ? host : joinHost(dirHost, QFile::decodeName(name)));
    }
    return keepIfRegular(fd);
}

int openRegularFile(const QString &host, bool missingAllowed = false)
{
    return openRegularFileAt(AT_FDCWD, encoded(host), host, missingAllowed);
}

// Opens a path below a directory held open without following a link
// anywhere on it (openat2, RESOLVE_NO_SYMLINKS), flags as openRegularFileAt
// opens with; -1 with errno set where it fails, ENOSYS where the system has
// no openat2.
int openBeneathWithoutLinks(int dirFd, const QByteArray &relative)
{
    struct open_how how = {};
    how.flags = O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_BENEATH;
    return static_cast<int>(::syscall(SYS_openat2, dirFd, relative.constData(), &how, sizeof how));
}

// The checks of openRegularFileAt on a file it opened: a regular file, read
// from here on as with a plain open; closed and thrown otherwise.
int keepIfRegular(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw SystemError::fromErrno(err);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        if (S_ISDIR(st.st_mode))
            throw SystemError::fromErrno(EISDIR);
        failNotRegular();
    }
    // Reads from here on behave as with a plain open. The open set no status
    // flag but O_NONBLOCK, so none is set from here on.
    if (::fcntl(fd, F_SETFL, 0) == -1) {
        const int err = errno;
        ::close(fd);
        throw SystemError::fromErrno(err);
    }
    return fd;
}

// What openRead hands out: reads at the device's position (pread), so that a
// seek is no call of its own, and the length from the open file. A QFile
// over the descriptor would ask the file system for both once more at open.
class ReadDevice : public QIODevice
{
public:
    explicit ReadDevice(int fd) : m_fd(fd) { QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    ~ReadDevice() override { ReadDevice::close(); }

    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat st;
        return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? qint64(st.st_size) : 0;
    }
    void close() override
    {
        QIODevice::close();
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        for (;;) {
            const ssize_t n = ::pread(m_fd, data, static_cast<size_t>(maxSize), pos());
            if (n >= 0)
                return n;
            if (errno != EINTR) {
                setErrorString(SystemError::fromErrno(errno).text());
                return -1;
            }
        }
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    int m_fd;
};

} // namespace

// The name as spelled first, as our own copies spell every name: one open
// and no lookup for nearly every read. Only a name that leads to nothing is
// looked up without regard to case, component by component (resolve), and
// opened as found; where nothing is found that is the spelled path again,
// whose error is then the error.
int FileSystem::Private::openForReading(const QString &dosPath) const
{
    const DosPath p = parse(dosPath);
    QString exact = root(p.drive);
    for (const QString &part : p.parts)
        exact = joinHost(exact, part);
    const int fd = openFile(exact, true);
    return fd >= 0 ? fd : openFile(hostPath(p), false);
}

// A file of the post office in a directory below it is opened relative to
// that directory, reached without following a link (openDirectoryFd): a
// link in place of a user's directory would read another user's files. A
// file elsewhere, and one in the post office's own directory, is opened by
// its path (the post office may itself be reached through links).
int FileSystem::Private::openFile(const QString &host, bool missingAllowed) const
{
    const QString parent = parentOf(host);
    if (!belowConfinedRoot(parent))
        return openRegularFile(host, missingAllowed);
    // One call from the post office down where the system has openat2 (a
    // mailbox's fill opens every message); where it fails in any way the
    // walk below opens it again, and tells a link on the way (ELOOP) from a
    // link under the file's name ("Not a regular file").
    if (hasOpenat2) {
        const int rootFd = ::open(encoded(confinedRoot).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (rootFd >= 0) {
            const QString below = host.mid(confinedRoot.size() + (confinedRoot.endsWith(u'/') ? 0 : 1));
            const int fd = openBeneathWithoutLinks(rootFd, encoded(below));
            const int err = errno;
            ::close(rootFd);
            if (fd >= 0)
                return keepIfRegular(fd);
            if (err == ENOSYS || err == EPERM)
                hasOpenat2 = false; // none here, or refused by a sandbox
            else if (missingAllowed && (err == ENOENT || err == ENOTDIR))
                return -1;
        }
    }
    int err = 0;
    const int dirFd = openDirectoryFd(parent, &err);
    if (dirFd < 0) {
        if (missingAllowed && (err == ENOENT || err == ENOTDIR))
            return -1;
        if (err == ENOENT)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
        throw SystemError::fromErrno(err);
    }
    int fd = -1;
    try {
        fd = openRegularFileAt(dirFd, encoded(lastComponent(host)), host, missingAllowed);
    } catch (...) {
        ::close(dirFd);
        throw;
    }
    ::close(dirFd);
    return fd;
}

std::unique_ptr<QIODevice> FileSystem::openRead(const QString &dosPath) const
{
    return std::make_unique<ReadDevice>(d->openForReading(dosPath));
}

DirectoryReader FileSystem::openDirectory(const QString &dosDirectory) const
{
    const QString host = hostPath(dosDirectory);
    // O_PATH: the directory is only named through, never listed.
    int err = 0;
    const int fd = d->openDirectoryFd(host, &err);
    if (fd < 0) {
        if (err == ENOENT || err == ENOTDIR)
            throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
        fail(err, host);
    }
    return DirectoryReader(*this, dosDirectory, host, fd);
}

DirectoryReader::DirectoryReader(DirectoryReader &&other) noexcept
    : m_fs(other.m_fs), m_dosDirectory(std::move(other.m_dosDirectory)), m_host(std::move(other.m_host)),
      m_fd(other.m_fd)
{
    other.m_fd = -1;
}

DirectoryReader::~DirectoryReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::unique_ptr<QIODevice> DirectoryReader::openRead(const QString &name) const
{
    // Only a plain name is opened relative to the directory; anything else,
    // and a name stored in another letter case, goes the way of a path.
    const bool plain = !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
                       !name.contains(u'\\') && !name.contains(u':');
    if (plain) {
        const int fd = openRegularFileAt(m_fd, encoded(name), QString(), true, m_host);
        if (fd >= 0)
            return std::make_unique<ReadDevice>(fd);
    }
    QString path = m_dosDirectory;
    if (!path.endsWith(u'\\') && !path.endsWith(u':'))
        path += u'\\';
    return m_fs.openRead(path + name);
}

PositionedReader FileSystem::openPositioned(const QString &dosPath) const
{
    const int fd = d->openForReading(dosPath);
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        throw SystemError::fromErrno(err);
    }
    // The source is read once, front to back.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return PositionedReader(fd, st.st_size);
}

PositionedReader::PositionedReader(PositionedReader &&other) noexcept : m_fd(other.m_fd), m_size(other.m_size)
{
    other.m_fd = -1;
}

PositionedReader::~PositionedReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

qint64 PositionedReader::readAt(qint64 position, char *data, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, data + done, static_cast<size_t>(size - done), position + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw SystemError::fromErrno(errno);
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray FileSystem::readAll(const QString &dosPath) const
{
    const int fd = d->openForReading(dosPath);
    QByteArray bytes;
    struct stat st;
    if (::fstat(fd, &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::close(fd);
            throw SystemError::fromErrno(err);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

namespace {

// Whether a test wants this call of step to fail; sets errno if so.
bool injectedFault(std::optional<FileSystem::Fault> &fault, FileSystem::FaultStep step)
{
    if (!fault || fault->step != step || --fault->nth > 0)
        return false;
    const bool stops = fault->stops;
    errno = fault->errorNumber;
    fault.reset();
    if (stops)
        throw FileSystem::Stopped{};
    return true;
}

// The first bytes of an encoded name, at most maxBytes of them, cut before
// a character: a byte 10xxxxxx continues the character before it.
QByteArray cutBeforeCharacter(QByteArray bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = std::max<qsizetype>(maxBytes, 0);
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

// The temporary name of a file being replaced: a dot first, so that no
// listing of the post office ("EMAIL*.*", "*.USR") ever shows it, and a
// random part, as exclusive creation is not exclusive between two mounts of
// an SMB share. Where the name is too long for all that to fit in one entry,
// only its beginning goes in (FileSystem::leadingPartWithin): the temporary
// name must never make a name that the file system takes fail.
QByteArray temporaryNameFor(const QString &name)
{
    const QByteArray random =
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') + ".YTW";
    return '.' + cutBeforeCharacter(encoded(name), FileSystem::kNameMax - 2 - random.size()) + '.' + random;
}

// Writes bytes to fd, in pieces, each write checked; 0 or the errno of the
// write that failed.
int writeChecked(int fd, const char *p, qint64 left, std::optional<FileSystem::Fault> &fault)
{
    constexpr qint64 kPiece = 65536;
    while (left > 0) {
        const ssize_t n = injectedFault(fault, FileSystem::FaultStep::Write)
                              ? -1
                              : ::write(fd, p, static_cast<size_t>(std::min(left, kPiece)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        p += n;
        left -= n;
    }
    return 0;
}

int writeChecked(int fd, const QByteArray &bytes, std::optional<FileSystem::Fault> &fault)
{
    return writeChecked(fd, bytes.constData(), bytes.size(), fault);
}

} // namespace

// A replacing write goes to the file in aligned pieces of this size, and is
// handed to the disk every kWriteBehindBytes.
constexpr qint64 kGatherBytes = 1 << 20;
constexpr qint64 kWriteBehindBytes = 8 << 20;

// The temporary file of a replacing write, in the directory held open.
struct ReplaceWriter::State
{
    explicit State(ParentDir dir) : parent(std::move(dir)) {}

    ParentDir parent;
    QByteArray temporary;
    int fd = -1;
    bool pending = true; // the temporary file is there and not renamed yet
    qint64 written = 0;  // bytes written to the file so far
    qint64 started = 0;  // bytes handed to the disk so far (sync_file_range)
    QByteArray gathered; // what is not written yet, less than kGatherBytes
    std::optional<FileSystem::Fault> *fault = nullptr;

    // Closes and takes the temporary file away; the destination is untouched.
    void discard()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (pending)
            ::unlinkat(parent.fd, temporary.constData(), 0);
        pending = false;
    }
    [[noreturn]] void fail(int err)
    {
        discard();
        throw SystemError::fromErrno(err);
    }
    void checkPending() const
    {
        if (!pending)
            throw SystemError::fromErrno(EBADF);
    }
    // Writes bytes to the file, every write checked.
    void writeOut(const char *data, qint64 size)
    {
        if (const int err = writeChecked(fd, data, size, *fault); err != 0)
            fail(err);
        written += size;
        // A big file is handed to the disk while it is written, the way the
        // kernel would do it later anyway, but at once: the commit's sync
        // then finds little left to write, and the dirty pages of a file of
        // a gigabyte never pile up. A hint only; the sync is the proof.
        if (written - started >= kWriteBehindBytes) {
            ::sync_file_range(fd, started, written - started, SYNC_FILE_RANGE_WRITE);
            started = written;
        }
    }
};

ReplaceWriter::ReplaceWriter(std::unique_ptr<State> state) : d(std::move(state)) {}

ReplaceWriter::ReplaceWriter(ReplaceWriter &&other) noexcept = default;

ReplaceWriter::~ReplaceWriter()
{
    if (d)
        d->discard();
}

void ReplaceWriter::write(const char *data, qint64 size)
{
    if (!d)
        throw SystemError::fromErrno(EBADF);
    d->checkPending();
    while (size > 0) {
        if (d->gathered.isEmpty() && size >= kGatherBytes) {
            // Whole mebibytes straight from the caller's bytes.
            const qint64 whole = size - size % kGatherBytes;
            d->writeOut(data, whole);
            data += whole;
            size -= whole;
            continue;
        }
        const qint64 take = qMin(size, kGatherBytes - d->gathered.size());
        d->gathered.append(data, take);
        data += take;
        size -= take;
        if (d->gathered.size() == kGatherBytes) {
            d->writeOut(d->gathered.constData(), kGatherBytes);
            d->gathered.resize(0); // keeps its room for the next mebibyte
        }
    }
}

void ReplaceWriter::commit()
{
    if (!d)
        throw SystemError::fromErrno(EBADF);
    d->checkPending();
    d->writeOut(d->gathered.constData(), d->gathered.size());
    d->gathered = QByteArray();
    std::optional<FileSystem::Fault> &fault = *d->fault;
    if ((injectedFault(fault, FileSystem::FaultStep::Sync) || ::fsync(d->fd) != 0) && errno != EINVAL && errno != EROFS)
        d->fail(errno);
    // Network file systems report failed writes as late as close(); the
    // descriptor is gone either way.
    int closed = ::close(d->fd);
    d->fd = -1;
    if (injectedFault(fault, FileSystem::FaultStep::Close))
        closed = -1;
    if (closed != 0 && errno != EINTR)
        d->fail(errno);
    // A plain rename replaces the entry, a link included, never its target.
    // An SMB share refuses it (EEXIST) while another process holds the old
    // file open; the old file stays then.
    if (injectedFault(fault, FileSystem::FaultStep::Rename) ||
        ::renameat(d->parent.fd, d->temporary.constData(), d->parent.fd, d->parent.leaf.constData()) != 0)
        d->fail(errno);
    d->pending = false;
    syncDirectoryAt(d->parent.fd); // best effort, as for every new name
}

ReplaceWriter FileSystem::beginReplace(const QString &dosPath)
{
    // Everything below happens in this one directory, whatever is renamed
    // around it meanwhile.
    auto state = std::make_unique<ReplaceWriter::State>(d->openParent(hostPath(dosPath)));
    state->fault = &d->fault;
    const int dirFd = state->parent.fd;
    const QByteArray &name = state->parent.leaf;

    // The entry itself, not what a link under its name points at.
    struct stat old;
    const bool exists = ::fstatat(dirFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        throw SystemError::fromErrno(errno);
    if (exists && S_ISDIR(old.st_mode))
        throw SystemError::fromErrno(EISDIR);
    const bool oldFile = exists && S_ISREG(old.st_mode);
    // A write-protected file is not replaced, as it would not be overwritten.
    if (oldFile && ::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) != 0)
        throw SystemError::fromErrno(errno);

    for (int attempt = 0; state->fd < 0; ++attempt) {
        state->temporary = temporaryNameFor(QFile::decodeName(name));
        state->fd = injectedFault(d->fault, FaultStep::Create)
                        ? -1
                        : ::openat(dirFd, state->temporary.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (state->fd < 0 && (errno != EEXIST || attempt == 16))
            throw SystemError::fromErrno(errno);
    }
    // The new file keeps the old one's permissions where the share lets it.
    if (oldFile)
        ::fchmod(state->fd, old.st_mode & 07777);
    return ReplaceWriter(std::move(state));
}

void FileSystem::writeReplace(const QString &dosPath, const QByteArray &bytes)
{
    ReplaceWriter writer = beginReplace(dosPath);
    writer.write(bytes.constData(), bytes.size());
    writer.commit();
}

bool FileSystem::sameFile(const QString &dosPathA, const QString &dosPathB) const
{
    try {
        struct stat a, b;
        return ::lstat(encoded(hostPath(dosPathA)).constData(), &a) == 0 &&
               ::lstat(encoded(hostPath(dosPathB)).constData(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    } catch (const SystemError &) {
        return false; // an unmapped drive
    }
}

void FileSystem::confineTo(const QString &dosDirectory)
{
    if (dosDirectory.isEmpty()) {
        d->confinedRoot.clear();
        return;
    }
    const QString host = hostPath(dosDirectory);
    if (!isHostDirectory(host))
        throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOENT).text());
    d->confinedRoot = host;
}

QString FileSystem::leadingPartWithin(const QString &name, qsizetype maxBytes)
{
    const QByteArray bytes = encoded(name);
    return bytes.size() <= maxBytes ? name : QFile::decodeName(cutBeforeCharacter(bytes, maxBytes));
}

bool FileSystem::isReplaceTemporary(const QString &name)
{
    return name.size() > 6 && name.startsWith(u'.') && name.endsWith(QStringLiteral(".YTW"), Qt::CaseInsensitive);
}

QString FileSystem::temporaryName(const QString &name)
{
    return QFile::decodeName(temporaryNameFor(name));
}

void FileSystem::setFault(std::optional<Fault> fault)
{
    d->fault = fault;
}

bool FileSystem::faultPending() const
{
    return d->fault.has_value();
}

void FileSystem::createNew(const QString &dosPath, const QByteArray &bytes)
{
    const QString host = hostPath(dosPath);
    const ParentDir parent = d->openParent(host);
    const int fd =
        injectedFault(d->fault, FaultStep::Create)
            ? -1
            : ::openat(parent.fd, parent.leaf.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        throw SystemError::fromErrno(errno);
    // All or nothing: a file that could not be written whole is taken away
    // again, so that no reader ever finds a short record under the new name.
    int err = writeChecked(fd, bytes, d->fault);
    if (err == 0 && (injectedFault(d->fault, FaultStep::Sync) || ::fsync(fd) != 0) && errno != EINVAL && errno != EROFS)
        err = errno;
    if (err != 0) {
        ::close(fd);
        ::unlinkat(parent.fd, parent.leaf.constData(), 0);
        throw SystemError::fromErrno(err);
    }
    // Network file systems report failed writes as late as close().
    int closed = ::close(fd);
    if (injectedFault(d->fault, FaultStep::Close))
        closed = -1;
    if (closed != 0 && errno != EINTR) {
        err = errno;
        ::unlinkat(parent.fd, parent.leaf.constData(), 0);
        throw SystemError::fromErrno(err);
    }
    syncDirectoryAt(parent.fd); // best effort: makes the new name survive a crash
}

void FileSystem::makeDirectory(const QString &dosPath)
{
    const ParentDir parent = d->openParent(hostPath(dosPath));
    if (injectedFault(d->fault, FaultStep::MakeDirectory) || ::mkdirat(parent.fd, parent.leaf.constData(), 0777) != 0)
        throw SystemError::fromErrno(errno);
}

void FileSystem::removeDirectory(const QString &dosPath)
{
    const ParentDir parent = d->openParent(hostPath(dosPath));
    struct stat st;
    if (::fstatat(parent.fd, parent.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
    // rmdir() would name a file "not a directory", which reads like a path
    // that is not found; say what it is.
    if (!S_ISDIR(st.st_mode))
        throw SystemError(ErrorKind::Other, SystemError::fromErrno(ENOTDIR).text());
    if (injectedFault(d->fault, FaultStep::RemoveDirectory) ||
        ::unlinkat(parent.fd, parent.leaf.constData(), AT_REMOVEDIR) != 0)
        throw SystemError::fromErrno(errno);
}

void FileSystem::flushDirectory(const QString &dosPath)
{
    try {
        syncDirectory(hostPath(dosPath));
    } catch (const SystemError &) {
        // An unmapped drive: nothing there to make durable.
    }
}

namespace detail {

// A rename that never replaces an existing target, on every kind of share:
//  1. renameat2(RENAME_NOREPLACE): atomic; local file systems and NFS have it.
//  2. Where the file system does not know the flag (EINVAL, ENOSYS; CIFS and
//     some FUSE file systems), link() + unlink(): link() fails atomically
//     with EEXIST on a taken name.
//  3. Where hard links are refused too (EPERM, EOPNOTSUPP, ENOSYS: SMB shares
//     without Unix extensions, FAT, or a file owned by someone else under
//     protected_hardlinks), a check that the target is free right before a
//     plain rename(). Two workstations could still meet between the two
//     calls; no cheaper guarantee exists on such shares.
void renameWithoutReplacingAt(int fromDir, const QByteArray &f, int toDir, const QByteArray &t, NoReplaceRename start)
{
    if (start == NoReplaceRename::RenameAt2) {
        if (::renameat2(fromDir, f.constData(), toDir, t.constData(), RENAME_NOREPLACE) == 0)
            return;
        const int err = errno;
        if (err != EINVAL && err != ENOSYS)
            throw SystemError::fromErrno(err);
        start = NoReplaceRename::LinkUnlink;
    }
    if (start == NoReplaceRename::LinkUnlink) {
        if (::linkat(fromDir, f.constData(), toDir, t.constData(), 0) == 0) {
            if (::unlinkat(fromDir, f.constData(), 0) != 0) {
                const int err = errno;
                ::unlinkat(toDir, t.constData(), 0); // leave the file under one name only
                throw SystemError::fromErrno(err);
            }
            return;
        }
        const int err = errno;
        if (err != EPERM && err != EOPNOTSUPP && err != ENOSYS)
            throw SystemError::fromErrno(err);
    }
    struct stat st;
    if (::fstatat(toDir, t.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        throw SystemError::fromErrno(EEXIST);
    if (::renameat(fromDir, f.constData(), toDir, t.constData()) != 0)
        throw SystemError::fromErrno(errno);
}

void renameWithoutReplacing(const QString &from, const QString &to, NoReplaceRename start)
{
    try {
        renameWithoutReplacingAt(AT_FDCWD, encoded(from), AT_FDCWD, encoded(to), start);
    } catch (const SystemError &e) {
        if (e.kind() == ErrorKind::FileNotFound && !isHostDirectory(parentOf(to)))
            throw SystemError(ErrorKind::PathNotFound, e.text());
        throw;
    }
}

} // namespace detail

void FileSystem::rename(const QString &fromDosPath, const QString &toDosPath)
{
    const QString from = hostPath(fromDosPath);
    // The way to the source first, as every operation finds it; then the
    // source itself in the directory that way led to.
    const ParentDir fromDir = d->openParent(from);
    struct stat st;
    if (::fstatat(fromDir.fd, fromDir.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
    const DosPath target = d->parse(toDosPath);
    QString to = d->hostPath(target);
    if (to == from) {
        // The target names the source itself. A change of letter case only
        // is a real rename (the shares allow it); the same name is taken.
        const QString spelled = target.parts.isEmpty() ? QString() : target.parts.last();
        if (spelled.isEmpty() || spelled == lastComponent(from))
            throw SystemError::fromErrno(EEXIST);
        to = joinHost(parentOf(from), spelled);
    }
    const ParentDir toDir = d->openParent(to);
    if (injectedFault(d->fault, FaultStep::Rename))
        throw SystemError::fromErrno(errno);
    detail::renameWithoutReplacingAt(fromDir.fd, fromDir.leaf, toDir.fd, toDir.leaf);
}

void FileSystem::remove(const QString &dosPath)
{
    const ParentDir parent = d->openParent(hostPath(dosPath));
    struct stat st;
    if (::fstatat(parent.fd, parent.leaf.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        throw SystemError::fromErrno(errno);
    if (S_ISDIR(st.st_mode))
        throw SystemError::fromErrno(EISDIR);
    // A fault after the step lets the removal happen and then reports it
    // failed, as a share's client that tries a call again may.
    const bool after = d->fault && d->fault->afterTheStep;
    if ((!after && injectedFault(d->fault, FaultStep::Remove)) ||
        ::unlinkat(parent.fd, parent.leaf.constData(), 0) != 0 || (after && injectedFault(d->fault, FaultStep::Remove)))
        throw SystemError::fromErrno(errno);
}

} // namespace parcelo::platform
