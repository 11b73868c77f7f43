// SPDX-License-Identifier: MIT
// The drive table and the current directories: the setting that maps drives,
// the directory the program starts in, each drive's current directory and
// native paths taken to the drive that covers them.
// Each case builds a small tree in a temporary post office and checks what
// the program would see, including the error kind.
#include "FileLayerTest.h"

// Follows a drive mapping from its setting text to its use: the text becomes a DriveTable, a
// FileSystem is built from such a table and a host start directory, and paths are then converted
// both ways between host and DOS form. Where the roots matter, a test builds its own FileSystem
// with a literal table; the others use the one in TestPostOffice, which starts at F:\. The state
// under test is the current drive plus one current directory for each drive, which must change
// independently and stay as they were after an error.
class TestDrives : public QObject
{
    Q_OBJECT

private slots:
    void drivesFromSetting_data();
    void drivesFromSetting();
    void malformedDriveSetting_data();
    void malformedDriveSetting();
    void startDirectory_data();
    void startDirectory();
    void perDriveCurrentDirectory();
    void changeDirectoryErrors_data();
    void changeDirectoryErrors();
    void fromNative_data();
    void fromNative();
};

void TestDrives::drivesFromSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QStringList>("expected"); // "L=root" in letter order

    // Drive C is mapped to the host's root even when the setting doesn't name it, so absolute host
    // paths have a DOS form by default.
    QTest::newRow("empty") << "" << QStringList{"C=/"};
    QTest::newRow("two drives") << "F=/srv/post;H=/home/jo" << QStringList{"C=/", "F=/srv/post", "H=/home/jo"};
    QTest::newRow("replaces C") << "C=/mnt/c" << QStringList{"C=/mnt/c"};
    // Blanks around the letter and the directory go, as do the colon after the letter and the
    // closing slash; the blank entry after the last semicolon counts as empty.
    QTest::newRow("lower-case letter, colon, blanks") << " f: = /srv/post/ ; " << QStringList{"C=/", "F=/srv/post"};
    // Resolved from left to right: the doubled slash shrinks to one, ".." takes back "post", and
    // the final "." adds nothing, which leaves /srv/mail.
    QTest::newRow("cleaned") << "F=/srv//post/../mail/." << QStringList{"C=/", "F=/srv/mail"};
    QTest::newRow("empty entries passed over") << ";F=/srv/post;; ;" << QStringList{"C=/", "F=/srv/post"};
}

void TestDrives::drivesFromSetting()
{
    QFETCH(QString, setting);
    QFETCH(QStringList, expected);
    const DriveTable table = FileSystem::drivesFromSetting(setting);
    QStringList got;
    // The comparison below depends on order, so the table has to iterate by letter, whatever the
    // order of entries in the setting.
    for (auto it = table.cbegin(); it != table.cend(); ++it)
        got << QString(it.key()) + u'=' + it.value();
    QCOMPARE(got, expected);
}

// An entry that maps no drive stops the caller with the entry named, instead
// of being skipped (or the last of two entries for one letter winning).
void TestDrives::malformedDriveSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("error");

    QTest::newRow("no =") << "garbage"
                          << "PARCELO_DRIVES: \"garbage\": not of the form letter=directory";
    QTest::newRow("colon for =") << "P:/path"
                                 << "PARCELO_DRIVES: \"P:/path\": not of the form letter=directory";
    // The first entry is valid, yet the whole setting is refused; no partly filled table is
    // returned.
    QTest::newRow("two letters") << "F=/a;GH=/y"
                                 << "PARCELO_DRIVES: \"GH=/y\": \"GH\" is no drive letter";
    QTest::newRow("a digit") << "1=/z"
                             << "PARCELO_DRIVES: \"1=/z\": \"1\" is no drive letter";
    QTest::newRow("no letter") << "=/x"
                               << "PARCELO_DRIVES: \"=/x\": \"\" is no drive letter";
    QTest::newRow("a letter outside A-Z")
        << QString::fromUtf8("Ä=/x") << QString::fromUtf8("PARCELO_DRIVES: \"Ä=/x\": \"Ä\" is no drive letter");
    // The entry is quoted without its trailing blank: it is trimmed before the message is built,
    // and what remains after "=" is empty.
    QTest::newRow("no directory") << "K= "
                                  << "PARCELO_DRIVES: \"K=\": no directory";
    QTest::newRow("relative directory") << "F=post"
                                        << "PARCELO_DRIVES: \"F=post\": \"post\" is no absolute directory";
    QTest::newRow("home not expanded") << "H=~/mail"
                                       << "PARCELO_DRIVES: \"H=~/mail\": \"~/mail\" is no absolute directory";
    // The empty entry between the two is passed over, and the message names the second entry for
    // P, not the first.
    QTest::newRow("a letter twice") << "P=/tmp/po;;P=/etc"
                                    << "PARCELO_DRIVES: \"P=/etc\": drive P: given twice";
    // Letters are compared after the colon and the case are normalised, so "p:" and "P" collide;
    // the message still quotes the entry as it was written.
    QTest::newRow("a letter twice, other spelling") << "p:=/tmp/po;P=/etc"
                                                    << "PARCELO_DRIVES: \"P=/etc\": drive P: given twice";
    // The built-in C=/ doesn't count as a first entry, since a single C entry may replace it; two
    // written ones are an error even though the second equals the default.
    QTest::newRow("C twice") << "C=/mnt/c;c=/"
                             << "PARCELO_DRIVES: \"c=/\": drive C: given twice";
}

