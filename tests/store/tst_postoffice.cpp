// SPDX-License-Identifier: MIT
// Entering the post office: which drive and directory the entry leaves
// current, which directory the store then works in (under DOS rules the
// current drive's, also where PostOfficeDir names another drive), the full
// paths below it, and the entries that fail. Then a store procedure given a
// PostOffice works there, whatever another command has made current since.
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QTest>

#include <optional>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;
using test::TestPostOffice;

class TestPostOfficeEntry : public QObject
{
    Q_OBJECT

private slots:
    void enter_data();
    void enter();
    void homeDriveAlone();
    void storeWorksWhereEntered();
};

void TestPostOfficeEntry::enter_data()
{
    // The post office's drive is F:, with F:\MAIL and H:\DOCS as directories;
    // the entry starts with `start` current (its drive and its directory).
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("homeDrive");
    QTest::addColumn<QString>("postOfficeDir");
    QTest::addColumn<QString>("directory"); // where the store works; empty: the entry fails
    QTest::addColumn<QChar>("currentDrive");
    QTest::addColumn<QString>("directoryOfF"); // F:'s own current directory afterwards
    QTest::addColumn<int>("error");            // ErrorKind, when it fails

    QTest::newRow("no home drive, the post office's drive current") << "F:\\"
                                                                    << ""
                                                                    << "F:\\MAIL"
                                                                    << "F:\\MAIL" << QChar(u'F') << "F:\\MAIL" << 0;
    QTest::newRow("the post office current already") << "F:\\MAIL"
                                                     << ""
                                                     << "f:\\mail"
                                                     << "F:\\MAIL" << QChar(u'F') << "F:\\MAIL" << 0;
    QTest::newRow("the drive root") << "F:\\MAIL"
                                    << ""
                                    << "F:\\"
                                    << "F:\\" << QChar(u'F') << "F:\\" << 0;
    QTest::newRow("home drive made current first") << "H:\\DOCS"
                                                   << "F"
                                                   << "F:\\MAIL"
                                                   << "F:\\MAIL" << QChar(u'F') << "F:\\MAIL" << 0;
    QTest::newRow("home drive in lower case") << "H:\\DOCS"
                                              << "f"
                                              << "F:\\MAIL"
                                              << "F:\\MAIL" << QChar(u'F') << "F:\\MAIL" << 0;
    // ChDir sets the directory of F: and leaves H: current: the store works
    // in H:'s current directory.
    QTest::newRow("post office on a drive that is not current") << "H:\\DOCS"
                                                                << ""
                                                                << "F:\\MAIL"
                                                                << "H:\\DOCS" << QChar(u'H') << "F:\\MAIL" << 0;
    QTest::newRow("home drive other than the post office's") << "F:\\"
                                                             << "H"
                                                             << "F:\\MAIL"
                                                             << "H:\\" << QChar(u'H') << "F:\\MAIL" << 0;
    QTest::newRow("post office not there") << "F:\\"
                                           << ""
                                           << "F:\\GONE"
                                           << "" << QChar(u'F') << "F:\\" << int(ErrorKind::PathNotFound);
    QTest::newRow("a file in its place") << "F:\\"
                                         << ""
                                         << "F:\\NOTE.TXT"
                                         << "" << QChar(u'F') << "F:\\" << int(ErrorKind::PathNotFound);
    QTest::newRow("home drive not mapped") << "F:\\MAIL"
                                           << "Q"
                                           << "F:\\MAIL"
                                           << "" << QChar(u'F') << "F:\\MAIL" << int(ErrorKind::DriveNotFound);
    QTest::newRow("post office on a drive not mapped") << "F:\\"
                                                       << ""
                                                       << "Q:\\MAIL"
                                                       << "" << QChar(u'F') << "F:\\" << int(ErrorKind::DriveNotFound);
}

