// SPDX-License-Identifier: MIT
// The replacing write; see ReplaceWriter.h. FileSystem's ReplaceWriter is
// the handle of a ReplaceState and is implemented here too.
#include "platform/ReplaceWriter.h"

#include "platform/DirectorySync.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/TemporaryFile.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>

namespace parcelo::platform {

namespace fileio {

namespace {

// A replacing write goes to the file in aligned pieces of this size (the
// page cache writes a file much faster in big aligned pieces than in small
// odd ones), and is handed to the disk every kWriteBehindBytes.
constexpr qint64 kGatherBytes = 1 << 20;
constexpr qint64 kWriteBehindBytes = 8 << 20;

} // namespace

void ReplaceState::discard()
{
    fd.reset();
    if (pending)
        sys::unlinkat(parent.fd.get(), temporary.constData(), 0);
    pending = false;
}

void ReplaceState::fail(int err)
{
    discard();
    throw SystemError::fromErrno(err);
}

void ReplaceState::checkPending() const
{
    if (!pending)
        throw SystemError::fromErrno(EBADF);
}

void ReplaceState::writeOut(const char *data, qint64 size)
{
    if (const int err = writeAll(fd.get(), data, size, faults.at(FaultStep::Write)); err != 0)
        fail(err);
    written += size;
    // A big file is handed to the disk while it is written, the way the
    // kernel would do it later anyway, but at once: the commit's sync then
    // finds little left to write, and the dirty pages of a file of a
    // gigabyte never pile up. A hint only; the sync is the proof.
    if (written - started >= kWriteBehindBytes) {
        sys::syncFileRange(fd.get(), started, written - started, SYNC_FILE_RANGE_WRITE);
        started = written;
    }
}

void ReplaceState::write(const char *data, qint64 size)
{
    checkPending();
    while (size > 0) {
        if (gathered.isEmpty() && size >= kGatherBytes) {
            // Whole mebibytes straight from the caller's bytes.
            const qint64 whole = size - size % kGatherBytes;
            writeOut(data, whole);
            data += whole;
            size -= whole;
            continue;
        }
        const qint64 take = qMin(size, kGatherBytes - gathered.size());
        gathered.append(data, take);
        data += take;
        size -= take;
        if (gathered.size() == kGatherBytes) {
            writeOut(gathered.constData(), kGatherBytes);
            gathered.resize(0); // keeps its room for the next mebibyte
        }
    }
}

void ReplaceState::commit()
{
    checkPending();
    writeOut(gathered.constData(), gathered.size());
    gathered = QByteArray();
    if (sys::fsync(fd.get(), faults.at(FaultStep::Sync)) != 0 && errno != EINVAL && errno != EROFS)
        fail(errno);
    // Network file systems report failed writes as late as close(); the
    // descriptor is gone either way, and an interrupted close has closed it.
    const int closed = sys::close(fd.release(), faults.at(FaultStep::Close));
    if (closed != 0 && errno != EINTR)
        fail(errno);
    // A plain rename replaces the entry, a link included, never its target.
    // An SMB share refuses it (EEXIST) while another process holds the old
    // file open; the old file stays then.
    if (sys::renameat(parent.fd.get(), temporary.constData(), parent.fd.get(), parent.leaf.constData(),
                      faults.at(FaultStep::Rename)) != 0)
        fail(errno);
    pending = false;
    syncDirectoryAt(parent.fd.get()); // best effort, as for every new name
}

std::unique_ptr<ReplaceState> beginReplace(ParentDir parent, Faults &faults)
{
    // Everything below happens in this one directory, whatever is renamed
    // around it meanwhile.
    auto state = std::make_unique<ReplaceState>(std::move(parent), faults);
    const int dirFd = state->parent.fd.get();
    const QByteArray &name = state->parent.leaf;

    // The entry itself, not what a link under its name points at.
    struct stat old;
    const bool exists = sys::fstatat(dirFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists && errno != ENOENT)
        throw SystemError::fromErrno(errno);
    if (exists && S_ISDIR(old.st_mode))
        throw SystemError::fromErrno(EISDIR);
    const bool oldFile = exists && S_ISREG(old.st_mode);
    // A write-protected file is not replaced, as it would not be overwritten.
    if (oldFile && sys::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) != 0)
        throw SystemError::fromErrno(errno);

    TemporaryFile file = createTemporaryFile(dirFd, QFile::decodeName(name), faults.at(FaultStep::Create));
    state->temporary = std::move(file.name);
    state->fd = std::move(file.fd);
    // The new file keeps the old one's permissions where the share lets it.
    if (oldFile)
        sys::fchmod(state->fd.get(), old.st_mode & 07777);
    return state;
}

} // namespace fileio

ReplaceWriter::ReplaceWriter(std::unique_ptr<fileio::ReplaceState> state) : d(std::move(state)) {}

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
    d->write(data, size);
}

void ReplaceWriter::commit()
{
    if (!d)
        throw SystemError::fromErrno(EBADF);
    d->commit();
}

} // namespace parcelo::platform
