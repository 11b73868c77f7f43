// SPDX-License-Identifier: MIT
// A descriptor the file layer owns: closed, through the system-call seam,
// when it goes, whichever way the code leaves its scope. Moved, it passes
// the ownership on. And the checked write of a whole buffer through one.
#pragma once

#include "platform/SystemCalls.h"

#include <QtGlobal>
#include <cerrno>
#include <utility>

namespace parcelo::platform::fileio {

class FileDescriptor
{
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor &operator=(FileDescriptor &&other) noexcept
    {
        if (this != &other)
            reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    FileDescriptor(const FileDescriptor &) = delete;
    FileDescriptor &operator=(const FileDescriptor &) = delete;
    ~FileDescriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // Hands the descriptor to the caller, who closes it from then on.
    int release() { return std::exchange(m_fd, -1); }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            sys::close(m_fd);
        m_fd = fd;
    }

private:
    int m_fd = -1;
};

// Writes size bytes to fd, in pieces, each write checked (at the site's
// Write step where one is given); 0, or the errno of the write that failed.
inline int writeAll(int fd, const char *p, qint64 size, FaultSite site = {})
{
    constexpr qint64 kPiece = 65536;
    while (size > 0) {
        const ssize_t n = sys::write(fd, p, static_cast<size_t>(qMin(size, kPiece)), site);
        if (n < 0)
            return errno;
        p += n;
        size -= n;
    }
    return 0;
}

} // namespace parcelo::platform::fileio
