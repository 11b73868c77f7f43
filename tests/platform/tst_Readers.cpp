// SPDX-License-Identifier: MIT
// Reading files: the error of each way a read fails, what is not a regular
// file refused at once, and the bytes read exactly as stored.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestReaders : public QObject
{
    Q_OBJECT

private slots:
    void readErrors_data();
    void readErrors();
    void readRefusesWhatIsNotAFile_data();
    void readRefusesWhatIsNotAFile();
    void readBytesExactly();
};

void TestReaders::readErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    QTest::newRow("missing file") << "F:\\JOHN\\EMAIL009.YMM" << ErrorKind::FileNotFound;
    QTest::newRow("missing directory") << "F:\\NOBODY\\EMAIL001.YMM" << ErrorKind::PathNotFound;
    QTest::newRow("a file on the way") << "F:\\JOHN.USR\\X" << ErrorKind::PathNotFound;
    QTest::newRow("a directory") << "F:\\JOHN" << ErrorKind::IsDirectory;
    QTest::newRow("unmapped drive") << "Q:\\JOHN.USR" << ErrorKind::DriveNotFound;
    QTest::newRow("no permission") << "F:\\JOHN\\SECRET" << ErrorKind::AccessDenied;
}

void TestReaders::readErrors()
{
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/SECRET", "x");
    QFile::setPermissions(po.hostPath("JOHN/SECRET"), QFile::WriteOwner);
    // As root too: without the capabilities that pass over permissions.
    const test::PermissionsBind bind;
    if (!bind.binds())
        QSKIP("this process cannot give up the capabilities that pass over permissions");
    QCOMPARE(kindThrown([&] { po.fs().openRead(path); }), kind);
    QCOMPARE(kindThrown([&] { po.fs().readAll(path); }), kind);
    QCOMPARE(kindThrown([&] { openInDirectory(po.fs(), path); }), kind);
    QVERIFY(!po.fs().exists(path) || kind == ErrorKind::IsDirectory || kind == ErrorKind::AccessDenied);
}

// Anyone who can write to the share can put something other than a file under
// a name the program reads. Each must fail at once: a FIFO opened the plain
// way waits for a writer, so the alarm ends a test that hangs.
void TestReaders::readRefusesWhatIsNotAFile_data()
{
    QTest::addColumn<QString>("entry"); // what JOHN\EMAIL001.YMM is
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    const QString message = QStringLiteral("F:\\JOHN\\EMAIL001.YMM");
    QTest::newRow("FIFO") << "fifo" << message << ErrorKind::Other;
    QTest::newRow("link to a file") << "link to a file" << message << ErrorKind::Other;
    QTest::newRow("link to a FIFO") << "link to a fifo" << message << ErrorKind::Other;
    QTest::newRow("link to a directory") << "link to a directory" << message << ErrorKind::Other;
    QTest::newRow("link to a device") << "link to a device" << message << ErrorKind::Other;
    QTest::newRow("socket") << "socket" << message << ErrorKind::Other;
    QTest::newRow("directory") << "directory" << message << ErrorKind::IsDirectory;
    QTest::newRow("device") << ""
                            << "C:\\dev\\null" << ErrorKind::Other;
}

void TestReaders::readRefusesWhatIsNotAFile()
{
    QFETCH(QString, entry);
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/EMAIL002.YMM", "a message");
    po.makeDirectory("JOHN/SUB");
    const QString host = po.hostPath("JOHN/EMAIL001.YMM");
    const QByteArray name = QFile::encodeName(host);
    const QByteArray fifo = QFile::encodeName(po.hostPath("JOHN/FIFO"));
    QCOMPARE(::mkfifo(fifo.constData(), 0666), 0);
    if (entry == u"fifo")
        QCOMPARE(::mkfifo(name.constData(), 0666), 0);
    else if (entry == u"link to a file")
        QCOMPARE(::symlink("EMAIL002.YMM", name.constData()), 0);
    else if (entry == u"link to a fifo")
        QCOMPARE(::symlink("FIFO", name.constData()), 0);
    else if (entry == u"link to a directory")
        QCOMPARE(::symlink("SUB", name.constData()), 0);
    else if (entry == u"link to a device")
        QCOMPARE(::symlink("/dev/null", name.constData()), 0);
    else if (entry == u"socket" && !makeSocket(host))
        QSKIP("no Unix socket can be bound here");
    else if (entry == u"directory")
        po.makeDirectory("JOHN/EMAIL001.YMM");

    ::alarm(10);
    const ErrorKind opened = kindThrown([&] { po.fs().openRead(path); });
    const ErrorKind read = kindThrown([&] { po.fs().readAll(path); });
    const ErrorKind inDirectory = kindThrown([&] { openInDirectory(po.fs(), path); });
    ::alarm(0);
    QCOMPARE(opened, kind);
    QCOMPARE(read, kind);
    QCOMPARE(inDirectory, kind);
    // What the entry points at is left as it was.
    QCOMPARE(po.readFile("JOHN/EMAIL002.YMM"), QByteArray("a message"));
}

void TestReaders::readBytesExactly()
{
    TestPostOffice po;
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    bytes = bytes.repeated(700); // more than one read buffer
    po.writeFile("john/EMAIL001.YMM", bytes);
    QCOMPARE(po.fs().readAll("F:\\JOHN\\EMAIL001.YMM"), bytes);
    const auto device = po.fs().openRead("F:\\JOHN\\EMAIL001.YMM");
    QVERIFY(device->isOpen());
    QCOMPARE(device->read(3), QByteArray("\x00\x01\x02", 3));
    QCOMPARE(device->size(), bytes.size());
    // The message view reads the tail of a long body after a seek, and the
    // rest where it left off.
    QVERIFY(device->seek(bytes.size() - 2));
    QCOMPARE(device->read(10), QByteArray("\xfe\xff", 2));
    QCOMPARE(device->read(1), QByteArray());
    QVERIFY(device->seek(3));
    QCOMPARE(device->readAll(), bytes.mid(3));
    // The same through the directory, the name stored in another case.
    for (const QString &name : {QStringLiteral("EMAIL001.YMM"), QStringLiteral("email001.ymm")}) {
        const auto inDirectory = po.fs().openDirectory("F:\\JOHN").openRead(name);
        QCOMPARE(inDirectory->size(), bytes.size());
        QCOMPARE(inDirectory->read(5), bytes.left(5));
        QCOMPARE(inDirectory->readAll(), bytes.mid(5));
    }
}

QTEST_GUILESS_MAIN(TestReaders)
#include "tst_Readers.moc"
