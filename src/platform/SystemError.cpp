// SPDX-License-Identifier: MIT
// Turns an errno value into the program's one error type: the kind lets
// handlers filter expected conditions, the text is the operating system's own
// message in the user's locale.
#include "platform/SystemError.h"

#include <cerrno>
#include <cstring>

namespace parcelo::platform {

namespace {

// strerror_r comes in two shapes (GNU returns a pointer, POSIX an int); the
// overloads pick whichever the C library declares.
[[maybe_unused]] const char *messageOf(int result, const char *buffer)
{
    return result == 0 ? buffer : "Unknown error";
}
[[maybe_unused]] const char *messageOf(const char *result, const char *)
{
    return result;
}

ErrorKind kindOf(int err)
{
    switch (err) {
    case ENOENT:
        return ErrorKind::FileNotFound;
    case ENOTDIR:
        return ErrorKind::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return ErrorKind::AccessDenied;
    case EEXIST:
        return ErrorKind::FileExists;
    case EISDIR:
        return ErrorKind::IsDirectory;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return ErrorKind::DiskFull;
    case ENAMETOOLONG:
    case EILSEQ:
        return ErrorKind::BadFileName;
    default:
        return ErrorKind::Other;
    }
}

} // namespace

SystemError SystemError::fromErrno(int err)
{
    char buffer[256] = {};
    const char *message = messageOf(strerror_r(err, buffer, sizeof buffer), buffer);
    return SystemError(kindOf(err), QString::fromLocal8Bit(message));
}

SystemError SystemError::pastEnd()
{
    return SystemError(ErrorKind::PastEnd, QStringLiteral("Input past end of file"));
}

} // namespace parcelo::platform
