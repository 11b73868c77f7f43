// SPDX-License-Identifier: MIT
// The outgoing directory of remote mail, one post office per case: the bytes
// of a file, which number it gets (other workstations played by fixture
// entries, some appearing between the listing and the publishing), the full
// directory, and failures that leave nothing behind.
#include "store/Delivery.h"
#include "store/Outgoing.h"
#include "store/Records.h"
#include "support/ShownOutcome.h"
#include "support/TestPostOffice.h"

#include <QFile>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace parcelo;
using namespace parcelo::store;
using test::MsgButtons;
using test::MsgIcon;
using test::TestPostOffice;

namespace {

// Entries of the outgoing directory; a name ending in a slash is a directory
// (a reservation).
void makeEntries(TestPostOffice &po, const QString &dir, const QStringList &names)
{
    for (const QString &name : names) {
        // The slash is just a marker and is cut off: "EMAIL000.YTM/" becomes the directory
        // outgoing/EMAIL000.YTM.
        if (name.endsWith(u'/'))
            po.makeDirectory(dir + u'/' + name.chopped(1));
        else
            po.writeFile(dir + u'/' + name, "An: x\r\n");
    }
}

// Backdates an entry by the given seconds, counted from the caller's now. Call it after the last
// change inside a directory, because creating an entry there renews the directory's own time.
void setAge(const TestPostOffice &po, const QString &relative, const QDateTime &now, qint64 seconds)
{
    const qint64 when = now.toSecsSinceEpoch() - seconds;
    const struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    // Access and modification time are both set, and a symbolic link would be changed itself
    // rather than its target. qFail records the failure but does not return from the test.
    if (::utimensat(AT_FDCWD, QFile::encodeName(po.hostPath(relative)).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        QTest::qFail("cannot set the modification time", __FILE__, __LINE__);
}

// Returns the 1000 names from 000 to 999 in order, so that an index into the list is also the
// number. The callers rely on this when they cut the list or replace single entries.
QStringList allNumbers(const QString &extension)
{
    QStringList names;
    for (int n = 0; n <= 999; ++n)
        names << MessageFileName(n, extension);
    return names;
}

// The id is the same in each case and just the display name varies, since that is what ends up in
// the "Von:" line. addUser also leaves JOHN and JOHN.USR in the post office, which fileBytes has
// to discount.
void logIn(TestPostOffice &po, const QString &name)
{
    po.session().CurrentUserId = QStringLiteral("JOHN");
    po.session().CurrentUserName = name;
    po.addUser(QStringLiteral("JOHN"), name);
}

} // namespace

// Sends remote mail through SendWANShown, or calls PublishNumberedFile directly, and judges the
// result by the files and by the message boxes recorded. Numbers run from 000 to 999, and the
// lowest free one is expected. Several tests take a snapshot of the post office before the call
// and compare it afterwards, which also reveals a leftover reservation, that is, a directory with
// the extension YTM. Boxes have to be announced before the call, because they are answered while
// it runs.
class TestOutgoing : public QObject
{
    Q_OBJECT

private slots:
    void fileBytes_data();
    void fileBytes();
    void numberSearch_data();
    void numberSearch();
    void publishAgainstOlderListing_data();
    void publishAgainstOlderListing();
    void fullDirectory_data();
    void fullDirectory();
    void failures_data();
    void failures();
    void postOfficeMadeCurrent();
};

void TestOutgoing::fileBytes_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    // The registry form "Miller, John" is turned round at the comma to "John Miller". A blank line
    // separates the headers from the text, and the text gets a closing line break.
    QTest::newRow("one line") << "Miller, John"
                              << "hans@example.org"
                              << "Gruss"
                              << "Hallo"
                              << QByteArray(
                                     "An: hans@example.org\r\nVon: John Miller\r\nSubject: Gruss\r\n\r\nHallo\r\n");
    // Unlike a mailbox record, this file has no quoted fields, so quotes in it need no escaping.
    QTest::newRow("quotes unchanged, lines kept")
        << "Miller, John"
        << "\"Hans\" <h@x>"
        << "Der \"Plan\""
        << "Er sagte \"ja\".\r\nZeile 2"
        << QByteArray("An: \"Hans\" <h@x>\r\nVon: John Miller\r\nSubject: Der \"Plan\"\r\n\r\n"
                      "Er sagte \"ja\".\r\nZeile 2\r\n");
    // Without a comma the name is written as it is, with ö as the single byte F6. The three line
    // breaks at the end are those of the empty subject line, the separating line and the empty
    // text.
    QTest::newRow("name without comma, ANSI umlauts, empty subject and text")
        << QStringLiteral("Jörg") << "j@x"
        << ""
        << "" << QByteArray("An: j@x\r\nVon: J\xF6rg\r\nSubject: \r\n\r\n\r\n");
    // The turn depends on the comma alone, not on a blank after it. The empty recipient still
    // leaves its "An: " line, so the number of header lines stays the same.
    QTest::newRow("comma without blank") << "Meier,Hans"
                                         << ""
                                         << "s"
                                         << "t" << QByteArray("An: \r\nVon: Hans Meier\r\nSubject: s\r\n\r\nt\r\n");
}

// The first remote message of a post office creates the directory and the
// file EMAIL000.OGM, and leaves nothing else behind.
void TestOutgoing::fileBytes()
{
    QFETCH(QString, sender);
    QFETCH(QString, to);
    QFETCH(QString, subject);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);

