// SPDX-License-Identifier: MIT
// The system-call seam of the file layer: an interrupted call that reads,
// writes, syncs or asks is made again until it runs; close() and the calls
// that change the directory tree are made once and report the interruption;
// and a fault set at a step reaches the caller of FileSystem as the
// SystemError the system's own error would give, with the system's text.
#include "FileLayerTest.h"
#include "platform/FileDescriptor.h"
#include "platform/SystemCalls.h"

#include <linux/openat2.h>
#include <stdio.h>

using namespace parcelo::platform::fileio;

namespace {

// A directory with a file "a" (bytes "abc") and a subdirectory "d", held
// open, for the calls to work on.
struct Fixture
{
    QTemporaryDir dir;
    FileDescriptor dirFd;
    QByteArray path(const char *name) const { return QFile::encodeName(dir.filePath(name)); }

    Fixture()
    {
        QFile file(dir.filePath("a"));
        if (file.open(QIODevice::WriteOnly))
            file.write("abc");
        QDir(dir.path()).mkdir("d");
        dirFd.reset(::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }
    int openA(int flags = O_RDWR) const { return ::openat(dirFd.get(), "a", flags | O_CLOEXEC); }
    bool exists(const char *name) const
    {
        struct stat st;
        return ::fstatat(dirFd.get(), name, &st, AT_SYMLINK_NOFOLLOW) == 0;
    }
};

// One call through the seam at site; true when it did what it is for.
using SeamCall = std::function<bool(Fixture &, FaultSite)>;

} // namespace

Q_DECLARE_METATYPE(SeamCall)

class TestSystemCalls : public QObject
{
    Q_OBJECT

private slots:
    void interruptedCallIsMadeAgain_data();
    void interruptedCallIsMadeAgain();
    void interruptedChangeIsMadeOnce_data();
    void interruptedChangeIsMadeOnce();
    void interruptedCloseIsNotMadeAgain();
    void interruptedChangeFails_data();
    void interruptedChangeFails();
    void interruptedStepStillSucceeds_data();
    void interruptedStepStillSucceeds();
    void faultReachesTheCaller_data();
    void faultReachesTheCaller();
};

void TestSystemCalls::interruptedCallIsMadeAgain_data()
{
    QTest::addColumn<SeamCall>("call");

    const auto row = [](const char *name, SeamCall call) { QTest::newRow(name) << call; };
    row("open", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(sys::open(f.path("a").constData(), O_RDONLY | O_CLOEXEC, 0, s));
        return fd.isOpen();
    });
    row("openat", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(sys::openat(f.dirFd.get(), "a", O_RDONLY | O_CLOEXEC, 0, s));
        return fd.isOpen();
    });
    row("openat2", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(sys::openat2(f.dirFd.get(), "a", O_RDONLY | O_CLOEXEC, RESOLVE_NO_SYMLINKS, s));
        // Where the system has none, the interruptions are still used up first.
        return fd.isOpen() || errno == ENOSYS || errno == EPERM;
    });
    row("read", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA(O_RDONLY));
        char buffer[4] = {};
        return sys::read(fd.get(), buffer, sizeof buffer, s) == 3 && QByteArray(buffer) == "abc";
    });
    row("pread", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA(O_RDONLY));
        char buffer[4] = {};
        return sys::pread(fd.get(), buffer, 2, 1, s) == 2 && QByteArray(buffer) == "bc";
    });
    row("write", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA(O_WRONLY | O_APPEND));
        return sys::write(fd.get(), "de", 2, s) == 2 && QFile(f.dir.filePath("a")).size() == 5;
    });
    row("fsync", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA());
        return sys::fsync(fd.get(), s) == 0;
    });
    row("fstat", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA());
        struct stat st;
        return sys::fstat(fd.get(), &st, s) == 0 && st.st_size == 3;
    });
    row("file type", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA(O_RDONLY));
        mode_t type = 0;
        return sys::fileType(fd.get(), &type, s) == 0 && type == S_IFREG;
    });
    row("fstatat", [](Fixture &f, FaultSite s) {
        struct stat st;
        return sys::fstatat(f.dirFd.get(), "d", &st, AT_SYMLINK_NOFOLLOW, s) == 0 && S_ISDIR(st.st_mode);
    });
    row("stat", [](Fixture &f, FaultSite s) {
        struct stat st;
        return sys::stat(f.path("a").constData(), &st, s) == 0 && st.st_size == 3;
    });
    row("lstat", [](Fixture &f, FaultSite s) {
        struct stat st;
        return sys::lstat(f.path("d").constData(), &st, s) == 0 && S_ISDIR(st.st_mode);
    });
    row("faccessat", [](Fixture &f, FaultSite s) { return sys::faccessat(f.dirFd.get(), "a", R_OK, 0, s) == 0; });
    row("fchmod", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA());
        return sys::fchmod(fd.get(), 0600, s) == 0 &&
               (QFileInfo(f.dir.filePath("a")).permissions() & QFileDevice::ReadGroup) == 0;
    });
    row("status flags", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA(O_RDONLY | O_NONBLOCK));
        return sys::setStatusFlags(fd.get(), 0, s) == 0 && (::fcntl(fd.get(), F_GETFL) & O_NONBLOCK) == 0;
    });
    row("sync_file_range", [](Fixture &f, FaultSite s) {
        const FileDescriptor fd(f.openA());
        return sys::syncFileRange(fd.get(), 0, 3, SYNC_FILE_RANGE_WRITE, s) == 0;
    });
    row("opendir", [](Fixture &f, FaultSite s) {
        DIR *dir = sys::opendir(f.path("d").constData(), s);
        return dir && sys::closedir(dir) == 0;
    });
    row("fdopendir", [](Fixture &f, FaultSite s) {
        FileDescriptor fd(::openat(f.dirFd.get(), "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        DIR *dir = sys::fdopendir(fd.get(), s);
        if (dir)
            fd.release();
        return dir && sys::closedir(dir) == 0;
    });
}

void TestSystemCalls::interruptedChangeIsMadeOnce_data()
{
    QTest::addColumn<SeamCall>("call");
    QTest::addColumn<QByteArray>("untouched"); // an entry that the call, not made, leaves

    const auto row = [](const char *name, SeamCall call, const char *untouched) {
        QTest::newRow(name) << call << QByteArray(untouched);
    };
    row(
        "open creating",
        [](Fixture &f, FaultSite s) {
            const FileDescriptor fd(
                sys::open(f.path("n").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, s));
            return fd.isOpen() && f.exists("n");
        },
        "a");
    row(
        "openat creating",
        [](Fixture &f, FaultSite s) {
            const FileDescriptor fd(sys::openat(f.dirFd.get(), "n", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600, s));
            return fd.isOpen() && f.exists("n");
        },
        "a");
    row(
        "renameat",
        [](Fixture &f, FaultSite s) {
            return sys::renameat(f.dirFd.get(), "a", f.dirFd.get(), "b", s) == 0 && f.exists("b") && !f.exists("a");
        },
        "a");
    row(
        "renameat2",
        [](Fixture &f, FaultSite s) {
            return sys::renameat2(f.dirFd.get(), "a", f.dirFd.get(), "b", RENAME_NOREPLACE, s) == 0 && f.exists("b");
        },
        "a");
    row(
        "linkat",
        [](Fixture &f, FaultSite s) {
            return sys::linkat(f.dirFd.get(), "a", f.dirFd.get(), "b", 0, s) == 0 && f.exists("a") && f.exists("b");
        },
        "a");
    row(
        "unlinkat",
        [](Fixture &f, FaultSite s) { return sys::unlinkat(f.dirFd.get(), "a", 0, s) == 0 && !f.exists("a"); }, "a");
    row(
        "unlinkat a directory",
        [](Fixture &f, FaultSite s) {
            return sys::unlinkat(f.dirFd.get(), "d", AT_REMOVEDIR, s) == 0 && !f.exists("d");
        },
        "d");
    row(
        "mkdirat",
        [](Fixture &f, FaultSite s) { return sys::mkdirat(f.dirFd.get(), "e", 0777, s) == 0 && f.exists("e"); }, "a");
}

// A call that changes the directory tree, interrupted, is not made again:
// the caller meets EINTR, and the call, never made, changed nothing.
void TestSystemCalls::interruptedChangeIsMadeOnce()
{
    QFETCH(SeamCall, call);
    QFETCH(QByteArray, untouched);
    Fixture f;
    QVERIFY(f.dirFd.isOpen());
    Faults faults;
    faults.interruptNext(2);
    errno = 0;
    QVERIFY(!call(f, faults.anywhere()));
    QCOMPARE(errno, EINTR);
    QCOMPARE(faults.interruptionsLeft(), 1);
    QVERIFY(f.exists(untouched.constData()));
    QVERIFY(!f.exists("b") && !f.exists("e") && !f.exists("n"));
}

// Each call, interrupted three times before it runs, still runs once and
// does its work; the caller never sees EINTR.
void TestSystemCalls::interruptedCallIsMadeAgain()
{
    QFETCH(SeamCall, call);
    Fixture f;
    QVERIFY(f.dirFd.isOpen());
    Faults faults;
    faults.interruptNext(3);
    errno = 0;
    QVERIFY2(call(f, faults.anywhere()), strerror(errno));
    QCOMPARE(faults.interruptionsLeft(), 0);
}

// Linux has closed the descriptor when close() reports EINTR: the caller
// hears of the interruption, and the descriptor is not closed a second time
// (which could close one handed out meanwhile).
void TestSystemCalls::interruptedCloseIsNotMadeAgain()
{
    Fixture f;
    Faults faults;
    const int fd = f.openA();
    QVERIFY(fd >= 0);
    faults.interruptNext(2);
    errno = 0;
    QCOMPARE(sys::close(fd, faults.anywhere()), -1);
    QCOMPARE(errno, EINTR);
    QCOMPARE(faults.interruptionsLeft(), 1);
    QCOMPARE(::fcntl(fd, F_GETFD), -1);
    QCOMPARE(errno, EBADF);

    const int other = f.openA();
    QVERIFY(other >= 0);
    faults.interruptNext(0);
    QCOMPARE(sys::close(other, faults.anywhere()), 0);
}

void TestSystemCalls::interruptedStepStillSucceeds_data()
{
    QTest::addColumn<FileSystem::FaultStep>("step");
    QTest::addColumn<FileOperation>("operation");
    QTest::addColumn<QStringList>("after"); // host entries of "mary" afterwards
    QTest::addColumn<QString>("file");      // and the content of one of them
    QTest::addColumn<QByteArray>("content");

    const FileOperation create = [](FileSystem &fs) { fs.createNew("F:\\MARY\\NEW.TXT", "neu"); };
    const FileOperation replace = [](FileSystem &fs) { fs.writeReplace("F:\\MARY\\OLD.TXT", "neu"); };
    const QStringList both{"NEW.TXT", "OLD.TXT"};
    QTest::newRow("write") << FileSystem::FaultStep::Write << replace << QStringList{"OLD.TXT"} << "OLD.TXT"
                           << QByteArray("neu");
    QTest::newRow("sync") << FileSystem::FaultStep::Sync << create << both << "NEW.TXT" << QByteArray("neu");
    // The close has happened; the interruption is no error of the write.
    QTest::newRow("close") << FileSystem::FaultStep::Close << replace << QStringList{"OLD.TXT"} << "OLD.TXT"
                           << QByteArray("neu");
}

// An EINTR at a step that changes the directory tree (the creation of a new
// file, a rename, a removal, a new directory) is the operation's failure, as
// the system's own would be: the call is not made again, and the tree is as
// it was, but for what the operation had done before that step and took
// back.
void TestSystemCalls::interruptedChangeFails_data()
{
    QTest::addColumn<FileSystem::FaultStep>("step");
    QTest::addColumn<FileOperation>("operation");

    QTest::newRow("create") << FileSystem::FaultStep::Create
                            << FileOperation([](FileSystem &fs) { fs.createNew("F:\\MARY\\NEW.TXT", "neu"); });
    QTest::newRow("rename") << FileSystem::FaultStep::Rename << FileOperation([](FileSystem &fs) {
        fs.rename("F:\\MARY\\OLD.TXT", "F:\\MARY\\NEW.TXT");
    });
    QTest::newRow("rename of a replacing write")
        << FileSystem::FaultStep::Rename
        << FileOperation([](FileSystem &fs) { fs.writeReplace("F:\\MARY\\OLD.TXT", "neu"); });
    QTest::newRow("remove") << FileSystem::FaultStep::Remove
                            << FileOperation([](FileSystem &fs) { fs.remove("F:\\MARY\\OLD.TXT"); });
    QTest::newRow("make directory") << FileSystem::FaultStep::MakeDirectory
                                    << FileOperation([](FileSystem &fs) { fs.makeDirectory("F:\\MARY\\SUB"); });
}

void TestSystemCalls::interruptedChangeFails()
{
    QFETCH(FileSystem::FaultStep, step);
    QFETCH(FileOperation, operation);
    TestPostOffice po;
    po.writeFile("mary/OLD.TXT", "alt");
    po.fs().setFault(FileSystem::Fault{step, EINTR});
    try {
        operation(po.fs());
        QFAIL("the interrupted change was reported done");
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), SystemError::fromErrno(EINTR).text());
    }
    QVERIFY(!po.fs().faultPending());
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{"OLD.TXT"});
    QCOMPARE(po.readFile("mary/OLD.TXT"), QByteArray("alt"));
}

