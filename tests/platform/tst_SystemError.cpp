// SPDX-License-Identifier: MIT
// The error kinds that handlers filter on, and the system's own text.
#include "platform/SystemError.h"

#include <QTest>

#include <cerrno>
#include <cstring>

using namespace parcelo::platform;

// Checks that an errno value turns into the right error kind together with the C library's own
// message for it, and that the end-of-file error has its own kind and a fixed text. The data
// function supplies the rows and the slot of the same name runs once for each. The kind travels
// through that table as a meta-type value, hence this declaration outside any namespace.
Q_DECLARE_METATYPE(parcelo::platform::ErrorKind)

class TestSystemError : public QObject
{
    Q_OBJECT

private slots:
    void fromErrno_data();
    void fromErrno();
    void pastEnd();
};

void TestSystemError::fromErrno_data()
{
    QTest::addColumn<int>("err");
    QTest::addColumn<ErrorKind>("kind");

    QTest::newRow("ENOENT") << ENOENT << ErrorKind::FileNotFound;
    QTest::newRow("ENOTDIR") << ENOTDIR << ErrorKind::PathNotFound;
    QTest::newRow("EACCES") << EACCES << ErrorKind::AccessDenied;
    QTest::newRow("EPERM") << EPERM << ErrorKind::AccessDenied;
    QTest::newRow("EROFS") << EROFS << ErrorKind::AccessDenied;
    QTest::newRow("EEXIST") << EEXIST << ErrorKind::FileExists;
    QTest::newRow("EISDIR") << EISDIR << ErrorKind::IsDirectory;
    QTest::newRow("ENOSPC") << ENOSPC << ErrorKind::DiskFull;
    QTest::newRow("EDQUOT") << EDQUOT << ErrorKind::DiskFull;
    QTest::newRow("ENAMETOOLONG") << ENAMETOOLONG << ErrorKind::BadFileName;
    // EIO has no kind of its own, so it must fall back to Other.
    QTest::newRow("EIO") << EIO << ErrorKind::Other;
}

void TestSystemError::fromErrno()
{
    QFETCH(int, err);
    QFETCH(ErrorKind, kind);
    const SystemError e = SystemError::fromErrno(err);
    QCOMPARE(e.kind(), kind);
    QCOMPARE(e.text(), QString::fromLocal8Bit(std::strerror(err)));
    // what() is UTF-8 while strerror() uses the locale's encoding; the two may differ in bytes.
    QCOMPARE(QByteArray(e.what()), e.text().toUtf8());
}

void TestSystemError::pastEnd()
{
    const SystemError e = SystemError::pastEnd();
    QCOMPARE(e.kind(), ErrorKind::PastEnd);
    QCOMPARE(e.text(), QString("Input past end of file"));
}

QTEST_GUILESS_MAIN(TestSystemError)
#include "tst_SystemError.moc"
