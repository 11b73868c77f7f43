// SPDX-License-Identifier: MIT
// The rename that never replaces: every way of the ladder, started at each
// step as the shares force it, moves the file and refuses a taken name.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"
#include "platform/NoReplaceRename.h"

// Moves files in a small tree and checks the directory and file contents afterwards, once for
// renames that must succeed and once for those that must be refused. Qt Test runs each test body
// once per row of its matching data function, and every row starts from a fresh TestPostOffice, so
// no row depends on another. The strategy column picks the path: a negative value goes through
// FileSystem::rename with drive paths, any other value calls renameWithoutReplacing directly on
// host paths.
class TestNoReplaceRename : public QObject
{
    Q_OBJECT

private slots:
    void rename_data();
    void rename();
    void renameRefusesTakenName_data();
    void renameRefusesTakenName();
};

void TestNoReplaceRename::rename_data()
{
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("after"); // entries of mary/

    const int fs = -1; // through FileSystem::rename
    QTest::newRow("extension") << fs << "F:\\MARY\\EMAIL001.YMS"
                               << "F:\\MARY\\EMAIL001.YMM" << QStringList{"EMAIL001.YMM", "EMAIL002.YMF"};
    QTest::newRow("source in other case") << fs << "F:\\mary\\email001.yms"
                                          << "F:\\MARY\\EMAIL001.YMF" << QStringList{"EMAIL001.YMF", "EMAIL002.YMF"};
    // The source itself must not count as the taken name when only the letter case differs. The
    // expected list is ordered, with capitals before small letters.
    QTest::newRow("letter case only") << fs << "F:\\MARY\\EMAIL001.YMS"
                                      << "F:\\MARY\\email001.yms" << QStringList{"EMAIL002.YMF", "email001.yms"};
    // The after column covers only mary, so the arrival in JOHN is proved by reading the target
    // back.
    QTest::newRow("into another directory") << fs << "F:\\MARY\\EMAIL001.YMS"
                                            << "F:\\JOHN\\EMAIL001.YMS" << QStringList{"EMAIL002.YMF"};
    // These rows carry bare file names, because the test body puts the host directory in front of
    // them.
    for (int s : {int(fileio::NoReplaceRename::LinkUnlink), int(fileio::NoReplaceRename::CheckThenRename)}) {
        QTest::addRow("fallback %d", s) << s << "EMAIL001.YMS"
                                        << "EMAIL001.YMM" << QStringList{"EMAIL001.YMM", "EMAIL002.YMF"};
    }
}

void TestNoReplaceRename::rename()
{
    QFETCH(int, strategy);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, after);
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMS", "one");
    po.writeFile("mary/EMAIL002.YMF", "two");
    po.makeDirectory("JOHN");
    // The negative marker is no enumerator, so it must be sorted out before the cast below.
    if (strategy < 0)
        po.fs().rename(from, to);
    else
        fileio::renameWithoutReplacing(po.hostPath("mary/" + from), po.hostPath("mary/" + to),
                                       fileio::NoReplaceRename(strategy));
    QCOMPARE(hostEntries(po.hostPath("mary")), after);
    // A target without a backslash is a bare name: EMAIL001.YMM is read as F:\MARY\EMAIL001.YMM.
    // The content "one" shows that the source file arrived, not its neighbour "two".
    QCOMPARE(po.fs().readAll(to.contains(u'\\') ? to : "F:\\MARY\\" + to), QByteArray("one"));
}

void TestNoReplaceRename::renameRefusesTakenName_data()
{
    QTest::addColumn<int>("strategy");
    QTest::addColumn<QString>("to");
    QTest::addColumn<ErrorKind>("kind");

    const int fs = -1;
    QTest::newRow("same spelling") << fs << "F:\\MARY\\EMAIL002.YMF" << ErrorKind::FileExists;
    QTest::newRow("other case") << fs << "F:\\MARY\\email002.ymf" << ErrorKind::FileExists;
    // Unlike a change of letter case, the identical spelling is refused, the source being its own
    // obstacle.
    QTest::newRow("onto itself") << fs << "F:\\MARY\\EMAIL001.YMS" << ErrorKind::FileExists;
    QTest::newRow("missing directory") << fs << "F:\\NOBODY\\EMAIL001.YMS" << ErrorKind::PathNotFound;
    QTest::newRow("unmapped drive") << fs << "Q:\\EMAIL001.YMS" << ErrorKind::DriveNotFound;
    for (int s : {int(fileio::NoReplaceRename::RenameAt2), int(fileio::NoReplaceRename::LinkUnlink),
                  int(fileio::NoReplaceRename::CheckThenRename)}) {
        QTest::addRow("strategy %d", s) << s << "EMAIL002.YMF" << ErrorKind::FileExists;
    }
}

void TestNoReplaceRename::renameRefusesTakenName()
{
    QFETCH(int, strategy);
    QFETCH(QString, to);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMS", "one");
    po.writeFile("mary/EMAIL002.YMF", "two");
    if (strategy < 0)
        QCOMPARE(kindThrown([&] { po.fs().rename("F:\\MARY\\EMAIL001.YMS", to); }), kind);
    else
        QCOMPARE(kindThrown([&] {
                     fileio::renameWithoutReplacing(po.hostPath("mary/EMAIL001.YMS"), po.hostPath("mary/" + to),
                                                    fileio::NoReplaceRename(strategy));
                 }),
                 kind);
    // Names alone would not reveal an overwritten file, so both contents are compared too.
    QCOMPARE(hostEntries(po.hostPath("mary")), (QStringList{"EMAIL001.YMS", "EMAIL002.YMF"}));
    QCOMPARE(po.readFile("mary/EMAIL001.YMS"), QByteArray("one"));
    QCOMPARE(po.readFile("mary/EMAIL002.YMF"), QByteArray("two"));
    // Here neither name exists, so the error must come from the missing source.
    QCOMPARE(kindThrown([&] { po.fs().rename("F:\\MARY\\EMAIL003.YMS", "F:\\MARY\\EMAIL003.YMM"); }),
             ErrorKind::FileNotFound);
}

QTEST_GUILESS_MAIN(TestNoReplaceRename)
#include "tst_NoReplaceRename.moc"
