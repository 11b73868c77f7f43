// SPDX-License-Identifier: MIT
// The drive, directory and file lists on drives mapped onto temporary
// directories: which entries each shows, the patterns of the file list
// (several parts, and parts that could reach another directory), the lines
// of the directory list and how it moves, and the drive list's letters.
#include "dialogs/FileLists.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace parcelo;
using platform::FileSystem;

namespace {

void touch(const QString &path, const QByteArray &bytes = "x")
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class tst_FileLists : public QObject
{
    Q_OBJECT

    QTemporaryDir m_tmp;
    std::unique_ptr<FileSystem> m_fs;

    QString host(const QString &relative) const { return m_tmp.path() + u'/' + relative; }

private slots:
    void init()
    {
        // C: and F:, with a directory of every kind of entry on C:.
        QVERIFY(m_tmp.isValid());
        QDir root(m_tmp.path());
        QVERIFY(root.mkpath(QStringLiteral("c/MAIL/JOHN/SUB")));
        QVERIFY(root.mkpath(QStringLiteral("c/MAIL/Archiv")));
        QVERIFY(root.mkpath(QStringLiteral("f/POST")));
        touch(host(QStringLiteral("c/MAIL/REPORT.DOC")));
        touch(host(QStringLiteral("c/MAIL/brief.doc")));
        touch(host(QStringLiteral("c/MAIL/DATA.123")));
        touch(host(QStringLiteral("c/MAIL/README")));
        touch(host(QStringLiteral("c/MAIL/EMAIL001.YMM")));
        QVERIFY(root.mkpath(QStringLiteral("c/MAIL/FOLDER.DOC")));
        QVERIFY(QFile::link(host(QStringLiteral("c/MAIL/REPORT.DOC")), host(QStringLiteral("c/MAIL/LINK.DOC"))));
        QVERIFY(QFile::link(host(QStringLiteral("c/MAIL/JOHN")), host(QStringLiteral("c/MAIL/TOJOHN"))));
        QVERIFY(QFile::link(host(QStringLiteral("c/none")), host(QStringLiteral("c/MAIL/DANGLING.DOC"))));
        QCOMPARE(::mkfifo(QFile::encodeName(host(QStringLiteral("c/MAIL/PIPE.DOC"))).constData(), 0600), 0);
        // Names a share's other users may plant that would name another path
        // once joined to their directory.
        touch(host(QStringLiteral("c/MAIL/..\\VICTIM.USR")));
        touch(host(QStringLiteral("c/MAIL/F:X.DOC")));
        touch(host(QStringLiteral("c/MAIL/WILD*.DOC")));
        QVERIFY(root.mkpath(QStringLiteral("c/MAIL/..\\UP")));
        platform::DriveTable drives;
        drives.insert(u'C', host(QStringLiteral("c")));
        drives.insert(u'F', host(QStringLiteral("f")));
        m_fs = std::make_unique<FileSystem>(drives, host(QStringLiteral("c/MAIL")));
    }

    void cleanup()
    {
        m_fs.reset();
        QVERIFY(QDir(m_tmp.path()).removeRecursively());
        QVERIFY(QDir().mkpath(m_tmp.path()));
    }

    void listingOfOneKind()
    {
        QCOMPARE(m_fs->list(QStringLiteral("C:\\MAIL\\*.*"), FileSystem::EntryKind::Files),
                 (QStringList{"brief.doc", "DATA.123", "EMAIL001.YMM", "README", "REPORT.DOC"}));
        QCOMPARE(m_fs->list(QStringLiteral("C:\\MAIL\\*.*"), FileSystem::EntryKind::Directories),
                 (QStringList{"Archiv", "FOLDER.DOC", "JOHN", "TOJOHN"}));
        QVERIFY_THROWS_EXCEPTION(platform::SystemError,
                                 m_fs->list(QStringLiteral("C:\\GONE\\*.*"), FileSystem::EntryKind::Files));
    }

    void filePatterns_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QStringList>("shown");
        const QStringList all{"brief.doc", "DATA.123", "EMAIL001.YMM", "README", "REPORT.DOC"};
        QTest::newRow("all") << "*.*" << all;
        QTest::newRow("leading blank, as the pattern field starts") << " *.*" << all;
        QTest::newRow("empty is all") << "" << all;
        QTest::newRow("one extension, any case") << "*.DOC" << QStringList{"brief.doc", "REPORT.DOC"};
        QTest::newRow("several parts") << "*.d*; *.1*" << QStringList{"brief.doc", "DATA.123", "REPORT.DOC"};
        QTest::newRow("no extension") << "*." << QStringList{"README"};
        QTest::newRow("another directory") << "..\\*.*" << QStringList{};
        QTest::newRow("a subdirectory") << "JOHN\\*.*" << QStringList{};
        QTest::newRow("slash") << "../*.*" << QStringList{};
        QTest::newRow("a drive") << "F:*.*" << QStringList{};
        QTest::newRow("characters no name holds") << "*.<>|" << QStringList{};
        QTest::newRow("a bad part does not spoil a good one") << "..\\*.*;*.123" << QStringList{"DATA.123"};
    }

