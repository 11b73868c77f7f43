// SPDX-License-Identifier: MIT
// The main list's store side: list lines whose file name column never moves,
// listing of one kind of message in directory order, reading a line from a
// message file and failing cleanly on every kind of broken one, and moving a
// message between mailbox and archive.
#include "platform/SystemError.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;
using test::TestPostOffice;

// Drives the store functions behind the main list against a throwaway TestPostOffice, so the cases
// share no files or session. Qt Test runs a slot once per row of its _data partner. Most file
// tests set the session's user id, put message files in that user's directory and pass the
// PostOffice from EnterPostOffice on to the function under test. Lines go both ways: they are
// built from fields or files, then taken apart again to get the path that moving a message needs.
class TestMailbox : public QObject
{
    Q_OBJECT

private slots:
    void toListDate_data();
    void toListDate();
    void listLine_data();
    void listLine();
    void listMessageFiles_data();
    void listMessageFiles();
    void readListLine();
    void readListLineFails_data();
    void readListLineFails();
    void archive_data();
    void archive();
    void removeMessage();
    void hasMailboxMessages_data();
    void hasMailboxMessages();

private:
    // Kept out of the slots section, because Qt Test would run a slot without parameters as a test
    // of its own.
    static void registerSenders(Session &s);
};

// Gives the reading tests names to find by user id. MARY and GONE are left out on purpose:
// readListLine needs one sender known through the session alone and one known nowhere.
void TestMailbox::registerSenders(Session &s)
{
    InsertRegistryLine(s.Registry, RegistryLine("Miller, John", "JOHN"));
    InsertRegistryLine(s.Registry, RegistryLine("Schmidt-Rottluff, Karl", "KARL"));
    InsertRegistryLine(s.Registry, RegistryLine(QStringLiteral("Müller, Jörg"), "JMUE"));
}

void TestMailbox::toListDate_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("listed");

    QTest::newRow("christmas") << "24-12-95"
                               << "24/12/95";
    // The digits keep their order and their zeros; just the separators change, so day and month
    // stay two characters wide.
    QTest::newRow("leading zeros") << "07-03-05"
                                   << "07/03/05";
}

void TestMailbox::toListDate()
{
    QFETCH(QString, stored);
    QFETCH(QString, listed);
    QCOMPARE(ToListDate(stored), listed);
}

void TestMailbox::listLine_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("line");

    // The layout in numbers: date 8 and a blank, sender 20 and a blank, then 30 up to the file
    // name, which therefore starts at index 60 (8+1+20+1+30).
    QTest::newRow("short fields padded") << "24-12-95"
                                         << "Miller, John"
                                         << "Hallo"
                                         << "EMAIL001.YMM"
                                         << "24/12/95 Miller, John         Hallo                         EMAIL001.YMM";
    QTest::newRow("unknown sender is 20 blanks")
        << "07-03-95"
        << ""
        << "Ohne Absender"
        << "EMAIL002.YMM"
        << "07/03/95                      Ohne Absender                 EMAIL002.YMM";
    // The sender has 22 characters and loses its last two, "rl". The subject is cut after
    // "vierzig", so a blank still stands before the file name.
    QTest::newRow("long sender and 40-character subject cut")
        << "07-03-95"
        << "Schmidt-Rottluff, Karl"
        << "Ein Betreff mit genau vierzig Zeichen!!!"
        << "EMAIL010.YMF"
        << "07/03/95 Schmidt-Rottluff, Ka Ein Betreff mit genau vierzig EMAIL010.YMF";
    // An empty date still yields both slashes, padded to 8 characters, so the columns after it
    // stay where they are.
    QTest::newRow("empty date still keeps the columns")
        << ""
        << "X"
        << "Y"
        << "EMAIL003.YMM"
        << "//       X                    Y                             EMAIL003.YMM";
}

