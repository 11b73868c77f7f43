// SPDX-License-Identifier: MIT
// The post office speaks DOS: drive letters, backslashes, names that match
// without regard to letter case. FileSystem is the only place that turns such
// paths into host paths; nothing else touches host paths, chdir or
// QDir::setCurrent.
//
// Drives: C: maps to / unless the drive table says otherwise (PARCELO_DRIVES,
// for example "F=/srv/post;H=/home/jo"). Each drive has its own current
// directory and there is one current drive, as under DOS: changeDirectory()
// sets the current directory of the path's drive and leaves the current drive
// alone. At start both follow the host directory the program was started in.
//
// Names: each component of a path is looked up without regard to letter case;
// an existing name in another case is the one opened, replaced or renamed; a
// new file or directory is created as spelled.
//
// Every failing operation throws SystemError with the system's own text.
//
// Threads: the reads and queries (openRead, readAll, a DirectoryReader's
// openRead, exists, list and the like) may run on several threads at once,
// as ParallelReads.h runs them; everything that writes or changes the
// layer's settings (drives, current directories, confineTo, setFault) runs
// on one thread while no read runs.
//
// FileSystem is the front door of the file layer; each of its jobs lives in
// a file of its own under platform/ (docs/ARCHITECTURE.md has the map), and
// every system call goes through one seam, SystemCalls.h.
#pragma once

#include "platform/FileFaults.h"

#include <QByteArray>
#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

namespace parcelo::platform {

using DriveTable = QMap<QChar, QString>; // upper-case letter -> absolute host directory

namespace fileio {
struct ReplaceState;
}

class FileSystem;

// A file opened for reads at given positions (FileSystem::openPositioned),
// regular files only, as openRead opens them. Dropped, it is closed.
class PositionedReader
{
public:
    PositionedReader(PositionedReader &&other) noexcept;
    PositionedReader &operator=(PositionedReader &&) = delete;
    PositionedReader(const PositionedReader &) = delete;
    PositionedReader &operator=(const PositionedReader &) = delete;
    ~PositionedReader();

    // The file's length when it was opened.
    qint64 size() const { return m_size; }
    // Reads up to size bytes at position; fewer only where the file ends.
    // Throws SystemError.
    qint64 readAt(qint64 position, char *data, qint64 size) const;

private:
    friend class FileSystem;
    PositionedReader(int fd, qint64 size) : m_fd(fd), m_size(size) {}
    int m_fd = -1;
    qint64 m_size = 0;
};

// A replacing write of a file too big to hold in memory (FileSystem::
// beginReplace): the content is written piece by piece into a temporary file
// in the destination's directory, and commit() syncs it and renames it over
// the destination. Until then the destination is untouched; a writer dropped
// without commit(), or one whose write() or commit() failed, takes its
// temporary file away again. After an error the writer is spent: every
// further call throws. It must not outlive the FileSystem that made it.
//
// What write() is given goes to the file in whole, aligned mebibytes (the
// rest at commit()), whatever the size of the pieces: the page cache writes
// a file much faster in big aligned pieces than in small odd ones. A write
// error therefore shows at the write() that completes a mebibyte, or at
// commit().
class ReplaceWriter
{
public:
    ReplaceWriter(ReplaceWriter &&other) noexcept;
    ReplaceWriter &operator=(ReplaceWriter &&) = delete;
    ReplaceWriter(const ReplaceWriter &) = delete;
    ReplaceWriter &operator=(const ReplaceWriter &) = delete;
    ~ReplaceWriter();

    // Appends the bytes; every byte is written or SystemError is thrown.
    void write(const char *data, qint64 size);
    // Syncs and closes the temporary file and renames it over the destination.
    void commit();

private:
    friend class FileSystem;
    explicit ReplaceWriter(std::unique_ptr<fileio::ReplaceState> state);
    std::unique_ptr<fileio::ReplaceState> d;
};

// A directory held open to read many of its files (FileSystem::
// openDirectory), such as every message head of a mailbox: each file is
// opened relative to it, without looking its path up again, and read
// straight from the system, without a buffer of its own. It must not outlive
// the FileSystem that made it.
class DirectoryReader
{
public:
    DirectoryReader(DirectoryReader &&other) noexcept;
    DirectoryReader &operator=(DirectoryReader &&) = delete;
    DirectoryReader(const DirectoryReader &) = delete;
    DirectoryReader &operator=(const DirectoryReader &) = delete;
    ~DirectoryReader();