    void filePatterns()
    {
        QFETCH(QString, pattern);
        QFETCH(QStringList, shown);
        FileList list(nullptr, *m_fs, "AttachFile");
        list.setPattern(pattern);
        list.setPath(QStringLiteral("C:\\MAIL"));
        QCOMPARE(list.fileNames(), shown);
        // Changing the pattern shows the files anew.
        list.setPattern(QStringLiteral("*.*"));
        QCOMPARE(list.fileNames().size(), 5);
        list.setPattern(pattern);
        QCOMPARE(list.fileNames(), shown);
    }

    void fileSelection()
    {
        FileList list(nullptr, *m_fs, "AttachFile");
        list.setPath(QStringLiteral("C:\\MAIL"));
        QSignalSpy clicked(&list, &FileList::fileClicked);
        QSignalSpy activated(&list, &FileList::fileActivated);
        QCOMPARE(list.fileName(), QString());
        QCOMPARE(list.selectedIndex(), -1);
        // Enter without a selection chooses nothing.
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(activated.size(), 0);

        // The focus makes a line current without selecting it; the first
        // arrow selects that line (in a list of one, Down moves nowhere).
        list.setCurrentRow(2, QItemSelectionModel::NoUpdate);
        QCOMPARE(list.selectedIndex(), -1);
        QCOMPARE(clicked.size(), 0);
        QTest::keyClick(&list, Qt::Key_Down);
        QCOMPARE(list.fileName(), QStringLiteral("EMAIL001.YMM"));
        QCOMPARE(clicked.size(), 1);
        clicked.clear();

        list.selectFile(4);
        QCOMPARE(list.fileName(), QStringLiteral("REPORT.DOC"));
        QCOMPARE(clicked.size(), 0); // the program's selection is no click
        QTest::keyClick(&list, Qt::Key_Up);
        QCOMPARE(list.fileName(), QStringLiteral("README"));
        QCOMPARE(clicked.size(), 1);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(activated.size(), 1);

        // A click that selects is one click; a click on the file selected is
        // another.
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        clicked.clear();
        const QPoint first = list.visualItemRect(list.item(0)).center();
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(list.fileName(), QStringLiteral("brief.doc"));
        QCOMPARE(clicked.size(), 1);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, first);
        QCOMPARE(clicked.size(), 2);