void TestMailbox::listLine()
{
    QFETCH(QString, date);
    QFETCH(QString, sender);
    QFETCH(QString, subject);
    QFETCH(QString, fileName);
    QFETCH(QString, line);

    const QString built = MessageListLine(date, sender, subject, fileName);
    QCOMPARE(built, line);
    // kListFileColumn counts from 1 and indexOf from 0, hence the subtraction.
    QCOMPARE(built.indexOf(fileName), kListFileColumn - 1);
    QCOMPARE(ListLineFileName(built), fileName);
    QCOMPARE(ListLineDate(built), line.left(8));
    // The sender comes back as the whole 20-character column, blanks included: "X" returns with 19
    // blanks behind it. The final true makes leftJustified cut longer names as well, to match the
    // cut in the line.
    QCOMPARE(ListLineSender(built), sender.leftJustified(20, u' ', true));

    TestPostOffice po;
    po.session().CurrentUserId = "JOHN";
    // The path is relative to the post office, user id first, so it is good for use just with a
    // post office that has been entered.
    QCOMPARE(MessagePathOfLine(po.session(), built), "JOHN\\" + fileName);
}

void TestMailbox::listMessageFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("expected");

    // email004.ymm is expected between 001 and 010 and in its stored case: matching and sorting
    // ignore case, while the name itself is handed back unchanged. A case-sensitive sort would put
    // it last.
    QTest::newRow("mailbox") << "YMM" << QStringList{"EMAIL001.YMM", "email004.ymm", "EMAIL010.YMM"};
    QTest::newRow("archive") << "YMF" << QStringList{"EMAIL002.YMF"};
    // A kind without files gives an empty list, not an exception.
    QTest::newRow("nothing of that kind") << "OGM" << QStringList{};
}

void TestMailbox::listMessageFiles()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, expected);

    TestPostOffice po;
    // The post office lies below the drive root and is not current: entering
    // makes it current.
    po.session().PostOfficeDir = "F:\\MAIL";
    // Lower case on purpose: the directory is created as JOHN and must be found all the same.
    po.session().CurrentUserId = "john";
    // Written out of order, so that the expected order cannot come from the order of creation. The
    // other extensions, and the name without one, must stay out of the lists.
    for (const char *name : {"EMAIL010.YMM", "EMAIL002.YMF", "EMAIL003.YMS", "email004.ymm", "EMAIL001.YMM", "Pref.yma",
                             "REPORT.TXT", "EMAIL005"})
        po.writeFile(QStringLiteral("MAIL/JOHN/") + name, "\"07-03-95\",\"MARY\",\"s\",\"b\"\r\n");
    po.makeDirectory("MAIL/JOHN/SUB.YMX");

    QCOMPARE(ListMessageFiles(po.session(), EnterPostOffice(po.session()), kind), expected);
    QCOMPARE(po.fs().currentDirectory(), "F:\\MAIL");
}

