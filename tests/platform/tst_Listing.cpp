// SPDX-License-Identifier: MIT
// Wildcard listings: DOS patterns, the order by name without regard to case,
// names of no component passed over, and a missing directory.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestListing : public QObject
{
    Q_OBJECT

private slots:
    void list_data();
    void list();
    void listPassesOverNamesOfNoComponent_data();
    void listPassesOverNamesOfNoComponent();
    void listErrors();
};

void TestListing::list_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    // JOHN holds EMAIL002.YMM, email001.ymm, EMAIL010.YMF, EMAIL003, Sub/, Pref.yma, a.b.c, a.B.c, Ärger.txt
    const QStringList all{"a.B.c",        "a.b.c",    "email001.ymm",
                          "EMAIL002.YMM", "EMAIL003", "EMAIL010.YMF",
                          "Pref.yma",     "Sub",      QStringLiteral("Ärger.txt")};
    QTest::newRow("*.* lists files and directories, sorted") << "F:\\JOHN\\*.*" << all;
    QTest::newRow("*") << "F:\\JOHN\\*" << all;
    QTest::newRow("directory in other case") << "F:\\john\\*.YMM" << QStringList{"email001.ymm", "EMAIL002.YMM"};
    QTest::newRow("stem with any extension or none") << "F:\\JOHN\\EMAIL003.*" << QStringList{"EMAIL003"};
    QTest::newRow("stem taken by another extension") << "F:\\JOHN\\email010.*" << QStringList{"EMAIL010.YMF"};
    QTest::newRow("free stem") << "F:\\JOHN\\EMAIL004.*" << QStringList{};
    QTest::newRow("question marks") << "F:\\JOHN\\EMAIL00?.Y*" << QStringList{"email001.ymm", "EMAIL002.YMM"};
    QTest::newRow("exact name in other case") << "F:\\JOHN\\PREF.YMA" << QStringList{"Pref.yma"};
    QTest::newRow("relative to current directory") << "*.yma" << QStringList{"Pref.yma"};
    QTest::newRow("bare drive: its current directory") << "F:*.USR" << QStringList{};
    QTest::newRow("trailing backslash lists all") << "F:\\JOHN\\Sub\\" << QStringList{"inner.txt"};
    QTest::newRow("extension after the last dot") << "F:\\JOHN\\*.c" << QStringList{"a.B.c", "a.b.c"};
}

void TestListing::list()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    TestPostOffice po;
    for (const char *name : {"EMAIL002.YMM", "email001.ymm", "EMAIL010.YMF", "EMAIL003", "Pref.yma", "a.b.c", "a.B.c",
                             "Ärger.txt", "Sub/inner.txt"})
        po.writeFile(QStringLiteral("JOHN/") + name, "x");
    po.fs().changeDirectory("F:\\JOHN");
    QCOMPARE(po.fs().list(pattern), expected);
}