    TestPostOffice po;
    logIn(po, sender);
    QVERIFY(test::SendWANShown(po.session(), to, subject, text));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QVERIFY(po.dialogs().shown().isEmpty());
    QCOMPARE(po.readFile("outgoing/EMAIL000.OGM"), bytes);
    // The entries made by logIn are taken out, so what remains is the work of the call. A
    // reservation that was not given back would show up here.
    QStringList names = po.snapshot().keys();
    names.removeAll("JOHN");
    names.removeAll("JOHN.USR");
    QCOMPARE(names, QStringList({"outgoing", "outgoing/EMAIL000.OGM"}));
}

void TestOutgoing::numberSearch_data()
{
    QTest::addColumn<QString>("directory"); // as it exists already, in its stored case
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("published");

    QTest::newRow("empty directory") << "outgoing" << QStringList{} << "EMAIL000.OGM";
    QTest::newRow("after 000 and 001") << "outgoing" << QStringList{"EMAIL000.OGM", "EMAIL001.OGM"} << "EMAIL002.OGM";
    QTest::newRow("first gap") << "outgoing" << QStringList{"EMAIL000.OGM", "EMAIL002.OGM"} << "EMAIL001.OGM";
    // A number is taken by the name before the dot, whatever the extension or case: 000, 001 and
    // 002 are all used up here, though none of them is an OGM file.
    QTest::newRow("any extension or none")
        << "outgoing" << QStringList{"EMAIL000", "email001.txt", "EMAIL002.YMM"} << "EMAIL003.OGM";
    // Two digits, or a letter among the digits, do not make a number, so 000 is still free.
    QTest::newRow("other names take no number")
        << "outgoing" << QStringList{"EMAIL00.OGM", "EMAILX00.OGM", "README.TXT"} << "EMAIL000.OGM";
    // The existing directory must be used in its stored case; a second one in lower case would
    // break the snapshot comparison.
    QTest::newRow("directory stored in upper case") << "OUTGOING" << QStringList{"EMAIL000.OGM"} << "EMAIL001.OGM";
    // A reservation is a directory, yet it blocks its number just as a file does.
    QTest::newRow("another workstation's reservation")
        << "outgoing" << QStringList{"EMAIL000.YTM/", "EMAIL001.OGM"} << "EMAIL002.OGM";
    // mid(0, 999) keeps 000 to 998 and leaves 999 as the single free number.
    QTest::newRow("last number") << "outgoing" << allNumbers("OGM").mid(0, 999) << "EMAIL999.OGM";
}

