// SPDX-License-Identifier: MIT
// The post office as a confined directory: below it no link on the way is
// followed by anything that reads, writes, removes or renames; outside it a
// path is what it names.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestConfinedDirectory : public QObject
{
    Q_OBJECT

private slots:
    void noLinkFollowedInsideThePostOffice_data();
    void noLinkFollowedInsideThePostOffice();
    void linksFollowedOutsideThePostOffice();
};

// A link planted in the post office in place of a user's directory, or of a
// reservation, is an error for everything that reads, writes, removes or
// renames through it; what it points at stays as it was, and nothing of it is
// read.
void TestConfinedDirectory::noLinkFollowedInsideThePostOffice_data()
{
    QTest::addColumn<FileOperation>("operation");
    QTest::newRow("list it") << FileOperation([](FileSystem &fs) { fs.list("F:\\JOHN\\*.*"); });
    QTest::newRow("list its files") << FileOperation(
        [](FileSystem &fs) { fs.list("F:\\JOHN\\*.YMM", FileSystem::EntryKind::Files); });
    QTest::newRow("list it in another case") << FileOperation([](FileSystem &fs) { fs.list("F:\\john\\*.*"); });
    QTest::newRow("open it to read its files") << FileOperation([](FileSystem &fs) { fs.openDirectory("F:\\JOHN"); });
    QTest::newRow("open a file in it") << FileOperation([](FileSystem &fs) { fs.openRead("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("read a file in it") << FileOperation([](FileSystem &fs) { fs.readAll("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("read a file in it by positions")
        << FileOperation([](FileSystem &fs) { fs.openPositioned("F:\\JOHN\\email001.ymm"); });
    QTest::newRow("create a file") << FileOperation(
        [](FileSystem &fs) { fs.createNew("F:\\JOHN\\EMAIL002.YMS", "neu\r\n"); });
    QTest::newRow("make a directory") << FileOperation(
        [](FileSystem &fs) { fs.makeDirectory("F:\\JOHN\\EMAIL003.YTM"); });
    QTest::newRow("remove a directory") << FileOperation(
        [](FileSystem &fs) { fs.removeDirectory("F:\\JOHN\\EMAIL500.YTM"); });
    QTest::newRow("remove a file") << FileOperation([](FileSystem &fs) { fs.remove("F:\\JOHN\\EMAIL001.YMM"); });
    QTest::newRow("rename in it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\JOHN\\EMAIL001.YMM", "F:\\JOHN\\EMAIL001.YMF"); });
    QTest::newRow("rename into it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\MARY\\EMAIL001.YMM", "F:\\JOHN\\EMAIL009.YMS"); });
    QTest::newRow("rename out of it") << FileOperation(
        [](FileSystem &fs) { fs.rename("F:\\JOHN\\EMAIL001.YMM", "F:\\MARY\\EMAIL009.YMS"); });
    QTest::newRow("replace a file") << FileOperation(
        [](FileSystem &fs) { fs.writeReplace("F:\\JOHN\\Pref.yma", "\"1\"\r\n"); });
    QTest::newRow("a reservation that is a link")
        << FileOperation([](FileSystem &fs) { fs.createNew("F:\\MARY\\EMAIL004.YTM\\EMAIL004.YMS", "neu\r\n"); });
}

void TestConfinedDirectory::noLinkFollowedInsideThePostOffice()
{
    QFETCH(FileOperation, operation);
    TestPostOffice po; // confined to its root, as the program is
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QDir().mkpath(outside.filePath("EMAIL500.YTM")));
    QFile kept(outside.filePath("EMAIL001.YMM"));
    QVERIFY(kept.open(QIODevice::WriteOnly) && kept.write("keep me\r\n") == 9);
    kept.close();
    QFile pref(outside.filePath("Pref.yma"));
    QVERIFY(pref.open(QIODevice::WriteOnly) && pref.write("\"0\"\r\n") == 5);
    pref.close();
    QVERIFY(QFile::link(outside.path(), po.hostPath("JOHN")));
    po.writeFile("MARY/EMAIL001.YMM", "Marys\r\n");
    QVERIFY(QFile::link(outside.path(), po.hostPath("MARY/EMAIL004.YTM")));
    const QStringList before = QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    try {
        operation(po.fs());
        QFAIL("the operation went through the link");
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), SystemError::fromErrno(ELOOP).text());
    }
    QCOMPARE(QDir(outside.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QCOMPARE(po.readFile("MARY/EMAIL001.YMM"), QByteArray("Marys\r\n"));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me\r\n"));
    QVERIFY(pref.open(QIODevice::ReadOnly));
    QCOMPARE(pref.readAll(), QByteArray("\"0\"\r\n"));
}

// Outside the post office (another drive, a user's own directories) a path
// is what it names, links and all.
void TestConfinedDirectory::linksFollowedOutsideThePostOffice()
{
    TestPostOffice po(u'F', {u'H'});
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QFile::link(outside.path(), po.hostPath("drive-h/Dokumente")));
    // Drive H lies below F's root: here the post office is a directory beside it.
    po.makeDirectory("POST");
    po.fs().confineTo("F:\\POST");

    po.fs().createNew("H:\\Dokumente\\BRIEF.DOC", "Brief\r\n");
    po.fs().rename("H:\\Dokumente\\BRIEF.DOC", "H:\\Dokumente\\BRIEF2.DOC");
    QFile moved(outside.filePath("BRIEF2.DOC"));
    QVERIFY(moved.open(QIODevice::ReadOnly));
    QCOMPARE(moved.readAll(), QByteArray("Brief\r\n"));
}

QTEST_GUILESS_MAIN(TestConfinedDirectory)
#include "tst_ConfinedDirectory.moc"