void TestMailbox::readListLine()
{
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "MARY";
    registerSenders(s);
    // The comma inside the quoted subject must not end the field, and the line break inside the
    // text must not end the record. The sender is stored as "john" but registered as JOHN, so the
    // lookup has to ignore case.
    po.writeFile("MARY/EMAIL001.YMM", "\"24-12-95\",\"john\",\"Frohe Weihnachten, Mary\",\"Text\r\nmehr\"\r\n");
    // The literal is split before the "e" because that is a hex digit too: written in one piece,
    // the escape would swallow it. The bytes FC and DF are ü and ß in the ANSI code page.
    po.writeFile("MARY/EMAIL002.YMM", "\"25-12-95\",\"JMUE\",\"Gr\xfc\xdf"
                                      "e\",\"\"\r\n");
    // GONE has no registry line, so the sender column is expected blank while the message is still
    // listed.
    po.writeFile("MARY/EMAIL003.YMM", "\"26-12-95\",\"GONE\",\"Vom Ehemaligen\",\"x\"\r\n");
    // From herself, after start-up took her own entry off the registry list.
    s.CurrentUserName = "Smith, Mary";
    po.writeFile("MARY/EMAIL004.YMM", "\"27-12-95\",\"mary\",\"Failed Log-in Attempt\",\"x\"\r\n");
    // Something else made another directory current after the entry: the
    // lines are read in the post office entered all the same.
    const PostOffice office = EnterPostOffice(s);
    po.makeDirectory("MARY");
    // From here a plain relative MARY\EMAIL001.YMM would be looked for as
    // F:\MARY\MARY\EMAIL001.YMM, so the reads below succeed just because the path is resolved
    // against office.
    s.sys.fs.changeDirectory("F:\\MARY");

    QCOMPARE(ReadListLine(s, office, "EMAIL001.YMM"),
             "24/12/95 Miller, John         Frohe Weihnachten, Mary       EMAIL001.YMM");
    // Padding counts characters, not encoded bytes: the five of "Grüße" are followed by 25 blanks,
    // as for any other subject of five.
    QCOMPARE(ReadListLine(s, office, "EMAIL002.YMM"),
             QStringLiteral("25/12/95 Müller, Jörg         Grüße                         EMAIL002.YMM"));
    QCOMPARE(ReadListLine(s, office, "EMAIL003.YMM"),
             "26/12/95                      Vom Ehemaligen                EMAIL003.YMM");
    const UserNames index(s.Registry);
    // A line must come out the same with the ready-made index and without one, both for the user's
    // own messages and for an unknown sender. The cast is needed because the braced list must have
    // one element type, and a bare nullptr has a different one.
    for (const UserNames *names : {static_cast<const UserNames *>(nullptr), &index}) {
        QCOMPARE(ReadListLine(s, office, "EMAIL004.YMM", names),
                 "27/12/95 Smith, Mary          Failed Log-in Attempt         EMAIL004.YMM");
        QCOMPARE(ReadListLine(s, office, "EMAIL003.YMM", names),
                 "26/12/95                      Vom Ehemaligen                EMAIL003.YMM");
    }
}

void TestMailbox::readListLineFails_data()
{
    QTest::addColumn<int>("setup"); // 0 a file with these bytes, 1 a directory, 2 nothing at all
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("recordError"); // the record itself is short or open

    // A list line needs date, sender and subject, so a record that ends after the second field
    // counts as read past its end.
    QTest::newRow("fewer than three fields") << 0 << QByteArray("\"07-03-95\",\"JOHN\"\r\n") << true;
    QTest::newRow("empty file") << 0 << QByteArray() << true;
    QTest::newRow("no closing quote") << 0 << QByteArray("\"07-03-95\",\"JOHN\",\"Betreff ohne Ende") << true;
    // The length is given explicitly because the first byte is zero, which would otherwise end the
    // literal at once and repeat the empty file case.
    QTest::newRow("arbitrary bytes") << 0 << QByteArray("\x00\x1a\xff\xfe\x80\r\n\x01", 7) << true;
    QTest::newRow("a directory of that name") << 1 << QByteArray() << false;
    QTest::newRow("vanished file") << 2 << QByteArray() << false;
}

void TestMailbox::readListLineFails()
{
    QFETCH(int, setup);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, recordError);

    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    registerSenders(s);
    po.makeDirectory("JOHN");
    // With setup 2 neither branch runs: the user's directory exists, but the file does not.
    if (setup == 0)
        po.writeFile("JOHN/EMAIL001.YMM", bytes);
    else if (setup == 1)
        po.makeDirectory("JOHN/EMAIL001.YMM");

    try {
        const QString line = ReadListLine(s, EnterPostOffice(s), "EMAIL001.YMM");
        QFAIL(qPrintable("a line was made: " + line));
    } catch (const SystemError &e) {
        QVERIFY(!e.text().isEmpty());
        // PastEnd is kept for records that stop too early. For a directory or a missing file the
        // exact kind is left open, as long as it cannot be mistaken for a broken record.
        if (recordError)
            QCOMPARE(e.kind(), ErrorKind::PastEnd);
        else
            QVERIFY(e.kind() != ErrorKind::PastEnd);
    }
}

void TestMailbox::archive_data()
{
    QTest::addColumn<QString>("listKind");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");

    // listKind is the kind of the list the message is moved out of; the other kind becomes the new
    // extension, and the number 004 stays.
    QTest::newRow("mailbox to archive") << "YMM"
                                        << "EMAIL004.YMM"
                                        << "EMAIL004.YMF";
    QTest::newRow("archive back to mailbox") << "YMF"
                                             << "EMAIL004.YMF"
                                             << "EMAIL004.YMM";
}

