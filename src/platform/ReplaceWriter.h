// SPDX-License-Identifier: MIT
// The replacing write (FileSystem::writeReplace, FileSystem::beginReplace):
// the content goes into a temporary file of its own in the destination's
// directory (TemporaryFile.h), every write, the sync and the close checked,
// and the temporary file is then renamed over the destination, so that a
// crash leaves either the old or the new content, never a short file. A
// symbolic link under the name is replaced by the file; what it points at
// is never written. On failure the old file stays as it was and the
// temporary file is gone.
#pragma once

#include "platform/ConfinedDirectory.h"
#include "platform/FileFaults.h"

#include <QByteArray>
#include <memory>

namespace parcelo::platform::fileio {

// The temporary file of a replacing write, in the directory held open; what
// a ReplaceWriter holds.
struct ReplaceState
{
    explicit ReplaceState(ParentDir dir, Faults &faults) : parent(std::move(dir)), faults(faults) {}

    ParentDir parent;
    Faults &faults;
    QByteArray temporary;
    FileDescriptor fd;
    bool pending = true; // the temporary file is there and not renamed yet
    qint64 written = 0;  // bytes written to the file so far
    qint64 started = 0;  // bytes handed to the disk so far (sync_file_range)
    QByteArray gathered; // what is not written yet, less than a gathered piece

    void write(const char *data, qint64 size);
    void commit();
    // Closes and takes the temporary file away; the destination is untouched.
    void discard();

private:
    [[noreturn]] void fail(int err);
    void checkPending() const;
    void writeOut(const char *data, qint64 size);
};

// The checks on the destination (a directory, a write-protected file) and
// the creation of the temporary file; throws SystemError.
std::unique_ptr<ReplaceState> beginReplace(ParentDir parent, Faults &faults);

} // namespace parcelo::platform::fileio
