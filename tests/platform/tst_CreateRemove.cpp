// SPDX-License-Identifier: MIT
// Creating and removing: a new file claims its name exclusively and is written
// whole or not at all; directories made and removed; what each refuses.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

// Drives createNew, remove, makeDirectory, removeDirectory and flushDirectory through the post
// office's FileSystem, then looks at the host directory itself. Paths are given in DOS form, often
// in another letter case than the stored name, so the tests also show that a name is found
// whatever its case. Refused operations are checked twice: by the error kind that kindThrown
// returns, and by the host entries being the same as before. A missing parent directory gives
// PathNotFound, while a missing last name gives FileNotFound.
class TestCreateRemove : public QObject
{
    Q_OBJECT

private slots:
    void createNew();
    void createNewRefusesTakenName_data();
    void createNewRefusesTakenName();
    void removeAndMakeDirectory();
    void removeDirectory();
};

void TestCreateRemove::createNew()
{
    TestPostOffice po;
    po.makeDirectory("mary");
    const QByteArray record = TestPostOffice::messageRecord("07-03-95", "JOHN", "Hallo", "Text");
    po.fs().createNew("F:\\MARY\\EMAIL001.YMS", record);
    // The whole listing is compared, not just the new name, so a helper file left behind by
    // createNew would fail here.
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{"EMAIL001.YMS"});
    QCOMPARE(po.readFile("mary/EMAIL001.YMS"), record);
    QCOMPARE(kindThrown([&] { po.fs().createNew("F:\\NOBODY\\EMAIL001.YMS", "x"); }), ErrorKind::PathNotFound);
}

void TestCreateRemove::createNewRefusesTakenName_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("path");

    QTest::newRow("same spelling") << "EMAIL001.YMS"
                                   << "F:\\MARY\\EMAIL001.YMS";
    QTest::newRow("other case") << "email001.yms"
                                << "F:\\MARY\\EMAIL001.YMS";
    // This row's tag is also read by the test, which makes a directory instead of a file for it;
    // the two texts must stay the same.
    QTest::newRow("a directory") << "Email001.YMS"
                                 << "F:\\MARY\\EMAIL001.YMS";
}

void TestCreateRemove::createNewRefusesTakenName()
{
    QFETCH(QString, stored);
    QFETCH(QString, path);
    TestPostOffice po;
    if (QByteArray(QTest::currentDataTag()) == "a directory")
        po.makeDirectory("mary/" + stored);
    else
        po.writeFile("mary/" + stored, "the first message");
    // One error kind covers a file in the same case, a file in another case and a directory: for
    // DOS the name is taken in all three.
    QCOMPARE(kindThrown([&] { po.fs().createNew(path, "the second message"); }), ErrorKind::FileExists);
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{stored});
    // A directory has no content to compare; for it the unchanged listing above is the whole
    // check.
    if (QFileInfo(po.hostPath("mary/" + stored)).isFile())
        QCOMPARE(po.readFile("mary/" + stored), QByteArray("the first message"));
}

void TestCreateRemove::removeAndMakeDirectory()
{
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMM", "one");
    po.fs().remove("F:\\MARY\\email001.ymm");
    QCOMPARE(hostEntries(po.hostPath("mary")), QStringList{});
    // The same file again, now gone: its directory still exists, so the kind is FileNotFound and
    // not PathNotFound.
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\MARY\\EMAIL001.YMM"); }), ErrorKind::FileNotFound);
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\NOBODY\\EMAIL001.YMM"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().remove("F:\\MARY"); }), ErrorKind::IsDirectory);
    QVERIFY(QFileInfo(po.hostPath("mary")).isDir());

    po.fs().makeDirectory("F:\\Anna");
    QVERIFY(QFileInfo(po.hostPath("Anna")).isDir());
    QVERIFY(po.fs().isDirectory("F:\\ANNA"));
    // The directory is stored as "mary"; if case were respected, a second directory "MARY" would
    // appear beside it and the listing below would show it.
    QCOMPARE(kindThrown([&] { po.fs().makeDirectory("F:\\MARY"); }), ErrorKind::FileExists);
    QCOMPARE(kindThrown([&] { po.fs().makeDirectory("F:\\NOBODY\\X"); }), ErrorKind::PathNotFound);
    // The list stands in parentheses because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces.
    QCOMPARE(hostEntries(po.root()), (QStringList{"Anna", "mary"}));
}

void TestCreateRemove::removeDirectory()
{
    TestPostOffice po;
    po.makeDirectory("mary/EMAIL001.YTM");
    po.writeFile("mary/EMAIL002.YTM/EMAIL002.YMS", "draft");
    po.writeFile("mary/EMAIL003.YMM", "three");
    po.fs().removeDirectory("F:\\MARY\\email001.ytm");
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL001.YTM"); }), ErrorKind::FileNotFound);
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\NOBODY\\EMAIL001.YTM"); }), ErrorKind::PathNotFound);
    // A directory that holds something, and a file, stay as they are.
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL002.YTM"); }), ErrorKind::Other);
    // Removing a file as a directory is refused with the same kind as a directory that is not
    // empty, so a caller can't tell the two apart by kind.
    QCOMPARE(kindThrown([&] { po.fs().removeDirectory("F:\\MARY\\EMAIL003.YMM"); }), ErrorKind::Other);
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL002.YTM", "EMAIL003.YMM"}));
    QCOMPARE(po.readFile("mary/EMAIL002.YTM/EMAIL002.YMS"), QByteArray("draft"));
    QCOMPARE(po.readFile("mary/EMAIL003.YMM"), QByteArray("three"));

    // Flushing is best effort: a directory that is not there is no error.
    po.fs().flushDirectory("F:\\MARY");
    po.fs().flushDirectory("F:\\NOBODY");
    // Drive Q is not mapped. changeDirectory answers that with DriveNotFound, but flushDirectory
    // must return without throwing.
    po.fs().flushDirectory("Q:\\");
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL002.YTM", "EMAIL003.YMM"}));
}

QTEST_GUILESS_MAIN(TestCreateRemove)
#include "tst_CreateRemove.moc"