void TestMailbox::archive()
{
    QFETCH(QString, listKind);
    QFETCH(QString, before);
    QFETCH(QString, after);

    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    const QByteArray record("\"07-03-95\",\"MARY\",\"Betreff\",\"Text\"\r\n");
    po.writeFile("JOHN/" + before, record);
    // A neighbour of the mailbox kind, there to show that just the named file is moved.
    po.writeFile("JOHN/EMAIL005.YMM", record);

    const PostOffice office = EnterPostOffice(s);
    const QString line = MessageListLine("07-03-95", "Mary", "Betreff", before);
    // Follows the list's own route: the path is cut out of the line, and the returned path names
    // the file at its new place, for example JOHN\EMAIL004.YMM becoming JOHN\EMAIL004.YMF.
    QCOMPARE(ArchiveMessageFile(s, office, MessagePathOfLine(s, line), listKind), "JOHN\\" + after);
    QVERIFY(!po.exists("JOHN/" + before));
    QCOMPARE(po.readFile("JOHN/" + after), record);
    QVERIFY(po.exists("JOHN/EMAIL005.YMM"));

    // The same name taken meanwhile by another copy of the program: never replaced.
    po.writeFile("JOHN/" + before, "neu");
    QVERIFY_THROWS_EXCEPTION(SystemError, ArchiveMessageFile(s, office, "JOHN\\" + before, listKind));
    // Both files are compared by content, since a refused move must leave the source in place as
    // well as the target.
    QCOMPARE(po.readFile("JOHN/" + after), record);
    QCOMPARE(po.readFile("JOHN/" + before), QByteArray("neu"));
}

void TestMailbox::removeMessage()
{
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    po.writeFile("JOHN/EMAIL001.YMM", "\"07-03-95\",\"MARY\",\"a\",\"b\"\r\n");
    po.writeFile("JOHN/EMAIL002.YMM", "\"07-03-95\",\"MARY\",\"c\",\"d\"\r\n");

    const PostOffice office = EnterPostOffice(s);
    RemoveMessageFile(s, office, "JOHN\\EMAIL001.YMM");
    QVERIFY(!po.exists("JOHN/EMAIL001.YMM"));
    QVERIFY(po.exists("JOHN/EMAIL002.YMM"));
    // Removing a message that is already gone is an error the caller hears of, not a silent
    // success.
    QVERIFY_THROWS_EXCEPTION(SystemError, RemoveMessageFile(s, office, "JOHN\\EMAIL001.YMM"));
}

void TestMailbox::hasMailboxMessages_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("expected");

    // Without entries not even the user's directory is created; the answer must then be false
    // rather than an exception.
    QTest::newRow("no user directory") << QStringList{} << false;
    QTest::newRow("empty directory") << QStringList{"JOHN/"} << false;
    QTest::newRow("archive and new mail only") << QStringList{"JOHN/EMAIL001.YMF", "JOHN/EMAIL002.YMS"} << false;
    // The lower-case name counts as well, so the check has to ignore case like the listing.
    QTest::newRow("a mailbox message") << QStringList{"JOHN/EMAIL001.YMF", "JOHN/email002.ymm"} << true;
}

void TestMailbox::hasMailboxMessages()
{
    QFETCH(QStringList, files);
    QFETCH(bool, expected);

    TestPostOffice po;
    po.session().CurrentUserId = "JOHN";
    for (const QString &f : files) {
        if (f.endsWith(u'/'))
            po.makeDirectory(f);
        else
            po.writeFile(f, "\"07-03-95\",\"MARY\",\"a\",\"b\"\r\n");
    }
    QCOMPARE(HasMailboxMessages(po.session(), EnterPostOffice(po.session())), expected);
}

// Runs the tests without a GUI application. The moc include after it is needed because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMailbox)
#include "tst_mailbox.moc"