// An EINTR set at a step of FileSystem is met as a real one: the call is made
// again and the operation completes.
void TestSystemCalls::interruptedStepStillSucceeds()
{
    QFETCH(FileSystem::FaultStep, step);
    QFETCH(FileOperation, operation);
    QFETCH(QStringList, after);
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    TestPostOffice po;
    po.writeFile("mary/OLD.TXT", "alt");
    po.fs().setFault(FileSystem::Fault{step, EINTR});
    operation(po.fs());
    QVERIFY(!po.fs().faultPending());
    QCOMPARE(hostEntries(po.hostPath("mary")), after);
    if (!file.isEmpty())
        QCOMPARE(po.readFile("mary/" + file), content);
}

void TestSystemCalls::faultReachesTheCaller_data()
{
    QTest::addColumn<FileSystem::FaultStep>("step");
    QTest::addColumn<int>("error");
    QTest::addColumn<FileOperation>("operation");

    const FileOperation create = [](FileSystem &fs) { fs.createNew("F:\\MARY\\NEW.TXT", "neu"); };
    const FileOperation replace = [](FileSystem &fs) { fs.writeReplace("F:\\MARY\\OLD.TXT", "neu"); };
    QTest::newRow("create") << FileSystem::FaultStep::Create << int(EDQUOT) << create;
    QTest::newRow("write") << FileSystem::FaultStep::Write << int(ENOSPC) << create;
    QTest::newRow("sync") << FileSystem::FaultStep::Sync << int(EIO) << replace;
    QTest::newRow("close") << FileSystem::FaultStep::Close << int(EIO) << create;
    QTest::newRow("rename") << FileSystem::FaultStep::Rename << int(EACCES) << FileOperation([](FileSystem &fs) {
        fs.rename("F:\\MARY\\OLD.TXT", "F:\\MARY\\NEW.TXT");
    });
    QTest::newRow("rename refused as the first rung is")
        << FileSystem::FaultStep::Rename << int(EINVAL)
        << FileOperation([](FileSystem &fs) { fs.rename("F:\\MARY\\OLD.TXT", "F:\\MARY\\NEW.TXT"); });
    QTest::newRow("rename the system lacks")
        << FileSystem::FaultStep::Rename << int(ENOSYS)
        << FileOperation([](FileSystem &fs) { fs.rename("F:\\MARY\\OLD.TXT", "F:\\MARY\\NEW.TXT"); });
    QTest::newRow("rename of a replacing write") << FileSystem::FaultStep::Rename << int(EBUSY) << replace;
    QTest::newRow("remove") << FileSystem::FaultStep::Remove << int(EROFS)
                            << FileOperation([](FileSystem &fs) { fs.remove("F:\\MARY\\OLD.TXT"); });
    QTest::newRow("make directory") << FileSystem::FaultStep::MakeDirectory << int(EMLINK)
                                    << FileOperation([](FileSystem &fs) { fs.makeDirectory("F:\\MARY\\SUB"); });
    QTest::newRow("remove directory") << FileSystem::FaultStep::RemoveDirectory << int(EBUSY)
                                      << FileOperation([](FileSystem &fs) { fs.removeDirectory("F:\\MARY\\EMPTY"); });
}

// The error of a fault at any step is the one the system's errno gives: the
// same kind and the system's own text, and nothing of the operation is left.
void TestSystemCalls::faultReachesTheCaller()
{
    QFETCH(FileSystem::FaultStep, step);
    QFETCH(int, error);
    QFETCH(FileOperation, operation);
    TestPostOffice po;
    po.writeFile("mary/OLD.TXT", "alt");
    QVERIFY(QDir(po.hostPath("mary")).mkdir("EMPTY"));
    po.fs().setFault(FileSystem::Fault{step, error});
    const SystemError expected = SystemError::fromErrno(error);
    try {
        operation(po.fs());
        QFAIL("no SystemError was thrown");
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), expected.text());
        QCOMPARE(e.kind(), expected.kind());
    }
    QVERIFY(!po.fs().faultPending());
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMPTY", "OLD.TXT"}));
    QCOMPARE(po.readFile("mary/OLD.TXT"), QByteArray("alt"));
}

QTEST_GUILESS_MAIN(TestSystemCalls)
#include "tst_SystemCalls.moc"