void TestDrives::malformedDriveSetting()
{
    QFETCH(QString, setting);
    QFETCH(QString, error);
    try {
        const DriveTable table = FileSystem::drivesFromSetting(setting);
        QFAIL(qPrintable("accepted, " + QString::number(table.size()) + " drives"));
    } catch (const SystemError &e) {
        QCOMPARE(e.text(), error);
    }
}

void TestDrives::startDirectory_data()
{
    QTest::addColumn<QString>("start"); // below the temporary directory
    QTest::addColumn<QString>("currentDrive");
    QTest::addColumn<QString>("current");    // current directory of the current drive
    QTest::addColumn<QString>("otherDrive"); // a drive that must stay at its root

    // Drives: C=/, F=<tmp>/post, G=<tmp>/post/sub (nested: the longer root wins).
    QTest::newRow("drive root") << "post"
                                << "F"
                                << "F:\\"
                                << "G";
    QTest::newRow("below a drive") << "post/Mail/John"
                                   << "F"
                                   << "F:\\Mail\\John"
                                   << "G";
    QTest::newRow("nested drive wins") << "post/sub/x"
                                       << "G"
                                       << "G:\\x"
                                       << "F";
    // "postal" begins with the letters of F's root "post" but is no directory below it. A plain
    // prefix test would put it on F; it belongs to C, whose root covers everything.
    QTest::newRow("name that only starts like a root") << "postal"
                                                       << "C"
                                                       << ""
                                                       << "F";
}

void TestDrives::startDirectory()
{
    QFETCH(QString, start);
    QFETCH(QString, currentDrive);
    QFETCH(QString, current);
    QFETCH(QString, otherDrive);
    QTemporaryDir tmp;
    // Links in the temporary directory's own path are resolved first, so that the roots, the start
    // directory and the expected texts share one spelling.
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    // The directories post and post/sub are not created, so the drive has to be found from the
    // path's text. G's root is given with a closing slash to show that it is dropped, as the last
    // check expects.
    FileSystem fs({{u'C', "/"}, {u'F', base + "/post"}, {u'G', base + "/post/sub/"}}, base + u'/' + start);
    QCOMPARE(QString(fs.currentDrive()), currentDrive);
    // The temporary directory's name is known just at run time, so the row leaves the text empty.
    // For a base of /tmp/x the expected directory is C:\tmp\x\postal.
    if (current.isEmpty()) // on C: the whole host path
        current = "C:" + QString(base + u'/' + start).replace(u'/', u'\\');
    QCOMPARE(fs.currentDirectory(), current);
    QCOMPARE(fs.currentDirectory(otherDrive.at(0)), otherDrive + ":\\");
    QCOMPARE(fs.driveRoot(u'g'), base + "/post/sub");
}