void TestOutgoing::numberSearch()
{
    QFETCH(QString, directory);
    QFETCH(QStringList, entries);
    QFETCH(QString, published);

    TestPostOffice po;
    logIn(po, "Miller, John");
    po.makeDirectory(directory);
    makeEntries(po, directory, entries);
    const auto before = po.snapshot();

    test::SendWANShown(po.session(), "a@b", "s", "t");

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    auto after = po.snapshot();
    const QString file = directory + u'/' + published;
    // take also removes the new file from the map, so that the rest can be compared with the state
    // before the call.
    QCOMPARE(after.take(file), QByteArray("An: a@b\r\nVon: John Miller\r\nSubject: s\r\n\r\nt\r\n"));
    QCOMPARE(after, before); // nothing else changed: no second directory, no reservation left
}

void TestOutgoing::publishAgainstOlderListing_data()
{
    QTest::addColumn<QStringList>("meanwhile");
    QTest::addColumn<QString>("published");

    QTest::newRow("another workstation reserved 000") << QStringList{"EMAIL000.YTM/"} << "EMAIL001.OGM";
    QTest::newRow("another workstation published 000") << QStringList{"EMAIL000.OGM"} << "EMAIL001.OGM";
    QTest::newRow("000 taken in another case") << QStringList{"email000.ogm"} << "EMAIL001.OGM";
    QTest::newRow("000 taken under another extension") << QStringList{"EMAIL000.TMP"} << "EMAIL001.OGM";
    // The move to the next number has to repeat: 000 is blocked by a file, 001 by a reservation,
    // and 002 is the first that succeeds.
    QTest::newRow("000 and 001 gone") << QStringList{"EMAIL000.OGM", "EMAIL001.YTM/"} << "EMAIL002.OGM";
}

