// SPDX-License-Identifier: MIT
// The readers of the file layer; see Readers.h. The public reader classes
// (DirectoryReader, PositionedReader) are implemented here too.
#include "platform/Readers.h"

#include "platform/ConfinedDirectory.h"
#include "platform/FileSystem.h"
#include "platform/HostPath.h"
#include "platform/SystemError.h"

#include <cerrno>
#include <fcntl.h>

namespace parcelo::platform {

namespace fileio {

namespace {

// Anything in the post office that is not a plain file: a FIFO, a device, a
// socket or a symbolic link that someone with write access to the share put
// under a name the program reads.
[[noreturn]] void failNotRegular()
{
    throw SystemError(ErrorKind::Other, QStringLiteral("Not a regular file"));
}

// The checks of openRegularFileAt on a file it opened: a regular file, read
// from here on as with a plain open; closed and thrown otherwise.
FileDescriptor keepIfRegular(FileDescriptor fd)
{
    mode_t type = 0;
    if (sys::fileType(fd.get(), &type) != 0)
        throw SystemError::fromErrno(errno);
    if (!S_ISREG(type)) {
        if (S_ISDIR(type))
            throw SystemError::fromErrno(EISDIR);
        failNotRegular();
    }
    // Reads from here on behave as with a plain open. The open set no status
    // flag but O_NONBLOCK, so none is set from here on.
    if (sys::setStatusFlags(fd.get(), 0) == -1)
        throw SystemError::fromErrno(errno);
    return fd;
}

// A QFile over the descriptor would ask the file system for the position and
// the length once more at open.
class ReadDevice : public QIODevice
{
public:
    explicit ReadDevice(FileDescriptor fd) : m_fd(std::move(fd))
    {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    ~ReadDevice() override { ReadDevice::close(); }

    bool isSequential() const override { return false; }
    qint64 size() const override
    {
        struct stat st;
        return m_fd.isOpen() && sys::fstat(m_fd.get(), &st) == 0 ? qint64(st.st_size) : 0;
    }
    void close() override
    {
        QIODevice::close();
        m_fd.reset();
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        const ssize_t n = sys::pread(m_fd.get(), data, static_cast<size_t>(maxSize), pos());
        if (n < 0) {
            setErrorString(SystemError::fromErrno(errno).text());
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    FileDescriptor m_fd;
};

} // namespace

FileDescriptor openRegularFileAt(int dirFd, const QByteArray &name, const QString &host, bool missingAllowed,
                                 const QString &dirHost)
{
    FileDescriptor fd(sys::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.isOpen()) {
        const int err = errno;
        if (missingAllowed && (err == ENOENT || err == ENOTDIR))
            return fd;
        if (err == ELOOP)
            failNotRegular(); // the name is a symbolic link
        fail(err, dirHost.isEmpty() ? host : joinHost(dirHost, QFile::decodeName(name)));
    }
    return keepIfRegular(std::move(fd));
}

FileDescriptor openFile(const ConfinedDirectory &confined, const QString &host, bool missingAllowed)
{
    const QString parent = parentOf(host);
    if (!confined.below(parent))
        return openRegularFileAt(AT_FDCWD, encoded(host), host, missingAllowed);
    // One call from the post office down where the system has openat2 (a
    // mailbox's fill opens every message); where it fails in any way the
    // walk below opens it again, and tells a link on the way (ELOOP) from a
    // link under the file's name ("Not a regular file").
    int err = 0;
    FileDescriptor beneath = confined.openBeneath(host, &err);
    if (beneath.isOpen())
        return keepIfRegular(std::move(beneath));
    if (missingAllowed && (err == ENOENT || err == ENOTDIR))
        return beneath;
    const FileDescriptor dirFd = confined.openDirectory(parent, &err);
    if (!dirFd.isOpen()) {
        if (missingAllowed && (err == ENOENT || err == ENOTDIR))
            return FileDescriptor();
        if (err == ENOENT)
            failPathNotFound();
        throw SystemError::fromErrno(err);
    }
    return openRegularFileAt(dirFd.get(), encoded(lastComponent(host)), host, missingAllowed);
}

std::unique_ptr<QIODevice> readDevice(FileDescriptor fd)
{
    return std::make_unique<ReadDevice>(std::move(fd));
}

QByteArray readWhole(const FileDescriptor &fd)
{
    QByteArray bytes;
    struct stat st;
    if (sys::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        bytes.reserve(static_cast<qsizetype>(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = sys::read(fd.get(), buffer, sizeof buffer);
        if (n < 0)
            throw SystemError::fromErrno(errno);
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

qint64 prepareForPositionedReads(const FileDescriptor &fd)
{
    struct stat st;
    if (sys::fstat(fd.get(), &st) != 0)
        throw SystemError::fromErrno(errno);
    sys::fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    return st.st_size;
}

} // namespace fileio

DirectoryReader::DirectoryReader(DirectoryReader &&other) noexcept
    : m_fs(other.m_fs), m_dosDirectory(std::move(other.m_dosDirectory)), m_host(std::move(other.m_host)),
      m_fd(other.m_fd)
{
    other.m_fd = -1;
}

DirectoryReader::~DirectoryReader()
{
    if (m_fd >= 0)
        fileio::sys::close(m_fd);
}

std::unique_ptr<QIODevice> DirectoryReader::openRead(const QString &name) const
{
    // Only a plain name is opened relative to the directory; anything else,
    // and a name stored in another letter case, goes the way of a path.
    const bool plain = !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') &&
                       !name.contains(u'\\') && !name.contains(u':');
    if (plain) {
        fileio::FileDescriptor fd = fileio::openRegularFileAt(m_fd, fileio::encoded(name), QString(), true, m_host);
        if (fd.isOpen())
            return fileio::readDevice(std::move(fd));
    }
    QString path = m_dosDirectory;
    if (!path.endsWith(u'\\') && !path.endsWith(u':'))
        path += u'\\';
    return m_fs.openRead(path + name);
}

PositionedReader::PositionedReader(PositionedReader &&other) noexcept : m_fd(other.m_fd), m_size(other.m_size)
{
    other.m_fd = -1;
}

PositionedReader::~PositionedReader()
{
    if (m_fd >= 0)
        fileio::sys::close(m_fd);
}

qint64 PositionedReader::readAt(qint64 position, char *data, qint64 size) const
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = fileio::sys::pread(m_fd, data + done, static_cast<size_t>(size - done), position + done);
        if (n < 0)
            throw SystemError::fromErrno(errno);
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace parcelo::platform