        // Reading the directory anew drops the selection; a directory that
        // has gone is an error and an empty list.
        list.setPath(QStringLiteral("C:\\MAIL"));
        QCOMPARE(list.selectedIndex(), -1);
        QVERIFY_THROWS_EXCEPTION(platform::SystemError, list.setPath(QStringLiteral("C:\\GONE")));
        QCOMPARE(list.count(), 0);
        list.setPattern(QStringLiteral("*.DOC")); // never throws
        QCOMPARE(list.count(), 0);
    }

    void directoryLines()
    {
        DirList list(nullptr, *m_fs, "AttachDir");
        QSignalSpy changed(&list, &DirList::pathChanged);
        list.setPath(QStringLiteral("C:\\MAIL"));
        QCOMPARE(list.path(), QStringLiteral("C:\\MAIL"));
        QCOMPARE(changed.size(), 1);
        QStringList lines;
        for (int i = 0; i < list.count(); ++i)
            lines << list.item(i)->text();
        QCOMPARE(lines, (QStringList{"c:\\", "  MAIL", "    Archiv", "    FOLDER.DOC", "    JOHN", "    TOJOHN"}));
        QCOMPARE(list.highlightedPath(), QStringLiteral("C:\\MAIL"));

        // A click highlights a line, once; Enter opens it.
        QSignalSpy highlighted(&list, &DirList::entryHighlighted);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        const QRect johnLine = list.visualItemRect(list.item(4));
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, johnLine.center());
        QCOMPARE(highlighted.size(), 1);
        QCOMPARE(highlighted.at(0).at(0).toString(), QStringLiteral("C:\\MAIL\\JOHN"));
        QCOMPARE(list.path(), QStringLiteral("C:\\MAIL")); // highlighted, not opened
        // A click on the line highlighted already is a click again.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, johnLine.center());
        QCOMPARE(highlighted.size(), 2);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.path(), QStringLiteral("C:\\MAIL\\JOHN"));
        QCOMPARE(changed.size(), 2);
        QCOMPARE(list.count(), 4); // c:\, MAIL, JOHN, SUB

        // Up to the root by the keyboard; the root shows its directories.
        list.setCurrentRow(0);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.path(), QStringLiteral("C:\\"));
        QCOMPARE(list.item(1)->text(), QStringLiteral("  MAIL"));

        // The same path again reads the directory anew without a change;
        // opening it by Enter reports it, for the files to be read again.
        QDir().mkpath(host(QStringLiteral("c/NEW")));
        list.setPath(QStringLiteral("\\"));
        QCOMPARE(changed.size(), 3);
        QVERIFY(!list.findItems(QStringLiteral("  NEW"), Qt::MatchExactly).isEmpty());
        list.setCurrentRow(0);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(changed.size(), 4);
        QCOMPARE(list.path(), QStringLiteral("C:\\"));
    }

    void directoryThatHasGone()
    {
        DirList list(nullptr, *m_fs, "MoveDir");
        list.setPath(QStringLiteral("C:\\MAIL"));
        QSignalSpy failed(&list, &DirList::readFailed);
        list.setCurrentRow(2); // Archiv
        QVERIFY(QDir(host(QStringLiteral("c/MAIL/Archiv"))).removeRecursively());
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(failed.size(), 1);
        QVERIFY(!failed.at(0).at(0).toString().isEmpty());
        QCOMPARE(list.path(), QStringLiteral("C:\\MAIL"));
        QVERIFY(list.findItems(QStringLiteral("    Archiv"), Qt::MatchExactly).isEmpty());
        QVERIFY_THROWS_EXCEPTION(platform::SystemError, list.setPath(QStringLiteral("C:\\MAIL\\README")));
        QCOMPARE(list.path(), QStringLiteral("C:\\MAIL"));
    }

    void drives()
    {
        DriveList list(nullptr, *m_fs, "AttachDrive");
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.itemText(0), QStringLiteral("c:  ") + host(QStringLiteral("c")));
        QCOMPARE(list.itemText(1), QStringLiteral("f:  ") + host(QStringLiteral("f")));
        QSignalSpy changed(&list, &DriveList::driveChanged);
        QSignalSpy keys(&list, &DriveList::keyPressed);
        QVERIFY(list.setDrive(QStringLiteral("c:\\")));
        QCOMPARE(changed.size(), 0); // C: was selected already
        QVERIFY(!list.setDrive(QStringLiteral("q:")));
        QCOMPARE(list.drive(), QChar(u'C'));
        QVERIFY(list.setDrive(QStringLiteral("F:\\POST")));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).value<QChar>(), QChar(u'F'));

        // A letter typed selects its drive, and every key is reported.
        QTest::keyClick(&list, Qt::Key_C);
        QCOMPARE(list.drive(), QChar(u'C'));
        QCOMPARE(changed.size(), 2);
        QTest::keyClick(&list, Qt::Key_Return);
        QCOMPARE(list.drive(), QChar(u'C'));
        QCOMPARE(keys.size(), 2);
        QCOMPARE(keys.at(1).at(0).toInt(), int(Qt::Key_Return));
        // The keys that open the drop-down are no choice yet.
        QTest::keyClick(&list, Qt::Key_F4);
        QTest::keyClick(&list, Qt::Key_Down, Qt::AltModifier);
        QCOMPARE(keys.size(), 2);
        list.hidePopup();
    }
};

QTEST_MAIN(tst_FileLists)
#include "tst_filelists.moc"
