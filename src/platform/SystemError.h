// SPDX-License-Identifier: MIT
// The one error type of the program. Every failing operation of the platform
// layer throws it with the operating system's own wording, so that handlers
// can show "Error in <procedure>: " + text() as the program prescribes, and
// filter expected conditions (a missing file) by kind() instead of by text.
#pragma once

#include <QString>
#include <exception>

namespace parcelo::platform {

enum class ErrorKind {
    FileNotFound,  // the file itself does not exist
    PathNotFound,  // a directory on the way does not exist
    DriveNotFound, // no drive of that letter is mapped
    AccessDenied,  // no right to read, write, rename or delete
    FileExists,    // a new name is already taken
    IsDirectory,   // a file operation met a directory
    PastEnd,       // a record ended before the field that was asked for
    BadFileName,   // a name the file system refuses
    DiskFull,
    Other,
};

class SystemError : public std::exception
{
public:
    SystemError(ErrorKind kind, QString text) : m_kind(kind), m_text(std::move(text)), m_utf8(m_text.toUtf8()) {}

    // Builds the error for an errno value, with the system's message text.
    static SystemError fromErrno(int err);
    // A record that ends before the requested field.
    static SystemError pastEnd();

    ErrorKind kind() const { return m_kind; }
    const QString &text() const { return m_text; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    ErrorKind m_kind;
    QString m_text;
    QByteArray m_utf8;
};

} // namespace parcelo::platform