void TestPostOfficeEntry::enter()
{
    QFETCH(QString, start);
    QFETCH(QString, homeDrive);
    QFETCH(QString, postOfficeDir);
    QFETCH(QString, directory);
    QFETCH(QChar, currentDrive);
    QFETCH(QString, directoryOfF);
    QFETCH(int, error);

    TestPostOffice po(u'F', {u'H'});
    po.makeDirectory("MAIL");
    po.makeDirectory("drive-h/DOCS");
    po.writeFile("NOTE.TXT", "x\r\n");
    platform::FileSystem &fs = po.fs();
    fs.changeDrive(start.at(0));
    fs.changeDirectory(start);
    Session &s = po.session();
    s.HomeDrive = homeDrive;
    s.PostOfficeDir = postOfficeDir;

    std::optional<PostOffice> entered;
    try {
        entered.emplace(EnterPostOffice(s));
    } catch (const SystemError &e) {
        QVERIFY2(directory.isEmpty(), qPrintable(e.text()));
        QCOMPARE(int(e.kind()), error);
        QVERIFY(!e.text().isEmpty());
    }
    if (!directory.isEmpty()) {
        QVERIFY(entered);
        QCOMPARE(entered->directory(), directory);
        const QString below = directory.endsWith(u'\\') ? directory : directory + u'\\';
        QCOMPARE(entered->path("ANNA\\EMAIL001.YMS"), below + "ANNA\\EMAIL001.YMS");
        QCOMPARE(fs.currentDirectory(), directory);
    }
    QCOMPARE(fs.currentDrive(), currentDrive);
    QCOMPARE(fs.currentDirectory(u'F'), directoryOfF);
    // PostOfficeDir is start-up's to settle; the entry leaves it as it was.
    QCOMPARE(s.PostOfficeDir, postOfficeDir);
}

// The loads that read nothing of the post office change the drive only.
void TestPostOfficeEntry::homeDriveAlone()
{
    TestPostOffice po(u'F', {u'H'});
    po.makeDirectory("MAIL");
    po.makeDirectory("drive-h/DOCS");
    platform::FileSystem &fs = po.fs();
    fs.changeDirectory("H:\\DOCS");
    Session &s = po.session();
    s.PostOfficeDir = "F:\\MAIL";

    MakeHomeDriveCurrent(s);
    QCOMPARE(fs.currentDrive(), QChar(u'F'));
    s.HomeDrive = "H";
    MakeHomeDriveCurrent(s);
    QCOMPARE(fs.currentDrive(), QChar(u'H'));
    QCOMPARE(fs.currentDirectory(u'H'), QString("H:\\DOCS"));
    QCOMPARE(fs.currentDirectory(u'F'), QString("F:\\"));
    s.HomeDrive = "Q";
    try {
        MakeHomeDriveCurrent(s);
        QFAIL("an unmapped home drive was made current");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::DriveNotFound);
    }
    QCOMPARE(fs.currentDrive(), QChar(u'H'));
}

// Entered once, the post office is where the store works, also after another
// command (a window's list, a second entry elsewhere) has made other drives
// and directories current.
void TestPostOfficeEntry::storeWorksWhereEntered()
{
    TestPostOffice po(u'F', {u'H'});
    po.writeFile("MAIL/ANNA.USR", TestPostOffice::registryRecord("Adams, Anna"));
    po.writeFile("MAIL/ANNA/EMAIL001.YMM", TestPostOffice::messageRecord("07-03-95", "ANNA", "Eins", "1"));
    po.makeDirectory("OTHER/ANNA");
    po.writeFile("OTHER/ANNA/EMAIL009.YMM", TestPostOffice::messageRecord("07-03-95", "ANNA", "Falsch", "9"));
    po.makeDirectory("drive-h/ANNA");
    Session &s = po.session();
    s.PostOfficeDir = "F:\\MAIL";
    s.CurrentUserId = "ANNA";
    const PostOffice office = EnterPostOffice(s);
    po.fs().changeDirectory("F:\\OTHER");
    po.fs().changeDrive(u'H');

    QCOMPARE(ListMessageFiles(s, office, "YMM"), QStringList{"EMAIL001.YMM"});
    QVERIFY(HasMailboxMessages(s, office));
    QCOMPARE(ArchiveMessageFile(s, office, "ANNA\\EMAIL001.YMM", "YMM"), QString("ANNA\\EMAIL001.YMF"));
    QVERIFY(po.exists("MAIL/ANNA/EMAIL001.YMF"));
    QVERIFY(!WriteRegistryFile(s, office, "BERT", "Bauer, Bert"));
    QCOMPARE(po.readFile("MAIL/BERT.USR"), TestPostOffice::registryRecord("Bauer, Bert"));
    ScanRegistry(s, office, {});
    QCOMPARE(s.Registry, QStringList({RegistryLine("Adams, Anna", "ANNA"), RegistryLine("Bauer, Bert", "BERT")}));

    // Nothing was read or written where the current directories are.
    QVERIFY(po.exists("OTHER/ANNA/EMAIL009.YMM"));
    QVERIFY(!po.exists("OTHER/BERT.USR"));
    QVERIFY(!po.exists("drive-h/BERT.USR"));
    QCOMPARE(po.fs().currentDrive(), QChar(u'H'));
    QCOMPARE(po.fs().currentDirectory(u'F'), QString("F:\\OTHER"));
}

QTEST_GUILESS_MAIN(TestPostOfficeEntry)
#include "tst_postoffice.moc"
