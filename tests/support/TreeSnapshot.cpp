// SPDX-License-Identifier: MIT
// The tree snapshot: a walk with lstat, readlink and openat, never following a
// link and never opening anything but a regular file.
#include "support/TreeSnapshot.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace parcelo::test {

namespace {

// Turns a directory tree into a map from relative path to file bytes or a kind marker.
// snapshotTree opens the root and passes its descriptor to walk, which fills the one shared map
// and calls itself for subdirectories, while fileBytes and linkTarget supply values. Below the
// root, entries are looked up by name in their parent's open descriptor; the path strings serve
// only as keys and in messages.
void fail(const QString &what, int err)
{
    QTest::qFail(qPrintable(QStringLiteral("snapshotTree: ") + what + QStringLiteral(": ") +
                            QString::fromLocal8Bit(std::strerror(err))),
                 __FILE__, __LINE__);
}

QByteArray fileBytes(int dirFd, const char *name, const QString &path)
{
    // walk has already seen a regular file here, but the entry may change before this open:
    // O_NOFOLLOW then refuses a link, and O_NONBLOCK keeps a FIFO without a writer from hanging
    // the test.
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        fail(QStringLiteral("cannot open ") + path, errno);
        return "<unreadable>";
    }
    QByteArray bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            fail(QStringLiteral("cannot read ") + path, errno);
            // Drops the chunks read so far, so that a partial read cannot pass for the file's
            // content.
            bytes = "<unreadable>";
            break;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

QByteArray linkTarget(int dirFd, const char *name, const QString &path)
{
    QByteArray target(PATH_MAX, Qt::Uninitialized);
    const ssize_t n = ::readlinkat(dirFd, name, target.data(), target.size());
    if (n < 0) {
        fail(QStringLiteral("cannot read the link ") + path, errno);
        return "<unreadable>";
    }
    // readlinkat writes no terminating NUL; its return value is the length, so a target "a/b" cuts
    // the buffer to 3 bytes.
    target.truncate(n);
    return "<link> " + target;
}

// Adds the entries of the open directory dirFd (closed here), their paths
// starting with prefix.
void walk(int dirFd, const QString &prefix, TreeSnapshot &tree)
{
    // On success the stream owns dirFd, and closedir closes it; on failure it is still ours to
    // close.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        fail(QStringLiteral("cannot list ") + prefix, errno);
        ::close(dirFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const QString path = prefix + QFile::decodeName(name);
        struct stat st;
        if (::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            fail(QStringLiteral("cannot stat ") + path, errno);
            tree.insert(path, "<unreadable>");
            continue;
        }
        switch (st.st_mode & S_IFMT) {
        case S_IFREG:
            tree.insert(path, fileBytes(dirFd, name, path));
            break;
        case S_IFDIR: {
            // Recorded before the open, so a directory that cannot be opened still appears, with
            // nothing below it.
            tree.insert(path, "<dir>");
            const int sub = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                fail(QStringLiteral("cannot open the directory ") + path, errno);
            else
                walk(sub, path + u'/', tree);
            break;
        }
        case S_IFLNK:
            tree.insert(path, linkTarget(dirFd, name, path));
            break;
        case S_IFIFO:
            tree.insert(path, "<fifo>");
            break;
        case S_IFSOCK:
            tree.insert(path, "<socket>");
            break;
        case S_IFCHR:
            tree.insert(path, "<char device>");
            break;
        case S_IFBLK:
            tree.insert(path, "<block device>");
            break;
        default:
            tree.insert(path, "<unknown kind>");
        }
    }
    ::closedir(dir);
}

} // namespace

TreeSnapshot snapshotTree(const QString &hostDir)
{
    TreeSnapshot tree;
    // Without O_NOFOLLOW, hostDir itself may be a link to a directory.
    const int fd = ::open(QFile::encodeName(hostDir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        fail(QStringLiteral("cannot open ") + hostDir, errno);
        return tree;
    }
    // The empty prefix makes the keys relative: "JOHN", then "JOHN/EMAIL001.YMM" one level down.
    walk(fd, QString(), tree);
    return tree;
}

} // namespace parcelo::test
