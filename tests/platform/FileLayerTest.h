// SPDX-License-Identifier: MIT
// What the file layer's tests share: the includes, the helpers that build
// a case (a socket, set times, a directory's host entries) and the check that
// an operation threw SystemError of a kind. Each tst_<job>.cpp beside it tests
// one job of the file layer, through FileSystem, its front door, where the
// job shows there (tst_SystemCalls also calls the seam itself).
#pragma once

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "support/PermissionsBind.h"
#include "support/TestPostOffice.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::platform;
using parcelo::test::TestPostOffice;

using FileOperation = std::function<void(FileSystem &)>;
Q_DECLARE_METATYPE(FileOperation)

Q_DECLARE_METATYPE(parcelo::platform::ErrorKind)
Q_DECLARE_METATYPE(parcelo::platform::FileSystem::FaultStep)

// Runs f and returns the kind it threw; fails the test when it did not throw.
template <typename F> inline ErrorKind kindThrown(F &&f)
{
    try {
        f();
    } catch (const SystemError &e) {
        if (e.text().isEmpty())
            qWarning("SystemError without a text");
        return e.text().isEmpty() ? ErrorKind::Other : e.kind();
    }
    QTest::qFail("no SystemError was thrown", __FILE__, __LINE__);
    return ErrorKind::Other;
}

// Opens a DOS path the way a reader of a whole directory does: the
// directory once (FileSystem::openDirectory), then the file relative to it.
inline std::unique_ptr<QIODevice> openInDirectory(const FileSystem &fs, const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'\\');
    const QString dir = path.left(slash);
    return fs.openDirectory(dir.endsWith(u':') ? dir + u'\\' : dir).openRead(path.mid(slash + 1));
}

// Sets a host entry's access and modification time.
inline void setTimes(const QString &host, const struct timespec &when)
{
    const struct timespec times[2] = {when, when};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(host).constData(), times, 0), 0);
}

inline struct timespec secondsAgo(int seconds)
{
    struct timespec t;
    ::clock_gettime(CLOCK_REALTIME, &t);
    t.tv_sec -= seconds;
    return t;
}

// Binds a Unix socket at host; the socket stays in the directory after the
// descriptor is closed.
inline bool makeSocket(const QString &host)
{
    const QByteArray path = QFile::encodeName(host);
    struct sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::copy(path.begin(), path.end(), address.sun_path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<struct sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound;
}

inline QStringList hostEntries(const QString &dir)
{
    QStringList names = QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    names.sort();
    return names;
}
