// SPDX-License-Identifier: MIT
// The replacing write, whole (writeReplace) and piece by piece
// (beginReplace): the new content or the old, never a short file; a link
// replaced, never written through; the temporary file gone after a failure,
// a dropped writer or a full disk; long names.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestReplaceWriter : public QObject
{
    Q_OBJECT

private slots:
    void writeReplace();
    void writeReplaceErrors();
    void writeReplaceReplacesLink_data();
    void writeReplaceReplacesLink();
    void writeReplaceFailureKeepsOldFile_data();
    void writeReplaceFailureKeepsOldFile();
    void writeReplaceOnFullDisk();
    void replaceWriterStreams_data();
    void replaceWriterStreams();
    void replaceWriterDroppedOrSpentKeepsOldFile_data();
    void replaceWriterDroppedOrSpentKeepsOldFile();
    void replaceLongNames_data();
    void replaceLongNames();

private:
    // The steps of replaceLongNames, which throw.
    void replaceLongName(TestPostOffice &po, const QString &path, const QString &host, const QString &name);
};

void TestReplaceWriter::writeReplace()
{
    TestPostOffice po;
    po.writeFile("john/pref.yma", "old content that is longer");
    QVERIFY(QFile::setPermissions(po.hostPath("john/pref.yma"), QFile::ReadOwner | QFile::WriteOwner));
    po.fs().writeReplace("F:\\JOHN\\Pref.yma", "new\r\n");
    // The stored name is the one replaced; no second file, no temporary left.
    QCOMPARE(hostEntries(po.hostPath("john")), QStringList{"pref.yma"});
    QCOMPARE(po.readFile("john/pref.yma"), QByteArray("new\r\n"));
    // A file kept from the other users of the share stays so.
    struct stat replaced;
    QCOMPARE(::stat(QFile::encodeName(po.hostPath("john/pref.yma")).constData(), &replaced), 0);
    QCOMPARE(replaced.st_mode & 0777, 0600u);

    // A new file is created as spelled and readable by the other workstations' users.
    po.fs().writeReplace("F:\\JOHN\\New.Yma", QByteArray());
    QCOMPARE(hostEntries(po.hostPath("john")), (QStringList{"New.Yma", "pref.yma"}));
    QCOMPARE(po.readFile("john/New.Yma"), QByteArray());
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(po.hostPath("john/New.Yma")).constData(), &st), 0);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    QCOMPARE(st.st_mode & 0777, 0666u & ~mask);
}

void TestReplaceWriter::writeReplaceErrors()
{
    TestPostOffice po;
    po.makeDirectory("JOHN");
    QCOMPARE(kindThrown([&] { po.fs().writeReplace("F:\\NOBODY\\Pref.yma", "x"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().writeReplace("F:\\john", "x"); }), ErrorKind::IsDirectory);
    QVERIFY(QFileInfo(po.hostPath("JOHN")).isDir());
}

void TestReplaceWriter::writeReplaceReplacesLink_data()
{
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("link to a file") << true;
    QTest::newRow("link to nowhere") << false;
}

void TestReplaceWriter::writeReplaceReplacesLink()
{
    QFETCH(bool, targetExists);
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QString elsewhere = po.hostPath("elsewhere.conf");
    if (targetExists)
        po.writeFile("elsewhere.conf", "important\n");
    QCOMPARE(::symlink(QFile::encodeName(elsewhere).constData(),
                       QFile::encodeName(po.hostPath("JOHN/Pref.yma")).constData()),
             0);

    po.fs().writeReplace("F:\\JOHN\\Pref.yma", "new\r\n");

    // The link itself is replaced by the file; what it pointed at is untouched.
    QVERIFY(!QFileInfo(po.hostPath("JOHN/Pref.yma")).isSymLink());
    QCOMPARE(po.readFile("JOHN/Pref.yma"), QByteArray("new\r\n"));
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"Pref.yma"});
    if (targetExists)
        QCOMPARE(po.readFile("elsewhere.conf"), QByteArray("important\n"));
    else
        QVERIFY(!QFileInfo::exists(elsewhere));
}

void TestReplaceWriter::writeReplaceFailureKeepsOldFile_data()
{
    QTest::addColumn<FileSystem::FaultStep>("step");
    QTest::addColumn<int>("nth");
    QTest::addColumn<int>("errorNumber");
    QTest::addColumn<bool>("fails");

    using S = FileSystem::FaultStep;
    QTest::newRow("disk full at once") << S::Write << 1 << ENOSPC << true;
    QTest::newRow("disk full after a part") << S::Write << 2 << ENOSPC << true;
    QTest::newRow("sync fails") << S::Sync << 1 << EIO << true;
    QTest::newRow("sync not supported") << S::Sync << 1 << EINVAL << false;
    QTest::newRow("close reports a late write error") << S::Close << 1 << EDQUOT << true;
    QTest::newRow("rename onto a file held open on a share") << S::Rename << 1 << EEXIST << true;
    QTest::newRow("rename refused") << S::Rename << 1 << EACCES << true;
}