    // The entry of that name, opened as FileSystem::openRead opens it
    // (regular files only, a symbolic link refused); a name stored in
    // another letter case is found as openRead finds it. The device knows its
    // size. Throws SystemError.
    std::unique_ptr<QIODevice> openRead(const QString &name) const;

private:
    friend class FileSystem;
    DirectoryReader(const FileSystem &fs, QString dosDirectory, QString host, int fd)
        : m_fs(fs), m_dosDirectory(std::move(dosDirectory)), m_host(std::move(host)), m_fd(fd)
    {
    }
    const FileSystem &m_fs;
    QString m_dosDirectory;
    QString m_host;
    int m_fd = -1;
};

class FileSystem
{
public:
    // drives: the drive table; startHostDir: the host directory the program
    // was started in (sets the current drive and its current directory).
    FileSystem(DriveTable drives, const QString &startHostDir);
    ~FileSystem();
    FileSystem(const FileSystem &) = delete;
    FileSystem &operator=(const FileSystem &) = delete;

    // The default table (C: = /) with the setting's drives added or replaced
    // (C: among them replaces /). Entries are "letter=directory", the letter
    // optionally followed by ":", separated by ";"; empty entries are passed
    // over. Throws SystemError naming the first entry that is no such
    // mapping: no "=", no single letter, an empty or relative directory, or a
    // letter given twice.
    static DriveTable drivesFromSetting(const QString &setting);

    // --- drives and current directories -----------------------------------
    QList<QChar> driveLetters() const;            // mapped drives, in letter order
    QString driveRoot(QChar letter) const;        // host directory of a drive; empty if unmapped
    QChar currentDrive() const;                   // upper case
    void changeDrive(QChar letter);               // DriveNotFound if unmapped
    QString currentDirectory() const;             // of the current drive, e.g. "F:\MAIL" or "F:\"
    QString currentDirectory(QChar letter) const; // of any mapped drive
    // Sets the current directory of the drive named in the path (or of the
    // current drive); PathNotFound if it is not an existing directory.
    void changeDirectory(const QString &dosPath);

    // --- paths --------------------------------------------------------------
    // Full DOS form of a path ("F:\MAIL\JOHN"): resolves relative paths, a
    // drive without a root ("F:JOHN"), ".", ".." and repeated backslashes.
    // Letter case is kept as given.
    QString absolute(const QString &dosPath) const;
    // Host path of a DOS path, each existing component in its stored case.
    QString hostPath(const QString &dosPath) const;
    // A native absolute path ("/srv/post/mail") in DOS form on the drive whose
    // root is its longest prefix ("F:\mail"); empty when no drive covers it.
    QString fromNative(const QString &nativePath) const;
    // Where the user gives a path: a native absolute path is converted with
    // fromNative(), anything else is returned unchanged.
    QString acceptUserPath(const QString &path) const;

    // --- queries ------------------------------------------------------------
    bool exists(const QString &dosPath) const;
    bool isDirectory(const QString &dosPath) const;
    // When a file or directory was last changed (for a directory: an entry
    // added, removed or renamed), in local time.
    QDateTime lastModified(const QString &dosPath) const;
    // The same two questions of the directory entry itself: a symbolic link
    // is answered for as a link (never a directory, its own time), never for
    // what it points at. Sweeps that remove what they find ask these.
    bool isDirectoryEntry(const QString &dosPath) const;
    QDateTime entryLastModified(const QString &dosPath) const;
    bool isSymbolicLink(const QString &dosPath) const;
    // Names (without directory) of the entries of the pattern's directory that
    // match its last component as a DOS wildcard, files and directories alike,
    // sorted by name without regard to case. PathNotFound when the directory
    // does not exist.
    //
    // Every listing hands out only names that are one component of the
    // directory listed (isDirectoryComponent): anyone who writes to the share
    // can plant "..\BERND\EMAIL001.YMS", which joined to its directory would
    // name another user's message, or a name whose bytes are no UTF-8 and so
    // decode to a look-alike of another name. Such a name is passed over,
    // and handed to passedOver where one is given (sorted as the listing),
    // for showing only: each byte that does not decode as \xNN.
    // Inside the post office (confineTo) no symbolic link on the way to the
    // directory is followed: a link in place of a user's directory is an
    // error (ELOOP), never another user's mail.
    QStringList list(const QString &dosPattern, QStringList *passedOver = nullptr) const;
    // The same listing of one kind of entry only: Files are regular files
    // themselves (a symbolic link is none, as openRead reads none), for the
    // store's lists of messages and the lists a user picks from; Directories
    // are directories and links that lead to one. Read with one listing; the
    // kind comes with each entry where the file system gives it, else from
    // the entry itself. A typed listing also leaves out a name that no DOS
    // path component can hold (a wildcard or another character DOS names
    // never hold), which a user could not name either.
    enum class EntryKind { Files, Directories };
    QStringList list(const QString &dosPattern, EntryKind kind, QStringList *passedOver = nullptr) const;
    // Whether a directory entry's name, as the directory stores it, is one
    // component of that directory: not "." or "..", no backslash, slash or
    // colon, no control character (C0, DEL, C1), and bytes that decode to
    // the name and encode back to the same bytes.
    static bool isDirectoryComponent(const QByteArray &storedName);

