// SPDX-License-Identifier: MIT
// The front door of the file layer: FileSystem turns DOS paths into host
// paths and hands each operation to the piece that does that job.
//
//   Drives, DosPath          the drive table, current directories, DOS paths
//   HostPath, CaseFolding    host paths, their errors, names without regard to case
//   NameCache                the lookup in another case and the names it remembers
//   ConfinedDirectory        the post office, below which no link is followed
//   EntryName, Listing       stored names checked, wildcard listings
//   Readers                  reading regular files
//   ReplaceWriter, TemporaryFile   the replacing write and its temporary file
//   CreateRemove, NoReplaceRename  new files, directories, removal, the rename
//   SystemCalls, FileFaults  the one seam to the system, and the test faults
//   FileDescriptor, DirectorySync  an owned descriptor, the directory sync
//   ParallelReads            independent reads kept in flight on a few threads
#include "platform/FileSystem.h"

#include "platform/ConfinedDirectory.h"
#include "platform/CreateRemove.h"
#include "platform/DirectorySync.h"
#include "platform/Drives.h"
#include "platform/EntryName.h"
#include "platform/HostPath.h"
#include "platform/Listing.h"
#include "platform/NameCache.h"
#include "platform/NoReplaceRename.h"
#include "platform/Readers.h"
#include "platform/ReplaceWriter.h"
#include "platform/SystemCalls.h"
#include "platform/SystemError.h"
#include "platform/TemporaryFile.h"

#include <QDir>
#include <cerrno>
#include <mutex>

namespace parcelo::platform {

using namespace fileio;

static_assert(FileSystem::kNameMax == fileio::kNameMax);

struct FileSystem::Private
{
    Private(const DriveTable &table, const QString &startHostDir) : drives(table, startHostDir) {}

    Drives drives;
    ConfinedDirectory confined;
    // The one state that reads change: reads run on several threads at once
    // (ParallelReads.h), so every use of the names goes through the lock.
    // Nearly every read opens its name as spelled and never takes it.
    mutable std::mutex namesLock;
    mutable NameCache names{confined};
    mutable Faults faults; // set by tests only

