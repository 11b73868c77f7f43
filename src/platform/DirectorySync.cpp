// SPDX-License-Identifier: MIT
// The directory sync shared by every write of the file layer; see
// DirectorySync.h.
#include "platform/DirectorySync.h"

#include "platform/FileDescriptor.h"

#include <QFile>
#include <fcntl.h>

namespace parcelo::platform::fileio {

void syncDirectory(const QString &hostDir)
{
    const FileDescriptor dir(sys::open(QFile::encodeName(hostDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        sys::fsync(dir.get());
}

void syncDirectoryAt(int dirFd)
{
    const FileDescriptor dir(sys::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.isOpen())
        sys::fsync(dir.get());
}

} // namespace parcelo::platform::fileio