    // --- the post office ------------------------------------------------------
    // Below this directory no operation that writes, removes or renames
    // follows a symbolic link on its way: a link in place of a directory
    // there is an error (ELOOP), never a way out. Called once the post office
    // is known; the directory itself may be reached through links. Throws
    // SystemError when it is no directory. An empty path lifts it.
    void confineTo(const QString &dosDirectory);

    // --- reading and writing -------------------------------------------------
    // A file opened for reading; the caller reads what it needs and drops it.
    // Both read regular files only: a FIFO, device, socket or symbolic link
    // under the name is an error at once, never a wait. Inside the post
    // office no link on the way to the file is followed either (ELOOP).
    std::unique_ptr<QIODevice> openRead(const QString &dosPath) const;
    QByteArray readAll(const QString &dosPath) const;
    // A directory opened to read its files one after another (see
    // DirectoryReader). Throws SystemError when it is no directory; inside
    // the post office a link in its place or on the way to it is an error
    // (ELOOP), as for a listing.
    DirectoryReader openDirectory(const QString &dosDirectory) const;
    // The same file for reads at positions, a big one block by block.
    PositionedReader openPositioned(const QString &dosPath) const;
    // Whether two paths name one existing entry (the same device and inode;
    // a symbolic link is an entry of its own, never what it points at):
    // another spelling, another letter case or another drive onto the same
    // directory, or a hard link. False when either is missing.
    bool sameFile(const QString &dosPathA, const QString &dosPathB) const;
    // Replaces a file as a whole: written under a temporary name in the same
    // directory, synced, then renamed over the old one, so that a crash leaves
    // either the old or the new content, never a short file. A symbolic link
    // under the name is replaced by the file; what it points at is never
    // written. On failure the old file stays as it was and the temporary file
    // is gone.
    void writeReplace(const QString &dosPath, const QByteArray &bytes);
    // The same for content written piece by piece (see ReplaceWriter): the
    // checks on the destination (a directory, a write-protected file) and
    // the creation of the temporary file happen here, and throw SystemError.
    ReplaceWriter beginReplace(const QString &dosPath);
    // Whether a name is one that writeReplace gives its temporary file (a
    // dot, the name replaced, a dot, a random part, ".YTW"; of a name too
    // long for all that to fit in 255 bytes only its beginning, cut between
    // two characters): one that a crash between the write and the rename
    // left behind, for the sweeps.
    static bool isReplaceTemporary(const QString &name);
    // A temporary name of that form (a new random part at every call) for a
    // new file that is written whole under it and then renamed to name, so
    // that a crash midway leaves nothing under name, only a hidden file that
    // no listing of the program shows (and that the sweeps take away where
    // they look: in the post office, not in a documents folder).
    static QString temporaryName(const QString &name);
    // The longest name a directory entry may have, in bytes as stored, on the
    // file systems the post office lives on.
    static constexpr qsizetype kNameMax = 255;
    // The beginning of a name that takes at most maxBytes bytes as stored,
    // cut before a character, never inside one: for a name made of another
    // (a temporary file, a pick-up's claim) that must stay one the file
    // system takes and the listings read back as it is.
    static QString leadingPartWithin(const QString &name, qsizetype maxBytes);
    // Creates a new file that must not exist yet (FileExists otherwise).
    void createNew(const QString &dosPath, const QByteArray &bytes);
    void makeDirectory(const QString &dosPath);
    // Removes an empty directory (a directory that still holds entries is
    // refused, and so is a file).
    void removeDirectory(const QString &dosPath);
    // Makes the names in a directory (a file just renamed into it) survive a
    // crash of the machine that holds it. Best effort: a directory that cannot
    // be opened or synced, as on some shares, is left as it is.
    void flushDirectory(const QString &dosPath);
    // Renames a file; never replaces an existing file (FileExists then).
    void rename(const QString &fromDosPath, const QString &toDosPath);
    void remove(const QString &dosPath);

    // --- for tests only ------------------------------------------------------
    // Makes the nth call of one step fail with errorNumber, as a full disk, a
    // broken share or a file held open elsewhere would; cleared once it has
    // fired. Steps are counted over every operation that writes: Create is
    // the opening of a new file (createNew, the temporary file of
    // writeReplace and beginReplace), Write each write() into it, Sync its
    // fsync, Close its close(); Rename is rename() and the final rename of a
    // replacing write, Remove is remove(),
    // MakeDirectory and RemoveDirectory the calls of those names. The fault
    // fires in the system-call seam, at the call itself (FileFaults.h).
    using FaultStep = fileio::FaultStep;
    using Fault = fileio::Fault;
    using Stopped = fileio::Stopped;
    void setFault(std::optional<Fault> fault);
    bool faultPending() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace parcelo::platform
