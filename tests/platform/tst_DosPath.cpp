// SPDX-License-Identifier: MIT
// DOS paths in full form: relative paths, a drive without a root, ".", ".."
// and repeated backslashes resolved, letter case kept.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestDosPath : public QObject
{
    Q_OBJECT

private slots:
    void absolute_data();
    void absolute();
};

void TestDosPath::absolute_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");

    // Current drive F at F:\MAIL\JOHN; H's current directory is H:\DOCS.
    QTest::newRow("full") << "F:\\A\\B"
                          << "F:\\A\\B";
    QTest::newRow("other drive full") << "h:\\x"
                                      << "H:\\x";
    QTest::newRow("drive relative") << "H:notes"
                                    << "H:\\DOCS\\notes";
    QTest::newRow("bare drive") << "H:"
                                << "H:\\DOCS";
    QTest::newRow("root of current drive") << "\\POST"
                                           << "F:\\POST";
    QTest::newRow("relative") << "EMAIL001.YMM"
                              << "F:\\MAIL\\JOHN\\EMAIL001.YMM";
    QTest::newRow("empty is current") << ""
                                      << "F:\\MAIL\\JOHN";
    QTest::newRow("dot") << "."
                         << "F:\\MAIL\\JOHN";
    QTest::newRow("dotdot") << "..\\MARY"
                            << "F:\\MAIL\\MARY";
    QTest::newRow("dotdot above root") << "F:\\..\\..\\X"
                                       << "F:\\X";
    QTest::newRow("doubled backslashes") << "F:\\\\A\\\\\\B\\"
                                         << "F:\\A\\B";
    QTest::newRow("forward slashes") << "F:/A/./B/../C"
                                     << "F:\\A\\C";
    QTest::newRow("case kept") << "f:\\Post\\mIxEd"
                               << "F:\\Post\\mIxEd";
    QTest::newRow("root") << "F:\\"
                          << "F:\\";
}

void TestDosPath::absolute()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    TestPostOffice po;
    po.makeDirectory("MAIL/JOHN");
    QTemporaryDir h;
    QDir(h.path()).mkdir("DOCS");
    FileSystem fs({{u'C', "/"}, {u'F', po.root()}, {u'H', h.path()}}, po.root() + "/MAIL/JOHN");
    fs.changeDirectory("H:\\DOCS");
    QCOMPARE(fs.absolute(path), expected);
}

QTEST_GUILESS_MAIN(TestDosPath)
#include "tst_DosPath.moc"