void TestReplaceWriter::writeReplaceFailureKeepsOldFile()
{
    QFETCH(FileSystem::FaultStep, step);
    QFETCH(int, nth);
    QFETCH(int, errorNumber);
    QFETCH(bool, fails);
    TestPostOffice po;
    QByteArray old;
    for (int i = 0; i < 300; ++i)
        old.append(char(i));
    po.writeFile("JOHN/pref.yma", old);
    const QByteArray replacement = QByteArray("new record ").repeated(20000); // several pieces

    po.fs().setFault(FileSystem::Fault{step, errorNumber, nth});
    if (fails) {
        try {
            po.fs().writeReplace("F:\\JOHN\\Pref.yma", replacement);
            QFAIL("no SystemError was thrown");
        } catch (const SystemError &e) {
            QCOMPARE(e.text(), SystemError::fromErrno(errorNumber).text());
        }
    } else {
        po.fs().writeReplace("F:\\JOHN\\Pref.yma", replacement);
    }
    QVERIFY(!po.fs().faultPending());

    QCOMPARE(po.readFile("JOHN/pref.yma"), fails ? old : replacement);
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"pref.yma"}); // no temporary file left
}

void TestReplaceWriter::writeReplaceOnFullDisk()
{
    if (::geteuid() != 0)
        QSKIP("mounting a small disk needs the superuser");
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QByteArray dir = QFile::encodeName(po.hostPath("JOHN"));
    if (::mount("tmpfs", dir.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP(qPrintable(QStringLiteral("no tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno))));
    struct Unmount
    {
        QByteArray dir;
        ~Unmount() { ::umount2(dir.constData(), MNT_DETACH); }
    } unmount{dir};

    const QByteArray old = "\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" 3\",\"\"\r\n";
    po.writeFile("JOHN/Pref.yma", old);
    // Fill the disk to the last byte.
    QFile filler(po.hostPath("JOHN/filler"));
    QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    const QByteArray block(4096, 'x');
    while (filler.write(block) == block.size()) {
    }
    filler.close();

    try {
        po.fs().writeReplace("F:\\JOHN\\Pref.yma",
                             "\"-1\",\"-1\",\" 0\",\" 0\",\"\",\"-1\",\"\",\"\",\" 0\",\" 2\",\"\"\r\n");
        QFAIL("no SystemError was thrown");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::DiskFull);
    }
    QCOMPARE(po.readFile("JOHN/Pref.yma"), old);
    QCOMPARE(hostEntries(po.hostPath("JOHN")), (QStringList{"Pref.yma", "filler"}));
}

void TestReplaceWriter::replaceWriterStreams_data()
{
    QTest::addColumn<QList<qint64>>("pieces"); // sizes of the write() calls, in order
    const qint64 mib = 1 << 20;
    QTest::newRow("small pieces") << QList<qint64>{6, 0, 6};
    QTest::newRow("blocks of 32000 across mebibytes") << QList<qint64>(70, 32000);
    QTest::newRow("a mebibyte, then odd pieces") << QList<qint64>{mib, 1, mib - 1, 5};
    QTest::newRow("odd, then more than two mebibytes at once") << QList<qint64>{7, 2 * mib + 3, mib - 10, 32000};
}

void TestReplaceWriter::replaceWriterStreams()
{
    QFETCH(QList<qint64>, pieces);
    TestPostOffice po;
    po.writeFile("JOHN/report.doc", "old");
    QByteArray content;
    for (const qint64 piece : pieces) {
        for (qint64 i = 0; i < piece; ++i)
            content.append(char((content.size() * 7 + content.size() / 4096) % 253));
    }
    {
        ReplaceWriter writer = po.fs().beginReplace("F:\\JOHN\\REPORT.DOC");
        qint64 at = 0;
        for (const qint64 piece : pieces) {
            writer.write(content.constData() + at, piece);
            at += piece;
        }
        // Until the commit the old file stands; the new one is a hidden
        // temporary file that the sweeps recognise.
        QCOMPARE(po.readFile("JOHN/report.doc"), QByteArray("old"));
        const QStringList entries = hostEntries(po.hostPath("JOHN"));
        QCOMPARE(entries.size(), 2);
        QVERIFY2(FileSystem::isReplaceTemporary(entries.at(0)) && entries.at(0).startsWith(".report.doc."),
                 qPrintable(entries.at(0)));
        writer.commit();
        // Spent once committed.
        QCOMPARE(kindThrown([&] { writer.write("x", 1); }), ErrorKind::Other);
    }
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
    QCOMPARE(po.readFile("JOHN/report.doc"), content);
}

void TestReplaceWriter::replaceWriterDroppedOrSpentKeepsOldFile_data()
{
    QTest::addColumn<bool>("fails");
    QTest::addColumn<qint64>("second"); // size of the second write
    QTest::addColumn<bool>("secondFails");
    QTest::newRow("dropped without commit") << false << 1LL << false;
    // A write error shows where bytes go to the file: at the write that
    // completes a mebibyte, or at the commit that writes the rest.
    QTest::newRow("the write of a mebibyte fails") << true << qint64(1 << 20) << true;
    QTest::newRow("the rest fails at commit") << true << 1LL << false;
}

void TestReplaceWriter::replaceWriterDroppedOrSpentKeepsOldFile()
{
    QFETCH(bool, fails);
    QFETCH(qint64, second);
    QFETCH(bool, secondFails);
    TestPostOffice po;
    po.writeFile("JOHN/report.doc", "old");
    if (fails)
        po.fs().setFault(FileSystem::Fault{FileSystem::FaultStep::Write, ENOSPC, 1});
    const QByteArray bytes(second, 'b');
    {
        ReplaceWriter writer = po.fs().beginReplace("F:\\JOHN\\report.doc");
        writer.write("a", 1);
        if (secondFails)
            QCOMPARE(kindThrown([&] { writer.write(bytes.constData(), bytes.size()); }), ErrorKind::DiskFull);
        else
            writer.write(bytes.constData(), bytes.size());
        if (fails) {
            if (!secondFails)
                QCOMPARE(kindThrown([&] { writer.commit(); }), ErrorKind::DiskFull);
            QVERIFY(!po.fs().faultPending());
            // A writer that failed once writes nothing more and commits nothing.
            QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
            QCOMPARE(kindThrown([&] { writer.write("c", 1); }), ErrorKind::Other);
            QCOMPARE(kindThrown([&] { writer.commit(); }), ErrorKind::Other);
        }
    }
    QCOMPARE(hostEntries(po.hostPath("JOHN")), QStringList{"report.doc"});
    QCOMPARE(po.readFile("JOHN/report.doc"), QByteArray("old"));
}

// A name the file system takes is never refused because of its temporary
// name: near 255 bytes the part of the name in it is shortened, at a
// character's boundary, so that the sweeps still know it and every listing
// reads it back as it is.
void TestReplaceWriter::replaceLongNames_data()
{
    QTest::addColumn<QString>("name");
    // bytes: the length of the name in UTF-8.
    auto named = [](const QString &start, int bytes) {
        const QString tail = QStringLiteral(".doc");
        return start + QString(bytes - start.toUtf8().size() - tail.size(), u'a') + tail;
    };
    for (const int bytes : {233, 234, 240, 254, 255})
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(bytes))) << named(QString(), bytes);
    // Where 233 bytes of the name would end inside a character.
    QTest::newRow("255 bytes, a two-byte character at every cut") << named(QString(125, u'ä'), 255);
    QTest::newRow("255 bytes, a three-byte character across the cut") << named(QString(231, u'a') + u'€', 255);
    QTest::newRow("255 bytes, a four-byte character across the cut")
        << named(QString(230, u'a') + QString::fromUtf8("\xF0\x9F\x98\x80"), 255);
}

void TestReplaceWriter::replaceLongNames()
{
    QFETCH(QString, name);
    TestPostOffice po;
    po.makeDirectory("JOHN");
    const QString path = QStringLiteral("F:\\JOHN\\") + name;
    const QString host = po.hostPath("JOHN");
    try {
        replaceLongName(po, path, host, name);
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
}

void TestReplaceWriter::replaceLongName(TestPostOffice &po, const QString &path, const QString &host,
                                        const QString &name)
{
    po.fs().writeReplace(path, "first");
    QCOMPARE(hostEntries(host), QStringList{name});
    QCOMPARE(po.readFile("JOHN/" + name), QByteArray("first"));

    ReplaceWriter writer = po.fs().beginReplace(path);
    writer.write("second", 6);
    const QStringList entries = hostEntries(host);
    QCOMPARE(entries.size(), 2);
    const QString temporary = entries.at(entries.at(0) == name ? 1 : 0);
    const QByteArray bytes = QFile::encodeName(temporary);
    QVERIFY2(bytes.size() <= 255, qPrintable(QString::number(bytes.size())));
    QVERIFY2(FileSystem::isReplaceTemporary(temporary), qPrintable(temporary));
    // The whole of it is valid UTF-8: it reads back byte for byte.
    QCOMPARE(QString::fromUtf8(bytes).toUtf8(), bytes);
    QVERIFY(!temporary.contains(QChar::ReplacementCharacter));
    // It begins with the name, as much of it as there is room for beside a
    // random part of 64 bits (less than a character of the name may be
    // lost to the cut).
    const QString kept = temporary.mid(1, temporary.lastIndexOf(u'.', -5) - 1);
    QVERIFY2(name.startsWith(kept), qPrintable(temporary));
    QVERIFY2(kept.toUtf8().size() >= qMin(name.toUtf8().size(), 255 - 22 - 3), qPrintable(temporary));
    writer.commit();
    QCOMPARE(hostEntries(host), QStringList{name});
    QCOMPARE(po.readFile("JOHN/" + name), QByteArray("second"));
}

QTEST_GUILESS_MAIN(TestReplaceWriter)
#include "tst_ReplaceWriter.moc"
