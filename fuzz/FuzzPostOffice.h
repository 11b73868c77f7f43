// SPDX-License-Identifier: MIT
// The post office of the fuzz targets whose readers take a path: a temporary
// directory mapped as drive F, current at its root, with a session wired over
// the real file system. The readers that take a path read a file the target
// writes into that directory for each input: the file system under them is
// the one the program runs on, so a fault in how it opens and reads a shared
// file is found as well. The directory lives in /dev/shm where there is one,
// so that writing a file per input costs microseconds.
#pragma once

#include "FuzzCheck.h"

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "session/Session.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parcelo::fuzz {

// No reader asks the user anything: a box is a finding.
class NoDialogs : public platform::DialogServices
{
public:
    platform::MsgResult messageBox(const QString &, const QString &, platform::MsgButtons, platform::MsgIcon) override
    {
        brokenPromise("a reader showed a message box", __FILE__, __LINE__);
    }
    QString inputBox(const QString &, const QString &, bool) override
    {
        brokenPromise("a reader asked for input", __FILE__, __LINE__);
    }
    void beep() override { brokenPromise("a reader beeped", __FILE__, __LINE__); }
};

class FuzzPostOffice
{
public:
    FuzzPostOffice()
        : m_dir(baseDirectory() + QStringLiteral("/parcelo-fuzz-XXXXXX")),
          m_fs(platform::DriveTable{{u'C', QStringLiteral("/")}, {u'F', m_dir.path()}}, m_dir.path()),
          m_session(platform::Services{m_fs, m_dialogs, m_clock, m_env})
    {
        if (!m_dir.isValid()) {
            std::fprintf(stderr, "==fuzz== no temporary directory: %s\n", qPrintable(m_dir.errorString()));
            std::exit(1);
        }
        // The directory is the post office, where the store is entered.
        m_session.PostOfficeDir = m_fs.currentDirectory();
    }

    Session &session() { return m_session; }
    platform::FileSystem &fs() { return m_fs; }

    // Host path of a relative path ("JOHN/Pref.yma") below the post office.
    QString hostPath(const QString &relative) const { return m_dir.path() + u'/' + relative; }

    void makeDirectory(const QString &relative) { QDir().mkpath(hostPath(relative)); }

    // Writes exactly these bytes, replacing what the file held. Straight
    // system calls, not the file system under test, so that the file is what
    // the input says.
    void writeFile(const QString &relative, const char *data, size_t size)
    {
        const QByteArray host = QFile::encodeName(hostPath(relative));
        const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            fatal("open", host);
        while (size > 0) {
            const ssize_t n = ::write(fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fatal("write", host);
            data += n;
            size -= static_cast<size_t>(n);
        }
        ::close(fd);
    }
    void writeFile(const QString &relative, const QByteArray &bytes)
    {
        writeFile(relative, bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    void removeFile(const QString &relative) { ::unlink(QFile::encodeName(hostPath(relative)).constData()); }

private:
    static QString baseDirectory()
    {
        const QFileInfo shm(QStringLiteral("/dev/shm"));
        return shm.isDir() && shm.isWritable() ? shm.filePath() : QDir::tempPath();
    }
    [[noreturn]] static void fatal(const char *step, const QByteArray &path)
    {
        std::fprintf(stderr, "==fuzz== cannot %s %s: %s\n", step, path.constData(), std::strerror(errno));
        std::exit(1);
    }

    QTemporaryDir m_dir;
    NoDialogs m_dialogs;
    platform::ManualClock m_clock;
    platform::FixedEnvironment m_env;
    platform::FileSystem m_fs;
    Session m_session;
};

} // namespace parcelo::fuzz
