// SPDX-License-Identifier: MIT
// Names found without regard to letter case, component by component, and the
// remembered listings behind that lookup: what they may answer, and that a
// change after a listing is seen.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestNameCache : public QObject
{
    Q_OBJECT

private slots:
    void hostPathFindsStoredCase_data();
    void hostPathFindsStoredCase();
    void hostPathFollowsRenamedEntries();
    void lookupSeesChangesAfterListing_data();
    void lookupSeesChangesAfterListing();
};

void TestNameCache::hostPathFindsStoredCase_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // below the post office

    // Stored: john/EMAIL001.yms, john/Pref.yma, Mary/, Mary/MARY/, MARY.USR, mary.usr
    QTest::newRow("as stored") << "F:\\john\\EMAIL001.yms"
                               << "john/EMAIL001.yms";
    QTest::newRow("directory in other case") << "F:\\JOHN\\EMAIL001.yms"
                                             << "john/EMAIL001.yms";
    QTest::newRow("every level in other case") << "F:\\JOHN\\email001.YMS"
                                               << "john/EMAIL001.yms";
    QTest::newRow("missing file keeps its spelling") << "F:\\JOHN\\EMAIL002.YMS"
                                                     << "john/EMAIL002.YMS";
    QTest::newRow("below a missing directory") << "F:\\NEW\\Sub\\X"
                                               << "NEW/Sub/X";
    QTest::newRow("exact name preferred") << "F:\\mary.usr"
                                          << "mary.usr";
    QTest::newRow("exact name preferred, other") << "F:\\MARY.USR"
                                                 << "MARY.USR";
    QTest::newRow("several in other case: lowest code point") << "F:\\Mary.Usr"
                                                              << "MARY.USR";
    QTest::newRow("same name at two levels") << "F:\\mary\\mary"
                                             << "Mary/MARY";
    QTest::newRow("letters beyond ASCII")
        << QStringLiteral("F:\\JOHN\\ÜBERSICHT.TXT") << QStringLiteral("john/Übersicht.Txt");
    // U+212A KELVIN SIGN folds to an ASCII k.
    QTest::newRow("stored beyond ASCII, asked in ASCII") << "F:\\JOHN\\KEY.TXT" << QStringLiteral("john/\u212Aey.txt");
    QTest::newRow("root") << "F:\\"
                          << "";
}

void TestNameCache::hostPathFindsStoredCase()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestPostOffice po;
    po.writeFile("john/EMAIL001.yms", "x");
    po.writeFile("john/Pref.yma", "x");
    po.writeFile(QStringLiteral("john/Übersicht.Txt"), "x");
    po.writeFile(QStringLiteral("john/\u212Aey.txt"), "x");
    po.makeDirectory("Mary/MARY");
    po.writeFile("MARY.USR", "x");
    po.writeFile("mary.usr", "x");
    QCOMPARE(po.fs().hostPath(path), po.hostPath(expected));
    // Asked again (now from the cache) the answer is the same.
    QCOMPARE(po.fs().hostPath(path), po.hostPath(expected));
}

void TestNameCache::hostPathFollowsRenamedEntries()
{
    // Another workstation renames or replaces entries between two lookups.
    TestPostOffice po;
    po.writeFile("john/EMAIL001.YMM", "x");
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("john/EMAIL001.YMM"));

    QVERIFY(QDir(po.root()).rename("john", "John"));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/EMAIL001.YMM"));

    QVERIFY(QDir(po.hostPath("John")).rename("EMAIL001.YMM", "Email001.Ymm"));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/Email001.Ymm"));

    QVERIFY(QFile::remove(po.hostPath("John/Email001.Ymm")));
    QCOMPARE(po.fs().hostPath("F:\\JOHN\\email001.ymm"), po.hostPath("John/email001.ymm"));
    QVERIFY(!po.fs().exists("F:\\JOHN\\email001.ymm"));
}

void TestNameCache::lookupSeesChangesAfterListing_data()
{
    QTest::addColumn<QStringList>("stored");     // in mary/, whose last change is then ten seconds old
    QTest::addColumn<QString>("firstBy");        // what reads the directory first
    QTest::addColumn<QString>("change");         // what another program does to the directory then
    QTest::addColumn<bool>("restoreMtime");      // and whether it sets mary's mtime back as it was
    QTest::addColumn<QString>("expectedBefore"); // F:\MARY\EMAIL002.YMS before the change, below the post office
    QTest::addColumn<QString>("expectedAfter");

    const QStringList one{"EMAIL001.YMM"};
    const QStringList taken{"EMAIL001.YMM", "email002.yms"};
    for (const char *by : {"lookup", "lookup twice", "list"}) {
        QTest::addRow("created in other case, first by %s", by) << one << by << "create" << false << "mary/EMAIL002.YMS"
                                                                << "mary/email002.yms";
    }
    QTest::newRow("created in other case, mtime restored") << one << "lookup twice"
                                                           << "create" << true << "mary/EMAIL002.YMS"
                                                           << "mary/email002.yms";
    for (const char *by : {"lookup", "lookup twice"}) {
        QTest::addRow("removed, first by %s", by) << taken << by << "remove" << false << "mary/email002.yms"
                                                  << "mary/EMAIL002.YMS";
    }
    QTest::newRow("renamed to another case") << taken << "lookup twice"
                                             << "rename" << false << "mary/email002.yms"
                                             << "mary/Email002.Yms";
    QTest::newRow("directory replaced, mtime restored") << one << "lookup"
                                                        << "replace" << true << "mary/EMAIL002.YMS"
                                                        << "mary/email002.yms";
}

void TestNameCache::lookupSeesChangesAfterListing()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, firstBy);
    QFETCH(QString, change);
    QFETCH(bool, restoreMtime);
    QFETCH(QString, expectedBefore);
    QFETCH(QString, expectedAfter);
    TestPostOffice po;
    for (const QString &name : stored)
        po.writeFile("mary/" + name, "x");
    const struct timespec old = secondsAgo(10);
    setTimes(po.hostPath("mary"), old);
    const QString asked = "F:\\MARY\\EMAIL002.YMS";

    if (firstBy == u"list")
        QCOMPARE(po.fs().list("F:\\MARY\\EMAIL*.*"), stored);
    QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedBefore));
    if (firstBy == u"lookup twice")
        QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedBefore));

    if (change == u"create") {
        po.writeFile("mary/email002.yms", "x");
    } else if (change == u"remove") {
        QVERIFY(QFile::remove(po.hostPath("mary/email002.yms")));
    } else if (change == u"rename") {
        QVERIFY(QFile::rename(po.hostPath("mary/email002.yms"), po.hostPath("mary/Email002.Yms")));
    } else if (change == u"replace") {
        // A copy of the mailbox put in its place, as a restore from a backup does.
        QVERIFY(QDir(po.root()).rename("mary", "mary.old"));
        po.writeFile("mary/EMAIL001.YMM", "x");
        po.writeFile("mary/email002.yms", "x");
    }
    if (restoreMtime)
        setTimes(po.hostPath("mary"), old);

    QCOMPARE(po.fs().hostPath(asked), po.hostPath(expectedAfter));
    QCOMPARE(po.fs().exists(asked), expectedAfter != u"mary/EMAIL002.YMS");
}

QTEST_GUILESS_MAIN(TestNameCache)
#include "tst_NameCache.moc"