// Anyone who writes to the share can plant a name that joined to its
// directory names another path ("..\\BERND\\EMAIL001.YMS" is an ordinary name
// on a Linux directory), or bytes that are no UTF-8 and decode to the same
// text as another file's name. Every listing passes such a name over and
// tells it where asked; the lookup of a name in another case never finds it.
void TestListing::listPassesOverNamesOfNoComponent_data()
{
    QTest::addColumn<QByteArray>("stored"); // the name's bytes in JOHN's directory
    QTest::addColumn<bool>("listed");
    // How the passed-over list shows it: each byte that does not decode as
    // \xNN. Empty: as it decodes.
    QTest::addColumn<QString>("shown");

    QTest::newRow("a plain name") << QByteArray("EMAIL001.YMM") << true << "";
    QTest::newRow("an umlaut in UTF-8") << QByteArray("\xc3\x84rger.txt") << true << "";
    QTest::newRow("the replacement character itself") << QByteArray("Lat\xef\xbf\xbdn1.doc") << true << "";
    QTest::newRow("a path up and into another user's directory")
        << QByteArray("..\\BERND\\EMAIL001.YMS") << false << "";
    QTest::newRow("a backslash") << QByteArray("A\\B.YMM") << false << "";
    QTest::newRow("a colon") << QByteArray("C:EMAIL002.YMM") << false << "";
    QTest::newRow("a tab") << QByteArray("EMAIL003\t.YMM") << false << "";
    QTest::newRow("an escape") << QByteArray("\x1b[31mEMAIL004.YMM") << false << "";
    QTest::newRow("DEL") << QByteArray("EMAIL005.YMM\x7f") << false << "";
    QTest::newRow("a C1 control in UTF-8") << QByteArray("EMAIL006\xc2\x85.YMM") << false << "";
    QTest::newRow("Latin-1, no UTF-8") << QByteArray("Lat\xfcn1.doc") << false << "Lat\\xFCn1.doc";
    QTest::newRow("a UTF-8 sequence cut short") << QByteArray("EMAIL007.YM\xc3") << false << "EMAIL007.YM\\xC3";
    QTest::newRow("an overlong slash") << QByteArray("A\xc0\xaf"
                                                     "B.YMM")
                                       << false << "A\\xC0\\xAFB.YMM";
    QTest::newRow("a surrogate, then an umlaut")
        << QByteArray("\xed\xa0\x80\xc3\xa4.YMM") << false << "\\xED\\xA0\\x80\u00e4.YMM";
}

void TestListing::listPassesOverNamesOfNoComponent()
{
    QFETCH(QByteArray, stored);
    QFETCH(bool, listed);
    QFETCH(QString, shown);
    TestPostOffice po;
    po.writeFile("JOHN/EMAIL009.YMM", "x");
    po.writeFile("BERND/EMAIL001.YMS", "Bernds\r\n");
    const QByteArray host = QFile::encodeName(po.hostPath("JOHN")) + '/' + stored;
    const int fd = ::open(host.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // The temporary directory, removed by name, would not find it.
    const auto unplant = qScopeGuard([&] { ::unlink(host.constData()); });
    const QString name = QFile::decodeName(stored);
    QStringList expected = listed ? QStringList{name, "EMAIL009.YMM"} : QStringList{"EMAIL009.YMM"};
    expected.sort();
    const QStringList passedOver = listed ? QStringList{} : QStringList{shown.isEmpty() ? name : shown};

    QCOMPARE(FileSystem::isDirectoryComponent(stored), listed);
    QStringList unfit{"left from before"};
    QStringList all = po.fs().list("F:\\JOHN\\*.*", &unfit);
    all.sort();
    QCOMPARE(all, expected);
    QCOMPARE(unfit, passedOver);
    QStringList files = po.fs().list("F:\\JOHN\\*.*", FileSystem::EntryKind::Files, &unfit);
    files.sort();
    QCOMPARE(files, expected);
    QCOMPARE(unfit, passedOver);
    QCOMPARE(po.fs().list("F:\\JOHN\\*.*", FileSystem::EntryKind::Directories), QStringList{});
    // Asked for in another letter case, the name is found only where it is one.
    // (A name with a backslash, asked for, is a DOS path of its own.)
    const QString other = name.toLower() == name ? name.toUpper() : name.toLower();
    if (!name.contains(u'\\'))
        QCOMPARE(po.fs().exists("F:\\JOHN\\" + other), listed);
    QCOMPARE(po.readFile("BERND/EMAIL001.YMS"), QByteArray("Bernds\r\n"));
}

void TestListing::listErrors()
{
    TestPostOffice po;
    po.writeFile("JOHN.USR", "x");
    QCOMPARE(kindThrown([&] { po.fs().list("F:\\NOBODY\\*.*"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().list("F:\\JOHN.USR\\*.*"); }), ErrorKind::PathNotFound);
    QCOMPARE(kindThrown([&] { po.fs().list("Q:\\*.*"); }), ErrorKind::DriveNotFound);
}

QTEST_GUILESS_MAIN(TestListing)
#include "tst_Listing.moc"