// The listing is a moment old when the file is published: entries that
// another workstation made since then move the file on to the next number.
void TestOutgoing::publishAgainstOlderListing()
{
    QFETCH(QStringList, meanwhile);
    QFETCH(QString, published);

    TestPostOffice po;
    po.makeDirectory("outgoing");
    makeEntries(po, "outgoing", meanwhile);

    // The number 0 is handed in although the directory already holds the entries from meanwhile,
    // as if it had been chosen before they appeared. Publishing must therefore check again by
    // itself, and it returns the name it really got, which can differ from the number asked for.
    QCOMPARE(PublishNumberedFile(po.session(), store::EnterPostOffice(po.session()), "outgoing\\", "OGM", 0,
                                 "An: me\r\n", QStringList{}),
             published);
    QCOMPARE(po.readFile("outgoing/" + published), QByteArray("An: me\r\n"));
    // Our own reservations are all given back; the other workstation's stay.
    for (const QString &name : QDir(po.hostPath("outgoing")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        QVERIFY2(meanwhile.contains(name + u'/'), qPrintable(name));
}

void TestOutgoing::fullDirectory_data()
{
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("1000 waiting files") << allNumbers("OGM");
    // Still 1000 numbers in use, but the two ends are held by other means: 999 by a reservation
    // directory and 000 by a bare name. The search must not take either for free.
    QStringList mixed = allNumbers("OGM");
    mixed[999] = "EMAIL999.YTM/";
    mixed[0] = "EMAIL000";
    QTest::newRow("the last number reserved, the first without extension") << mixed;
}

void TestOutgoing::fullDirectory()
{
    QFETCH(QStringList, entries);

    TestPostOffice po;
    logIn(po, "Miller, John");
    po.makeDirectory("outgoing");
    makeEntries(po, "outgoing", entries);
    const auto before = po.snapshot();

    po.dialogs().expectMessage("OUTGOING directory is Full");
    QVERIFY(!test::SendWANShown(po.session(), "a@b", "s", "t"));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // The expectation above also accepts a longer text, as the failures test shows, so the exact
    // wording is compared separately.
    QCOMPARE(po.dialogs().shown().at(0).text, QString("OUTGOING directory is Full"));
    QCOMPARE(po.dialogs().shown().at(0).title, QString("Error"));
    QCOMPARE(po.dialogs().shown().at(0).icon, MsgIcon::Stop);
    QCOMPARE(po.dialogs().shown().at(0).buttons, MsgButtons::Ok);
    // A refused message must leave the directory as it was, without a reservation from the
    // attempt.
    QCOMPARE(po.snapshot(), before);
}

void TestOutgoing::failures_data()
{
    QTest::addColumn<QString>("postOffice");
    QTest::addColumn<bool>("outgoingIsAFile");

    // The file is stored as OUTGOING and still stands in the way of the directory outgoing,
    // because names on the drive are compared without case.
    QTest::newRow("outgoing is a file") << "F:\\" << true;
    // This directory is not created by the test, so the call cannot get as far as making an
    // outgoing directory.
    QTest::newRow("post office gone") << "F:\\NOWHERE" << false;
}

void TestOutgoing::failures()
{
    QFETCH(QString, postOffice);
    QFETCH(bool, outgoingIsAFile);

    TestPostOffice po;
    logIn(po, "Miller, John");
    po.session().PostOfficeDir = postOffice;
    if (outgoingIsAFile)
        po.writeFile("OUTGOING", "not a directory");
    const auto before = po.snapshot();

    po.dialogs().expectMessage("Error in SendWAN: ");
    QVERIFY(!test::SendWANShown(po.session(), "a@b", "s", "t"));

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    const test::ShownBox box = po.dialogs().shown().at(0);
    QVERIFY2(box.text.size() > QStringLiteral("Error in SendWAN: ").size(), qPrintable(box.text)); // the system's text
    // The box carries the program's title here, while the full directory is reported under
    // "Error".
    QCOMPARE(box.title, kProgramTitle);
    // Neither failure may leave a trace: the blocking file keeps its content, and no missing
    // directory is created on the way.
    QCOMPARE(po.snapshot(), before);
}

// Wherever the workstation's current directory is, the file goes below the
// post office; a reservation that a stopped workstation left there long ago
// is swept, one of a moment ago is left alone.
void TestOutgoing::postOfficeMadeCurrent()
{
    TestPostOffice po;
    logIn(po, "Miller, John");
    po.makeDirectory("outgoing/EMAIL000.YTM");
    po.makeDirectory("outgoing/EMAIL001.YTM");
    // A half-written file inside, so that sweeping the reservation means removing a directory that
    // is not empty.
    po.writeFile("outgoing/EMAIL001.YTM/EMAIL001.OGM", "half");
    // Ages are counted from the fixture's clock, so the limit between fresh and stale does not
    // depend on how long the test takes.
    const QDateTime now = po.clock().now();
    setAge(po, "outgoing/EMAIL000.YTM", now, 60);
    setAge(po, "outgoing/EMAIL001.YTM/EMAIL001.OGM", now, 40 * 3600);
    // 40 hours against the 60 seconds of the other reservation. The directory is backdated after
    // the file was written into it, since that write gave it a new time.
    setAge(po, "outgoing/EMAIL001.YTM", now, 40 * 3600);
    // Leaves the post office's drive, so a file placed by current directory alone would not end up
    // below F.
    po.fs().changeDrive(u'C');
    po.session().HomeDrive = "F";

    test::SendWANShown(po.session(), "a@b", "s", "t");

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // The new file gets 002: the fresh reservation holds 000, and the stale one still counts for
    // this message, even though it is gone afterwards.
    QVERIFY(po.exists("outgoing/EMAIL002.OGM"));
    QVERIFY(po.exists("outgoing/EMAIL000.YTM"));
    QVERIFY(!po.exists("outgoing/EMAIL001.YTM"));
    // Entering the post office changes the current drive, and it stays changed after the call.
    QCOMPARE(po.fs().currentDrive(), QChar(u'F'));
}

QTEST_GUILESS_MAIN(TestOutgoing)
#include "tst_outgoing.moc"