void TestDrives::perDriveCurrentDirectory()
{
    TestPostOffice po;
    po.makeDirectory("post/mail");
    QTemporaryDir h;
    QDir(h.path()).mkdir("Docs");
    FileSystem fs({{u'C', "/"}, {u'F', po.root()}, {u'H', h.path()}}, po.root());

    // Changing H's directory leaves the current drive and F alone.
    fs.changeDirectory("H:\\DOCS");
    QCOMPARE(fs.currentDrive(), QChar(u'F'));
    QCOMPARE(fs.currentDirectory(), QString("F:\\"));
    // The directory is stored as "Docs", but the current directory keeps the spelling it was
    // changed to; only the drive letter is put in upper case.
    QCOMPARE(fs.currentDirectory(u'h'), QString("H:\\DOCS"));

    // Both paths are relative to the current drive F: the first leads to F:\POST\MAIL, and ".."
    // from there to F:\POST.
    fs.changeDirectory("POST\\MAIL");
    fs.changeDirectory("..");
    QCOMPARE(fs.currentDirectory(), QString("F:\\POST"));

    // Changing the drive brings back the directory H was given earlier; it does not start at H's
    // root again.
    fs.changeDrive(u'h');
    QCOMPARE(fs.currentDirectory(), QString("H:\\DOCS"));
    QCOMPARE(fs.absolute("x"), QString("H:\\DOCS\\x"));
    // On the way to the host the stored spelling "Docs" replaces "DOCS". No entry x exists there,
    // and it keeps the spelling it was given.
    QCOMPARE(fs.hostPath("x"), h.path() + "/Docs/x");
    QCOMPARE(fs.driveLetters(), (QList<QChar>{u'C', u'F', u'H'}));
}

void TestDrives::changeDirectoryErrors_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<ErrorKind>("kind");

    QTest::newRow("missing") << "F:\\NOWHERE" << ErrorKind::PathNotFound;
    QTest::newRow("below missing") << "F:\\NOWHERE\\DEEPER" << ErrorKind::PathNotFound;
    // A file and a missing name give the same kind, so this row tests the file case only as long
    // as addUser leaves JOHN.USR in the root.
    QTest::newRow("a file") << "F:\\JOHN.USR" << ErrorKind::PathNotFound;
    QTest::newRow("unmapped drive") << "Q:\\" << ErrorKind::DriveNotFound;
}

void TestDrives::changeDirectoryErrors()
{
    QFETCH(QString, path);
    QFETCH(ErrorKind, kind);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    QCOMPARE(kindThrown([&] { po.fs().changeDirectory(path); }), kind);
    // A failed change must leave the current directory alone; otherwise later relative paths would
    // resolve against a place that does not exist.
    QCOMPARE(po.fs().currentDirectory(), QString("F:\\"));
    QCOMPARE(kindThrown([&] { po.fs().changeDrive(u'q'); }), ErrorKind::DriveNotFound);
    QCOMPARE(po.fs().currentDrive(), QChar(u'F'));
}

void TestDrives::fromNative_data()
{
    QTest::addColumn<QString>("native"); // "<po>" stands for the post office root
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("accepted"); // acceptUserPath's answer

    QTest::newRow("drive root") << "<po>"
                                << "F:\\"
                                << "F:\\";
    QTest::newRow("below the drive") << "<po>/mail/John"
                                     << "F:\\mail\\John"
                                     << "F:\\mail\\John";
    // Cleaned before it is matched to a drive: "." and the doubled slash vanish, "x/.." cancels
    // out, and the closing slash is dropped.
    QTest::newRow("unclean") << "<po>//mail/./x/../John/"
                             << "F:\\mail\\John"
                             << "F:\\mail\\John";
    QTest::newRow("elsewhere: C") << "/usr/share"
                                  << "C:\\usr\\share"
                                  << "C:\\usr\\share";
    // An empty result from fromNative means there is no DOS form. acceptUserPath then hands the
    // text back as it came, so the user may type either kind of path.
    QTest::newRow("relative is no native path") << "mail/John"
                                                << ""
                                                << "mail/John";
    QTest::newRow("DOS path untouched") << "F:\\MAIL"
                                        << ""
                                        << "F:\\MAIL";
}

void TestDrives::fromNative()
{
    QFETCH(QString, native);
    QFETCH(QString, expected);
    QFETCH(QString, accepted);
    TestPostOffice po;
    native.replace("<po>", po.root());
    QCOMPARE(po.fs().fromNative(native), expected);
    QCOMPARE(po.fs().acceptUserPath(native), accepted);

    // Without a drive that covers it there is no DOS form.
    FileSystem noC({{u'F', po.root()}}, po.root());
    // With F as the only drive no root covers /usr/share, and the answer is an empty string, not
    // an error.
    QCOMPARE(noC.fromNative("/usr/share"), QString());
}

QTEST_GUILESS_MAIN(TestDrives)
#include "tst_Drives.moc"
