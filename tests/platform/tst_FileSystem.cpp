// SPDX-License-Identifier: MIT
// The front door's own questions about an entry: whether two paths name one
// entry, and when an entry last changed.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

class TestFileSystem : public QObject
{
    Q_OBJECT

private slots:
    void sameFile_data();
    void sameFile();
    void lastModified();
};

void TestFileSystem::sameFile_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");

    // F: is the post office, G: is F:\JOHN mapped once more; JOHN\HARD is a
    // hard link of JOHN\REPORT.DOC, JOHN\LINK a symbolic one.
    QTest::newRow("one path") << "F:\\JOHN\\REPORT.DOC"
                              << "F:\\JOHN\\REPORT.DOC" << true;
    QTest::newRow("other letter case") << "F:\\JOHN\\REPORT.DOC"
                                       << "f:\\john\\report.doc" << true;
    QTest::newRow("relative and with dots") << "F:\\JOHN\\REPORT.DOC"
                                            << "JOHN\\..\\JOHN\\.\\Report.Doc" << true;
    // Two different DOS paths and even different drives lead to the same host file, so comparing
    // the path texts would not do.
    QTest::newRow("another drive onto the directory") << "F:\\JOHN\\REPORT.DOC"
                                                      << "G:\\REPORT.DOC" << true;
    // A second name for the same file content counts as the same file.
    QTest::newRow("hard link") << "F:\\JOHN\\REPORT.DOC"
                               << "F:\\JOHN\\HARD" << true;
    // The link itself is compared and not what it points at, so it is a different entry.
    QTest::newRow("symbolic link") << "F:\\JOHN\\REPORT.DOC"
                                   << "F:\\JOHN\\LINK" << false;
    QTest::newRow("same name elsewhere") << "F:\\JOHN\\REPORT.DOC"
                                         << "F:\\MARY\\REPORT.DOC" << false;
    QTest::newRow("one missing") << "F:\\JOHN\\REPORT.DOC"
                                 << "F:\\JOHN\\MISSING.DOC" << false;
    // Even equal paths are not the same file when nothing is there.
    QTest::newRow("both missing") << "F:\\JOHN\\MISSING.DOC"
                                  << "F:\\JOHN\\MISSING.DOC" << false;
    // A letter that is not mapped gives false here and no error.
    QTest::newRow("unmapped drive") << "F:\\JOHN\\REPORT.DOC"
                                    << "Q:\\REPORT.DOC" << false;
}

void TestFileSystem::sameFile()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    TestPostOffice po;
    po.writeFile("JOHN/REPORT.DOC", "report");
    po.writeFile("MARY/REPORT.DOC", "report");
    QCOMPARE(::link(QFile::encodeName(po.hostPath("JOHN/REPORT.DOC")).constData(),
                    QFile::encodeName(po.hostPath("JOHN/HARD")).constData()),
             0);
    QCOMPARE(::symlink("REPORT.DOC", QFile::encodeName(po.hostPath("JOHN/LINK")).constData()), 0);
    // G is mapped onto a directory inside F, so the files in JOHN can be reached by two letters.
    FileSystem fs({{QChar(u'F'), po.root()}, {QChar(u'G'), po.hostPath("JOHN")}}, po.root());
    QCOMPARE(fs.sameFile(a, b), same);
    // The answer must not depend on the order of the two paths.
    QCOMPARE(fs.sameFile(b, a), same);
}

void TestFileSystem::lastModified()
{
    TestPostOffice po;
    po.writeFile("mary/EMAIL001.YMM", "one");
    po.makeDirectory("mary/EMAIL002.YTM");
    // Has a part below one second, so a result cut to whole seconds would not compare equal.
    const QDateTime when(QDate(1995, 3, 7), QTime(10, 30, 15, 250));
    // A file and a directory, because both kinds of entry are asked for their time below.
    for (const char *entry : {"mary/EMAIL001.YMM", "mary/EMAIL002.YTM"}) {
        const qint64 ms = when.toMSecsSinceEpoch();
        // Milliseconds are split into seconds and nanoseconds: the 250 left over become 250000000.
        const struct timespec times[2] = {{static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000},
                                          {static_cast<time_t>(ms / 1000), (ms % 1000) * 1000000}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(po.hostPath(entry)).constData(), times, 0), 0);
    }
    QCOMPARE(po.fs().lastModified("F:\\MARY\\email001.ymm"), when);
    QCOMPARE(po.fs().lastModified("F:\\Mary\\EMAIL002.YTM"), when);
    QCOMPARE(kindThrown([&] { po.fs().lastModified("F:\\MARY\\EMAIL003.YMM"); }), ErrorKind::FileNotFound);
}

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestFileSystem)
#include "tst_FileSystem.moc"