    QString hostPath(const DosPath &p) const
    {
        const std::lock_guard<std::mutex> hold(namesLock);
        return names.resolve(drives.root(p.drive), p.parts);
    }
    QString hostPath(const QString &dosPath) const { return hostPath(drives.parse(dosPath)); }
    FileDescriptor openForReading(const QString &dosPath) const;
    QStringList listing(const QString &dosPattern, const EntryKind *kind, QStringList *passedOver) const;
};

// The name as spelled first, as our own copies spell every name: one open
// and no lookup for nearly every read. Only a name that leads to nothing is
// looked up without regard to case, component by component (resolve), and
// opened as found; where nothing is found that is the spelled path again,
// whose error is then the error.
FileDescriptor FileSystem::Private::openForReading(const QString &dosPath) const
{
    const DosPath p = drives.parse(dosPath);
    QString exact = drives.root(p.drive);
    for (const QString &part : p.parts)
        exact = joinHost(exact, part);
    FileDescriptor fd = openFile(confined, exact, true);
    return fd.isOpen() ? std::move(fd) : openFile(confined, hostPath(p), false);
}

QStringList FileSystem::Private::listing(const QString &dosPattern, const EntryKind *kind,
                                         QStringList *passedOver) const
{
    const std::pair<QString, QString> split = splitPattern(dosPattern);
    const QString host = hostPath(split.first);
    const std::lock_guard<std::mutex> hold(namesLock);
    return listDirectory(host, split.second, kind, passedOver, confined, names);
}

FileSystem::FileSystem(DriveTable drives, const QString &startHostDir)
    : d(std::make_unique<Private>(drives, startHostDir))
{
}

FileSystem::~FileSystem() = default;

DriveTable FileSystem::drivesFromSetting(const QString &setting)
{
    return Drives::fromSetting(setting);
}

// --- drives and current directories ------------------------------------------

QList<QChar> FileSystem::driveLetters() const
{
    return d->drives.letters();
}

QString FileSystem::driveRoot(QChar letter) const
{
    return d->drives.rootOrEmpty(letter);
}

QChar FileSystem::currentDrive() const
{
    return d->drives.current();
}

void FileSystem::changeDrive(QChar letter)
{
    const QChar upper = letter.toUpper();
    if (!d->drives.isMapped(upper))
        failDriveNotFound();
    d->drives.setCurrent(upper);
}

QString FileSystem::currentDirectory() const
{
    return currentDirectory(d->drives.current());
}

QString FileSystem::currentDirectory(QChar letter) const
{
    const QChar upper = letter.toUpper();
    return QString(upper) + QStringLiteral(":\\") + d->drives.currentParts(upper).join(u'\\');
}

void FileSystem::changeDirectory(const QString &dosPath)
{
    const DosPath p = d->drives.parse(dosPath);
    const QString host = d->hostPath(p);
    struct stat st;
    if (sys::stat(encoded(host).constData(), &st) != 0) {
        const int err = errno;
        if (err == ENOENT)
            failPathNotFound();
        fail(err, host);
    }
    if (!S_ISDIR(st.st_mode))
        throw SystemError(ErrorKind::PathNotFound, SystemError::fromErrno(ENOTDIR).text());
    d->drives.setCurrentParts(p.drive, p.parts);
}

// --- paths -------------------------------------------------------------------

QString FileSystem::absolute(const QString &dosPath) const
{
    const DosPath p = d->drives.parse(dosPath);
    return QString(p.drive) + QStringLiteral(":\\") + p.parts.join(u'\\');
}

QString FileSystem::hostPath(const QString &dosPath) const
{
    return d->hostPath(dosPath);
}

QString FileSystem::fromNative(const QString &nativePath) const
{
    if (!QDir::isAbsolutePath(nativePath))
        return QString();
    QString rest;
    const QString letter = d->drives.driveForNative(QDir::cleanPath(nativePath), &rest);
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

// --- queries -----------------------------------------------------------------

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

namespace {

QDateTime modifiedAt(const struct stat &st)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

} // namespace

QDateTime FileSystem::lastModified(const QString &dosPath) const
{
    const QString host = hostPath(dosPath);
    struct stat st;
    if (sys::stat(encoded(host).constData(), &st) != 0)
        fail(errno, host);
    return modifiedAt(st);
}

bool FileSystem::isDirectoryEntry(const QString &dosPath) const
{
    struct stat st;
    try {
        return sys::lstat(encoded(hostPath(dosPath)).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    } catch (const SystemError &) {
        return false;
    }
}

bool FileSystem::isSymbolicLink(const QString &dosPath) const
{
    struct stat st;
    try {
        return sys::lstat(encoded(hostPath(dosPath)).constData(), &st) == 0 && S_ISLNK(st.st_mode);
    } catch (const SystemError &) {
        return false;
    }
}

QDateTime FileSystem::entryLastModified(const QString &dosPath) const
{
    const QString host = hostPath(dosPath);
    struct stat st;
    if (sys::lstat(encoded(host).constData(), &st) != 0)
        fail(errno, host);
    return modifiedAt(st);
}

bool FileSystem::sameFile(const QString &dosPathA, const QString &dosPathB) const
{
    try {
        struct stat a, b;
        return sys::lstat(encoded(hostPath(dosPathA)).constData(), &a) == 0 &&
               sys::lstat(encoded(hostPath(dosPathB)).constData(), &b) == 0 && a.st_dev == b.st_dev &&
               a.st_ino == b.st_ino;
    } catch (const SystemError &) {
        return false; // an unmapped drive
    }
}

// --- listings ----------------------------------------------------------------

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

// --- the post office ---------------------------------------------------------

void FileSystem::confineTo(const QString &dosDirectory)
{
    if (dosDirectory.isEmpty()) {
        d->confined.set(QString());
        return;
    }
    const QString host = hostPath(dosDirectory);
    if (!isHostDirectory(host))
        failPathNotFound();
    d->confined.set(host);
}

// --- reading -----------------------------------------------------------------

std::unique_ptr<QIODevice> FileSystem::openRead(const QString &dosPath) const
{
    return readDevice(d->openForReading(dosPath));
}

QByteArray FileSystem::readAll(const QString &dosPath) const
{
    return readWhole(d->openForReading(dosPath));
}

DirectoryReader FileSystem::openDirectory(const QString &dosDirectory) const
{
    const QString host = hostPath(dosDirectory);
    // O_PATH: the directory is only named through, never listed.
    int err = 0;
    FileDescriptor fd = d->confined.openDirectory(host, &err);
    if (!fd.isOpen()) {
        if (err == ENOENT || err == ENOTDIR)
            failPathNotFound();
        fail(err, host);
    }
    return DirectoryReader(*this, dosDirectory, host, fd.release());
}

PositionedReader FileSystem::openPositioned(const QString &dosPath) const
{
    FileDescriptor fd = d->openForReading(dosPath);
    const qint64 size = prepareForPositionedReads(fd);
    return PositionedReader(fd.release(), size);
}

// --- writing -----------------------------------------------------------------

ReplaceWriter FileSystem::beginReplace(const QString &dosPath)
{
    return ReplaceWriter(fileio::beginReplace(d->confined.openParent(hostPath(dosPath)), d->faults));
}

void FileSystem::writeReplace(const QString &dosPath, const QByteArray &bytes)
{
    ReplaceWriter writer = beginReplace(dosPath);
    writer.write(bytes.constData(), bytes.size());
    writer.commit();
}

bool FileSystem::isReplaceTemporary(const QString &name)
{
    return isTemporaryName(name);
}

QString FileSystem::temporaryName(const QString &name)
{
    return QFile::decodeName(temporaryNameFor(name));
}

QString FileSystem::leadingPartWithin(const QString &name, qsizetype maxBytes)
{
    const QByteArray bytes = encoded(name);
    return bytes.size() <= maxBytes ? name : QFile::decodeName(cutBeforeCharacter(bytes, maxBytes));
}

void FileSystem::createNew(const QString &dosPath, const QByteArray &bytes)
{
    createNewFile(d->confined.openParent(hostPath(dosPath)), bytes, d->faults);
}

void FileSystem::makeDirectory(const QString &dosPath)
{
    makeDirectoryIn(d->confined.openParent(hostPath(dosPath)), d->faults);
}

void FileSystem::removeDirectory(const QString &dosPath)
{
    removeDirectoryIn(d->confined.openParent(hostPath(dosPath)), d->faults);
}

void FileSystem::flushDirectory(const QString &dosPath)
{
    try {
        syncDirectory(hostPath(dosPath));
    } catch (const SystemError &) {
        // An unmapped drive: nothing there to make durable.
    }
}

void FileSystem::rename(const QString &fromDosPath, const QString &toDosPath)
{
    const QString from = hostPath(fromDosPath);
    // The way to the source first, as every operation finds it; then the
    // source itself in the directory that way led to.
    const ParentDir fromDir = d->confined.openParent(from);
    requireEntry(fromDir);
    const DosPath target = d->drives.parse(toDosPath);
    QString to = d->hostPath(target);
    if (to == from) {
        // The target names the source itself. A change of letter case only
        // is a real rename (the shares allow it); the same name is taken.
        const QString spelled = target.parts.isEmpty() ? QString() : target.parts.last();
        if (spelled.isEmpty() || spelled == lastComponent(from))
            throw SystemError::fromErrno(EEXIST);
        to = joinHost(parentOf(from), spelled);
    }
    const ParentDir toDir = d->confined.openParent(to);
    renameWithoutReplacingAt(fromDir.fd.get(), fromDir.leaf, toDir.fd.get(), toDir.leaf, NoReplaceRename::RenameAt2,
                             d->faults.at(FaultStep::Rename));
}

void FileSystem::remove(const QString &dosPath)
{
    removeFileIn(d->confined.openParent(hostPath(dosPath)), d->faults);
}

// --- for tests only ----------------------------------------------------------

void FileSystem::setFault(std::optional<Fault> fault)
{
    d->faults.set(fault);
}

bool FileSystem::faultPending() const
{
    return d->faults.pending();
}

} // namespace parcelo::platform
