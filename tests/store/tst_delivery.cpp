// SPDX-License-Identifier: MIT
// Delivery and the store side of polling, one post office per case: which
// number a message gets, what the file holds byte for byte, who is asked
// what, and that nothing is written where nothing may be. Other workstations
// are played by fixture files that appear between the listing and the
// publishing of a message (DeliverRecord takes the listing as an argument, as
// a delivery that listed a moment ago holds it).
#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/PickUp.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/ShownOutcome.h"
#include "support/TestPostOffice.h"

#include <QFileInfo>
#include <QMap>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;
using test::MsgButtons;
using test::MsgIcon;
using test::TestPostOffice;
using test::TreeSnapshot;

namespace {

const QString kConfirmation = QStringLiteral("Mitteilung versendet.");

// A name in a fixture list ending in a slash is made as a directory.
void makeEntries(TestPostOffice &po, const QString &dir, const QStringList &names)
{
    for (const QString &name : names) {
        if (name.endsWith(u'/'))
            po.makeDirectory(dir + u'/' + name.chopped(1));
        else
            po.writeFile(dir + u'/' + name, "earlier message " + name.toLatin1() + "\r\n");
    }
}

QStringList numbered(int from, int to, const QStringList &extensions)
{
    QStringList names;
    for (int n = from; n <= to; ++n)
        names.append(MessageFileName(n, extensions.at(n % extensions.size())));
    return names;
}

// A new message's name of `bytes` bytes in UTF-8 (a directory entry takes
// 255 at most): N... and ".YMS"; with `umlaut`, an "ä" in bytes 243 and 244,
// across the end of the longest stem a claim holds.
QString longName(int bytes, bool umlaut = false)
{
    const int stem = bytes - 4;
    if (!umlaut)
        return QString(stem, u'N') + ".YMS";
    return QString(242, u'N') + u'\u00e4' + QString(stem - 244, u'N') + ".YMS";
}

// A sender MARY on 7 March 1995 and three registered recipients, one of them
// without a directory.
void setUpOffice(TestPostOffice &po)
{
    Session &s = po.session();
    s.CurrentUserId = QStringLiteral("Mary");
    for (const auto &[name, id] : {std::pair{QStringLiteral("Miller, John"), QStringLiteral("JOHN")},
                                   {QStringLiteral("Schmidt, Anna"), QStringLiteral("ANNA")},
                                   {QStringLiteral("Müller, Jörg"), QStringLiteral("JMUE")}}) {
        po.addUser(id, name);
        InsertRegistryLine(s.Registry, RegistryLine(name, id));
    }
    po.writeFile("GHOST.USR", TestPostOffice::registryRecord("Geist, Gustav"));
    InsertRegistryLine(s.Registry, RegistryLine("Geist, Gustav", "GHOST"));
}

// Picks up `message` in Mary's directory and stops it dead between its two
// renames, as a machine that stops there: the claim is the first rename, the
// rename to .YMM the second.
void stopPickUpAfterTheClaim(TestPostOffice &po, const QString &message)
{
    po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Rename, 0, 2, false, true});
    try {
        PickUpMessage(po.session(), store::EnterPostOffice(po.session()), message);
        QFAIL("the pick-up did not stop");
    } catch (const platform::FileSystem::Stopped &) {
    } catch (const SystemError &e) {
        QFAIL(qPrintable("the claim failed: " + e.text()));
    }
}

} // namespace

class TestDelivery : public QObject
{
    Q_OBJECT

private slots:
    void numberSearch_data();
    void numberSearch();
    void fullMailbox_data();
    void fullMailbox();
    void deliverAgainstOlderListing_data();
    void deliverAgainstOlderListing();
    void recipientLookup_data();
    void recipientLookup();
    void deliveryById_data();
    void deliveryById();
    void recordBytes_data();
    void recordBytes();
    void distributionModeHasNoConfirmation();
    void errors_data();
    void errors();
    void staleReservations_data();
    void staleReservations();
    void sweepNeverFollowsALink_data();
    void sweepNeverFollowsALink();
    void findNewMessage_data();
    void findNewMessage();
    void pickUpMessage();
    void pickUpOntoTakenNumberOfFullMailbox();
    void pickUpOntoTakenNumberWhenTheClaimStays_data();
    void pickUpOntoTakenNumberWhenTheClaimStays();
    void pickUpOntoTakenNumberOfLargeMessage();
    void pickUpClaims_data();
    void pickUpClaims();
    void pickUpStoppedAfterTheClaim_data();
    void pickUpStoppedAfterTheClaim();
    void earlierVersionsClaims_data();
    void earlierVersionsClaims();
    void claimGivenBackOntoATakenName();
    void pickUpOfTheLongestNames_data();
    void pickUpOfTheLongestNames();
};

void TestDelivery::numberSearch_data()
{
    QTest::addColumn<QStringList>("existing"); // in JOHN's directory
    QTest::addColumn<QString>("delivered");

    QTest::newRow("empty mailbox") << QStringList{} << "EMAIL001.YMS";
    QTest::newRow("archived and mailbox message") << QStringList{"EMAIL001.YMF", "EMAIL002.YMM"} << "EMAIL003.YMS";
    QTest::newRow("first gap") << QStringList{"EMAIL001.YMM", "EMAIL003.YMS"} << "EMAIL002.YMS";
    QTest::newRow("another workstation's reservation")
        << QStringList{"EMAIL001.YMM", "EMAIL002.YTM/"} << "EMAIL003.YMS";
    QTest::newRow("lower-case names") << QStringList{"email001.ymm", "Email002.Ymf"} << "EMAIL003.YMS";
    // No message, and passed over by pick-up and the list, but its number is taken.
    QTest::newRow("a directory of a message's name") << QStringList{"EMAIL001.YMM", "EMAIL002.YMS/"} << "EMAIL003.YMS";
    QTest::newRow("any extension or none")
        << QStringList{"EMAIL001", "EMAIL002.DOC", "EMAIL003.", "EMAIL004.YMS"} << "EMAIL005.YMS";
    QTest::newRow("names that are no number")
        << QStringList{"EMAIL01.YMM", "EMAILX01.YMM", "MYEMAIL1.YMM", "EMAIL0011.YMM", "EMAIL000.YMM", "Pref.yma"}
        << "EMAIL001.YMS";
    QTest::newRow("last number") << numbered(1, 998, {"YMM", "YMF", "YMS"}) << "EMAIL999.YMS";
}

void TestDelivery::numberSearch()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, delivered);
    TestPostOffice po;
    setUpOffice(po);
    makeEntries(po, "JOHN", existing);
    TreeSnapshot expected = po.snapshot();
    expected.insert("JOHN/" + delivered, TestPostOffice::messageRecord("07-03-95", "Mary", "Hallo", "Text"));

    po.dialogs().expectMessage(kConfirmation);
    test::SendMailShown(po.session(), {}, "Miller, John", "Hallo", "Text");

    QCOMPARE(po.snapshot(), expected);
    QCOMPARE(po.dialogs().shown().at(0).title, QStringLiteral("Parcelo"));
    QCOMPARE(po.dialogs().shown().at(0).icon, MsgIcon::None);
}

void TestDelivery::fullMailbox_data()
{
    QTest::addColumn<QStringList>("existing");

    QTest::newRow("999 mailbox messages") << numbered(1, 999, {"YMM"});
    QTest::newRow("new, mailbox and archived") << numbered(1, 999, {"YMS", "YMM", "YMF"});
    QStringList reserved = numbered(1, 998, {"YMM", "YMF"});
    reserved.append("email999.ytm/");
    QTest::newRow("the last number reserved") << reserved;
}

void TestDelivery::fullMailbox()
{
    QFETCH(QStringList, existing);
    TestPostOffice po;
    setUpOffice(po);
    makeEntries(po, "JOHN", existing);
    const TreeSnapshot before = po.snapshot();

    po.dialogs().expectMessage("miller, john 's Mailbox is Full");
    test::SendMailShown(po.session(), {}, "miller, john ", "Hallo", "Text");

    QCOMPARE(po.snapshot(), before);
    QCOMPARE(po.dialogs().shown().size(), 1);
    QCOMPARE(po.dialogs().shown().at(0).title, QStringLiteral("Error"));
    QCOMPARE(po.dialogs().shown().at(0).icon, MsgIcon::Stop);
    QCOMPARE(po.dialogs().shown().at(0).buttons, MsgButtons::Ok);
}

void TestDelivery::deliverAgainstOlderListing_data()
{
    QTest::addColumn<QStringList>("listed");   // what the delivery's listing showed
    QTest::addColumn<QStringList>("appeared"); // what is there by the time it reserves
    QTest::addColumn<QString>("published");    // empty: full

    QTest::newRow("another workstation reserved the number")
        << QStringList{} << QStringList{"EMAIL001.YTM/"} << "EMAIL002.YMS";
    QTest::newRow("another message published under it")
        << QStringList{} << QStringList{"EMAIL001.YMS"} << "EMAIL002.YMS";
    QTest::newRow("and picked up already") << QStringList{} << QStringList{"EMAIL001.YMM"} << "EMAIL002.YMS";
    QTest::newRow("and archived already") << QStringList{} << QStringList{"EMAIL001.YMF"} << "EMAIL002.YMS";
    QTest::newRow("stored in another case")
        << QStringList{"EMAIL001.YMM"} << QStringList{"email002.ymm"} << "EMAIL003.YMS";
    QTest::newRow("several numbers gone")
        << QStringList{} << QStringList{"EMAIL001.YMS", "EMAIL002.YTM/", "EMAIL003.YMF"} << "EMAIL004.YMS";
    // The numbers come from the one listing: what it shows taken is not
    // tried, even where it has become free.
    QTest::newRow("numbers from the listing alone") << numbered(1, 998, {"YMM"}) << QStringList{} << "EMAIL999.YMS";
    QTest::newRow("last free number taken meanwhile")
        << numbered(1, 998, {"YMM"}) << QStringList{"EMAIL999.YMS"} << QString();
}

void TestDelivery::deliverAgainstOlderListing()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, appeared);
    QFETCH(QString, published);
    TestPostOffice po;
    setUpOffice(po);
    makeEntries(po, "JOHN", appeared);
    TreeSnapshot expected = po.snapshot();
    const QByteArray record = TestPostOffice::messageRecord("07-03-95", "Mary", "Neu", "Text");
    if (!published.isEmpty())
        expected.insert("JOHN/" + published, record);

    QCOMPARE(DeliverRecord(po.session(), store::EnterPostOffice(po.session()), "JOHN\\", record, listed), published);
    QCOMPARE(po.snapshot(), expected);
}

void TestDelivery::recipientLookup_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("bookInstalled");
    QTest::addColumn<QString>("pickName"); // what the address book answers; empty: cancel
    QTest::addColumn<QString>("pickId");
    QTest::addColumn<bool>("bookOpens");
    QTest::addColumn<QString>("directory"); // where the message lands; empty: nowhere

    QTest::newRow("as registered") << "Miller, John" << true << ""
                                   << "" << false << "JOHN";
    QTest::newRow("lower case") << "miller, john" << true << ""
                                << "" << false << "JOHN";
    QTest::newRow("trailing blanks") << "Schmidt, Anna   " << true << ""
                                     << "" << false << "ANNA";
    QTest::newRow("umlauts in another case") << QStringLiteral("MÜLLER, JÖRG") << true << ""
                                             << "" << false << "JMUE";
    QTest::newRow("leading blank, picked") << " Miller, John" << true << "Miller, John"
                                           << "JOHN" << true << "JOHN";
    QTest::newRow("unknown, picked") << "Anna" << true << "Schmidt, Anna"
                                     << "ANNA" << true << "ANNA";
    QTest::newRow("unknown, cancelled") << "Anna" << true << ""
                                        << "" << true << "";
    // The choice left from before (a user without a directory) must not be taken.
    QTest::newRow("no address book to show") << "Anna" << false << ""
                                             << "" << false << "";
}

void TestDelivery::recipientLookup()
{
    QFETCH(QString, typed);
    QFETCH(bool, bookInstalled);
    QFETCH(QString, pickName);
    QFETCH(QString, pickId);
    QFETCH(bool, bookOpens);
    QFETCH(QString, directory);
    TestPostOffice po;
    setUpOffice(po);
    Session &s = po.session();
    // A choice left from an earlier use of the address book.
    s.PickedUserName = QStringLiteral("Geist, Gustav");
    s.PickedUserId = QStringLiteral("GHOST");
    bool opened = false;
    test::AddressBook book;
    if (bookInstalled)
        book = [&]() -> std::optional<RegisteredUser> {
            opened = true;
            if (pickName.isEmpty())
                return std::nullopt;
            return RegisteredUser{pickName, pickId};
        };
    TreeSnapshot expected = po.snapshot();
    if (!directory.isEmpty()) {
        expected.insert(directory + "/EMAIL001.YMS",
                        TestPostOffice::messageRecord("07-03-95", "Mary", "Hallo", "Text"));
        po.dialogs().expectMessage(kConfirmation);
    }

    test::SendMailShown(s, {}, typed, "Hallo", "Text", book);

    QCOMPARE(opened, bookOpens);
    QCOMPARE(po.snapshot(), expected);
}

void TestDelivery::deliveryById_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");      // what the caller shows of the recipient
    QTest::addColumn<QString>("directory"); // where the message lands
    QTest::addColumn<QString>("box");

    const QString sent = kConfirmation;
    QTest::newRow("registered: the id, not the name") << "JOHN"
                                                      << "Schmidt, Anna"
                                                      << "JOHN" << sent;
    QTest::newRow("in another case") << "anna"
                                     << "Miller, John"
                                     << "ANNA" << sent;
    QTest::newRow("the user's own, not listed") << "mary"
                                                << "Miller, John"
                                                << "MARY" << sent;
    QTest::newRow("full mailbox: the registered name") << "FULL"
                                                       << "Voll, Vo"
                                                       << ""
                                                       << "Voll, Volker's Mailbox is Full";
    QTest::newRow("not registered: by name") << "OTTO"
                                             << "Miller, John"
                                             << "JOHN" << sent;
    QTest::newRow("empty: by name") << ""
                                    << "Miller, John"
                                    << "JOHN" << sent;
    // Registered (by other means) under ids that are no valid id: the
    // message goes by name, never to such a directory.
    QTest::newRow("with a blank") << "JO HN"
                                  << "Miller, John"
                                  << "JOHN" << sent;
    QTest::newRow("with a dot") << "J.DOE"
                                << "Miller, John"
                                << "JOHN" << sent;
    QTest::newRow("nine characters") << "ABCDEFGHI"
                                     << "Miller, John"
                                     << "JOHN" << sent;
    QTest::newRow("a drive") << "F:"
                             << "Miller, John"
                             << "JOHN" << sent;
    QTest::newRow("a control character") << "JO\tHN"
                                         << "Miller, John"
                                         << "JOHN" << sent;
}

// Delivery to an id (the sender of an answered message, an entry picked in
// the address book) when it is valid and registered, or the user's own;
// otherwise by name.
void TestDelivery::deliveryById()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, directory);
    QFETCH(QString, box);
    TestPostOffice po;
    setUpOffice(po);
    Session &s = po.session();
    po.makeDirectory("MARY");
    po.addUser("FULL", "Voll, Volker");
    InsertRegistryLine(s.Registry, RegistryLine("Voll, Volker", "FULL"));
    for (int n = 1; n <= 999; ++n)
        po.writeFile("FULL/" + MessageFileName(n, "YMM"), "x");
    for (const QString odd : {"JO HN", "J.DOE", "ABCDEFGHI", "F:", "JO\tHN"}) {
        InsertRegistryLine(s.Registry, RegistryLine("Sonder, Fall", odd));
        if (odd != u"F:")
            po.makeDirectory(odd);
    }
    TreeSnapshot expected = po.snapshot();
    if (!directory.isEmpty())
        expected.insert(directory + "/EMAIL001.YMS",
                        TestPostOffice::messageRecord("07-03-95", "Mary", "Hallo", "Text"));
    po.dialogs().expectMessage(box);

    QCOMPARE(test::SendMailShown(s, id, name, "Hallo", "Text"), !directory.isEmpty());

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().messages(), QStringList{box});
    QCOMPARE(po.snapshot(), expected);
}

void TestDelivery::recordBytes_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("subjectRead"); // field 3 as a reader gets it back

    QTest::newRow("lines") << "Hallo"
                           << "Zeile 1\r\nZeile 2\r\n"
                           << QByteArray("\"07-03-95\",\"Mary\",\"Hallo\",\"Zeile 1\r\nZeile 2\r\n\"\r\n") << "Hallo";
    QTest::newRow("quotes in the body") << "Zitat"
                                        << "Er sagte \"ja\", dann \"nein\"."
                                        << QByteArray("\"07-03-95\",\"Mary\",\"Zitat\",\"Er sagte \x7fja\x7f, dann "
                                                      "\x7fnein\x7f.\"\r\n")
                                        << "Zitat";
    QTest::newRow("quote in the subject")
        << "Re: \"Termin\", morgen"
        << "ok" << QByteArray("\"07-03-95\",\"Mary\",\"Re: 'Termin', morgen\",\"ok\"\r\n") << "Re: 'Termin', morgen";
    QTest::newRow("umlauts") << QStringLiteral("Grüße") << QStringLiteral("Öl für 5 €")
                             << QByteArray("\"07-03-95\",\"Mary\",\"Gr\xfc\xdf"
                                           "e\",\"\xd6l f\xfcr 5 \x80\"\r\n")
                             << QStringLiteral("Grüße");
    QTest::newRow("empty") << ""
                           << "" << QByteArray("\"07-03-95\",\"Mary\",\"\",\"\"\r\n") << "";
}

void TestDelivery::recordBytes()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, subjectRead);
    TestPostOffice po;
    setUpOffice(po);
    const QString callersBody = body;

    po.dialogs().expectMessage(kConfirmation);
    test::SendMailShown(po.session(), {}, "Miller, John", subject, body);

    QCOMPARE(body, callersBody);
    QCOMPARE(po.readFile("JOHN/EMAIL001.YMS"), bytes);
    const MessageRecord m = ReadMessage(po.session(), "F:\\JOHN\\EMAIL001.YMS");
    QCOMPARE(m.sender, QStringLiteral("Mary"));
    QCOMPARE(m.subject, subjectRead);
    QString shown = m.body;
    ReplaceChar(shown, QChar(127), u'"');
    QCOMPARE(shown, body);
}

void TestDelivery::distributionModeHasNoConfirmation()
{
    TestPostOffice po;
    setUpOffice(po);
    po.session().DistributionMode = true;
    test::SendMailShown(po.session(), {}, "Miller, John", "Rundschreiben", "An alle");
    test::SendMailShown(po.session(), {}, "Schmidt, Anna", "Rundschreiben", "An alle");
    QCOMPARE(po.dialogs().shown().size(), 0);
    QVERIFY(po.exists("JOHN/EMAIL001.YMS"));
    QVERIFY(po.exists("ANNA/EMAIL001.YMS"));
}

void TestDelivery::errors_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("postOffice");
    QTest::addColumn<QString>("homeDrive");
    QTest::addColumn<int>("errnoValue"); // whose system text follows the prefix

    QTest::newRow("registered without a directory") << "Geist, Gustav"
                                                    << "F:\\"
                                                    << "" << ENOENT;
    QTest::newRow("post office gone") << "Miller, John"
                                      << "F:\\GONE"
                                      << "" << ENOENT;
    QTest::newRow("home drive not mapped") << "Miller, John"
                                           << "F:\\"
                                           << "Q" << ENODEV;
    // A registry file "F:.USR" would make the post office itself a mailbox.
    QTest::newRow("registered id names a drive") << "Post, Amt"
                                                 << "F:\\"
                                                 << "" << ENOENT;
    // LARS's directory is a link out of the post office.
    QTest::newRow("mailbox is a link") << "Link, Lars"
                                       << "F:\\"
                                       << "" << ELOOP;
}

void TestDelivery::errors()
{
    QFETCH(QString, recipient);
    QFETCH(QString, postOffice);
    QFETCH(QString, homeDrive);
    QFETCH(int, errnoValue);
    TestPostOffice po;
    setUpOffice(po);
    InsertRegistryLine(po.session().Registry, RegistryLine("Post, Amt", "F:"));
    InsertRegistryLine(po.session().Registry, RegistryLine("Link, Lars", "LARS"));
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QFile::link(outside.path(), po.hostPath("LARS")));
    po.session().PostOfficeDir = postOffice;
    po.session().HomeDrive = homeDrive;
    const TreeSnapshot before = po.snapshot();

    const QString text = "Error in SendMail: " + SystemError::fromErrno(errnoValue).text();
    po.dialogs().expectMessage(text);
    test::SendMailShown(po.session(), {}, recipient, "Hallo", "Text");

    QCOMPARE(po.dialogs().messages(), QStringList{text}); // and no confirmation
    QCOMPARE(po.dialogs().shown().at(0).title, QStringLiteral("Email"));
    QCOMPARE(po.snapshot(), before);
    QVERIFY(QDir(outside.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestDelivery::staleReservations_data()
{
    QTest::addColumn<QString>("entry"); // below the post office; a trailing slash makes a directory
    QTest::addColumn<QString>("inner"); // a file inside it, or empty
    QTest::addColumn<qint64>("age");    // of the entry, seconds
    QTest::addColumn<qint64>("innerAge");
    QTest::addColumn<bool>("removed");

    const qint64 limit = 36 * 3600;
    QTest::newRow("36 hours less a minute") << "Mary/EMAIL004.YTM/"
                                            << "EMAIL004.YMS" << limit - 60 << limit - 60 << false;
    QTest::newRow("36 hours and a minute") << "Mary/EMAIL004.YTM/"
                                           << "EMAIL004.YMS" << limit + 60 << limit + 60 << true;
    QTest::newRow("empty, a week old") << "Mary/email005.ytm/"
                                       << "" << 7 * 24 * 3600LL << 0LL << true;
    QTest::newRow("as a file") << "Mary/EMAIL006.YTM"
                               << "" << limit + 60 << 0LL << true;
    QTest::newRow("old, with a new draft inside") << "Mary/EMAIL007.YTM/"
                                                  << "EMAIL007.YMS" << limit + 60 << 60LL << false;
    QTest::newRow("an old message") << "Mary/EMAIL008.YMM"
                                    << "" << 40 * 24 * 3600LL << 0LL << false;
    QTest::newRow("an old attachment") << "Mary/BRIEF.DOC"
                                       << "" << 40 * 24 * 3600LL << 0LL << false;
    QTest::newRow("another user's reservation") << "JOHN/EMAIL001.YTM/"
                                                << "EMAIL001.YMS" << limit + 60 << limit + 60 << false;
    // A directory under a claim's name is no claim (claims are files): it
    // goes as a reservation does, and so does an earlier version's claim.
    QTest::newRow("a directory named like a claim") << "Mary/EMAIL009.YTP0A1B2C3D/"
                                                    << "" << limit + 60 << 0LL << true;
    QTest::newRow("an earlier version's claim directory") << "Mary/EMAIL009.YTP/"
                                                          << "" << limit + 60 << 0LL << true;
    // A directory named like the claim of another name is no one's reservation either.
    QTest::newRow("a directory named like a claim of another name") << "Mary/NOTE.YTP0A1B2C3D/"
                                                                    << "" << limit + 60 << 0LL << false;
    QTest::newRow("and like an earlier version's") << "Mary/NOTE.YMSYTP0A1B2C3D/"
                                                   << "" << limit + 60 << 0LL << false;
    // What a replacing write leaves when its workstation stops before the rename.
    QTest::newRow("a temporary file, 37 hours old") << "Mary/.Pref.yma.5e1f09.YTW"
                                                    << "" << limit + 3600 << 0LL << true;
    QTest::newRow("a temporary file, an hour old") << "Mary/.Pref.yma.5e1f09.YTW"
                                                   << "" << 3600LL << 0LL << false;
    QTest::newRow("a hidden file of someone else's") << "Mary/.profile.bak"
                                                     << "" << limit + 3600 << 0LL << false;
}

void TestDelivery::staleReservations()
{
    QFETCH(QString, entry);
    QFETCH(QString, inner);
    QFETCH(qint64, age);
    QFETCH(qint64, innerAge);
    QFETCH(bool, removed);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    po.writeFile("Mary/EMAIL001.YMM", "a message\r\n");
    const QString path = entry.endsWith(u'/') ? entry.chopped(1) : entry;
    if (entry.endsWith(u'/'))
        po.makeDirectory(path);
    else
        po.writeFile(path, "something\r\n");
    const QDateTime now = po.clock().now();
    if (!inner.isEmpty()) {
        po.writeFile(path + u'/' + inner, "a draft\r\n");
        po.setAge(path + u'/' + inner, innerAge);
    }
    po.setAge(path, age);
    TreeSnapshot expected = po.snapshot();
    if (removed) {
        expected.remove(path);
        expected.remove(path + u'/' + inner);
    }
    // The sweep works wherever the program stands.
    po.fs().changeDirectory("F:\\JOHN");

    RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));

    QCOMPARE(po.snapshot(), expected);
}

// A link planted under a reservation's name, or inside a reservation, is an
// entry of its own: the sweep may take the link away once it is old itself,
// but never touches what it points at, however old that is.
void TestDelivery::sweepNeverFollowsALink_data()
{
    QTest::addColumn<QString>("link");     // below Mary's directory
    QTest::addColumn<bool>("toDirectory"); // the target outside: a directory of old files, or an old file
    QTest::addColumn<qint64>("linkAge");
    QTest::addColumn<bool>("linkRemoved");
    const qint64 old = 40 * 3600;
    QTest::newRow("a reservation's name, to a directory") << "EMAIL500.YTM" << true << 60LL << false;
    QTest::newRow("an old link, to a directory") << "EMAIL500.YTM" << true << old << true;
    QTest::newRow("an old link, to a file") << "EMAIL501.YTM" << false << old << true;
    QTest::newRow("inside an old reservation") << "EMAIL502.YTM/EMAIL502.YMS" << false << old << true;
}

void TestDelivery::sweepNeverFollowsALink()
{
    QFETCH(QString, link);
    QFETCH(bool, toDirectory);
    QFETCH(qint64, linkAge);
    QFETCH(bool, linkRemoved);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QDateTime now = po.clock().now();
    const qint64 old = 40 * 3600;

    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    const QString target = toDirectory ? outside.filePath("Documents") : outside.filePath("important.conf");
    const QString kept = toDirectory ? target + "/letter.txt" : target;
    if (toDirectory)
        QVERIFY(QDir().mkpath(target));
    QFile f(kept);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write("keep me\r\n") == 9);
    f.close();
    const qint64 when = now.toSecsSinceEpoch() - old;
    const struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(kept).constData(), times, 0), 0);
    QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(target).constData(), times, 0), 0);

    const QString relative = "Mary/" + link;
    if (relative.count(u'/') > 1)
        po.makeDirectory(relative.section(u'/', 0, 1));
    QVERIFY(QFile::link(target, po.hostPath(relative)));
    po.setAge(relative, linkAge);
    if (relative.count(u'/') > 1)
        po.setAge(relative.section(u'/', 0, 1), old);

    QString error;
    try {
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
    } catch (const platform::SystemError &e) {
        error = e.text();
    }

    QFile again(kept);
    QVERIFY2(again.open(QIODevice::ReadOnly), "the sweep removed a file outside the post office");
    QCOMPARE(again.readAll(), QByteArray("keep me\r\n"));
    if (toDirectory)
        QVERIFY(QFileInfo(target).isDir());
    QCOMPARE(QFileInfo(po.hostPath(relative)).isSymLink(), !linkRemoved);
    QVERIFY2(error.isEmpty(), qPrintable(error));
}

void TestDelivery::findNewMessage_data()
{
    QTest::addColumn<QStringList>("entries"); // in Mary's directory
    QTest::addColumn<QString>("found");

    QTest::newRow("nothing new") << QStringList{"EMAIL001.YMM", "EMAIL002.YMF"} << "";
    QTest::newRow("oldest first") << QStringList{"EMAIL003.YMS", "EMAIL002.YMS", "EMAIL001.YMM"} << "EMAIL002.YMS";
    QTest::newRow("stored in lower case") << QStringList{"email004.yms"} << "email004.yms";
    QTest::newRow("a delivery under way") << QStringList{"EMAIL001.YTM/", "EMAIL001.YTM/EMAIL001.YMS"} << "";
}

void TestDelivery::findNewMessage()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, found);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    makeEntries(po, "Mary", entries);
    // Another window left the program on another drive and directory.
    po.session().HomeDrive = QStringLiteral("F");
    po.fs().changeDirectory("F:\\JOHN");
    po.fs().changeDrive(u'C');

    QCOMPARE(FindNewMessage(po.session(), store::EnterPostOffice(po.session())), found);
    QCOMPARE(po.fs().currentDirectory(), QStringLiteral("F:\\"));

    po.session().CurrentUserId = QStringLiteral("NOBODY");
    try {
        FindNewMessage(po.session(), store::EnterPostOffice(po.session()));
        QFAIL("a missing directory was not reported");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::PathNotFound);
    }
}

void TestDelivery::pickUpMessage()
{
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QByteArray first = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    const QByteArray second = TestPostOffice::messageRecord("07-03-95", "ANNA", "Zwei", "2");
    po.writeFile("Mary/email001.yms", first);
    po.writeFile("Mary/EMAIL002.YMS", second);
    po.writeFile("Mary/EMAIL002.YMM", "a message already in the mailbox\r\n");
    po.fs().changeDirectory("F:\\ANNA");

    QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "email001.yms"),
             QStringLiteral("email001.YMM"));
    QCOMPARE(po.readFile("Mary/email001.YMM"), first);
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::Files, QDir::Name),
             (QStringList{"EMAIL002.YMM", "EMAIL002.YMS", "email001.YMM"}));

    // The number's mailbox message is never replaced: a delivery that met
    // it (its listing missed the entry) gets the first free number.
    QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL002.YMS"),
             QStringLiteral("EMAIL003.YMM"));
    QCOMPARE(po.readFile("Mary/EMAIL003.YMM"), second);
    QCOMPARE(po.readFile("Mary/EMAIL002.YMM"), QByteArray("a message already in the mailbox\r\n"));
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
             (QStringList{"EMAIL002.YMM", "EMAIL003.YMM", "email001.YMM"}));
}

// Two messages on one number in a mailbox with no number free: the new one
// waits, whole, and comes in once a message is deleted.
void TestDelivery::pickUpOntoTakenNumberOfFullMailbox()
{
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    for (int n = 1; n <= 999; ++n)
        po.writeFile("Mary/" + MessageFileName(n, n % 2 ? "YMM" : "YMF"), "old\r\n");
    const QByteArray waiting = TestPostOffice::messageRecord("07-03-95", "ANNA", "Zwei", "2");
    po.writeFile("Mary/EMAIL501.YMS", waiting); // EMAIL501.YMM is there

    try {
        PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL501.YMS");
        QFAIL("a message was taken in with no number free");
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::FileExists);
    }
    QCOMPARE(po.readFile("Mary/EMAIL501.YMS"), waiting);
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1000);

    QVERIFY(QFile::remove(po.hostPath("Mary/EMAIL777.YMM")));
    QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL501.YMS"),
             QStringLiteral("EMAIL777.YMM"));
    QCOMPARE(po.readFile("Mary/EMAIL777.YMM"), waiting);
    QVERIFY(!QFile::exists(po.hostPath("Mary/EMAIL501.YMS")));
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 999);
}

// Publishing a message again under a free number, the claim's removal
// fails: where the claim is still there the copy is taken out again and the
// claim goes back (nothing twice); where it is gone after all (removed, and
// reported as failed) the copy is the only one and stays (nothing lost).
void TestDelivery::pickUpOntoTakenNumberWhenTheClaimStays_data()
{
    QTest::addColumn<bool>("removedAfterAll");
    QTest::addColumn<QStringList>("entries");
    QTest::newRow("claim still there") << false << QStringList{"EMAIL001.YMM", "EMAIL001.YMS"};
    QTest::newRow("claim gone after all") << true << QStringList{"EMAIL001.YMM", "EMAIL002.YMM"};
}

void TestDelivery::pickUpOntoTakenNumberWhenTheClaimStays()
{
    QFETCH(bool, removedAfterAll);
    QFETCH(QStringList, entries);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    po.writeFile("Mary/EMAIL001.YMM", "old\r\n");
    const QByteArray waiting = TestPostOffice::messageRecord("07-03-95", "ANNA", "Zwei", "2");
    po.writeFile("Mary/EMAIL001.YMS", waiting);
    po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Remove, EIO, 1, removedAfterAll});

    try {
        const QString picked = PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL001.YMS");
        QVERIFY2(removedAfterAll, qPrintable("taken in as " + picked));
        QCOMPARE(picked, QStringLiteral("EMAIL002.YMM"));
    } catch (const SystemError &e) {
        QVERIFY2(!removedAfterAll, qPrintable(e.text()));
    }
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), entries);
    QCOMPARE(po.readFile("Mary/" + entries.at(1)), waiting);
}

// A large message on a taken number comes in whole too: it is copied block
// by block, never read into memory at once.
void TestDelivery::pickUpOntoTakenNumberOfLargeMessage()
{
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    po.writeFile("Mary/EMAIL001.YMM", "old\r\n");
    const QByteArray head = TestPostOffice::messageRecord("07-03-95", "ANNA", "Gross", "");
    QByteArray large = head.left(head.size() - 3) + QByteArray(24 * 1024 * 1024, 'x') + "\"\r\n";
    po.writeFile("Mary/EMAIL001.YMS", large);

    QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL001.YMS"),
             QStringLiteral("EMAIL002.YMM"));
    QVERIFY(po.readFile("Mary/EMAIL002.YMM") == large);
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             (QStringList{"EMAIL001.YMM", "EMAIL002.YMM"}));
}

// A user logged in on two workstations: each pick-up first renames its
// message to a claim of its own (EMAILnnn.YTP and random digits), then to
// .YMM. A message the other workstation has claimed or taken is left to it
// without an error. A claim a stopped workstation left is given back as a
// new message by a sweep that finds it again ten minutes after an earlier
// sweep saw it: its file time is the message's (a rename keeps it), so a
// message delivered hours ago and claimed a moment ago is no stale claim.
void TestDelivery::pickUpClaims_data()
{
    QTest::addColumn<QString>("start");   // what Mary's directory holds of message 5
    QTest::addColumn<qint64>("fileAge");  // of that file, seconds
    QTest::addColumn<qint64>("sweepGap"); // seconds between two sweeps; 0: one sweep
    QTest::addColumn<QString>("picked");  // what PickUpMessage returns
    QTest::addColumn<QString>("swept");   // what the directory holds after the sweeps

    const qint64 hours = 5 * 3600;
    QTest::newRow("waiting") << "EMAIL005.YMS" << hours << 0LL << "EMAIL005.YMM"
                             << "EMAIL005.YMM";
    QTest::newRow("taken by the other workstation") << "EMAIL005.YMM" << 0LL << 0LL << ""
                                                    << "EMAIL005.YMM";
    QTest::newRow("an old message claimed a moment ago") << "EMAIL005.YTP00C0FFEE" << hours << 0LL << ""
                                                         << "EMAIL005.YTP00C0FFEE";
    QTest::newRow("the same claim nine minutes on") << "EMAIL005.YTP00C0FFEE" << hours << 9 * 60LL << ""
                                                    << "EMAIL005.YTP00C0FFEE";
    QTest::newRow("the same claim eleven minutes on") << "EMAIL005.YTP00C0FFEE" << hours << 11 * 60LL << ""
                                                      << "EMAIL005.YMS";
}

void TestDelivery::pickUpClaims()
{
    QFETCH(QString, start);
    QFETCH(qint64, fileAge);
    QFETCH(qint64, sweepGap);
    QFETCH(QString, picked);
    QFETCH(QString, swept);
    TestPostOffice po;
    setUpOffice(po);
    po.session().CurrentUserId = QStringLiteral("Mary");
    po.makeDirectory("Mary");
    const QByteArray record = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    po.writeFile("Mary/" + start, record);
    po.setAge("Mary/" + start, fileAge);
    auto entries = [&] {
        return QDir(po.hostPath("Mary"))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    };

    try {
        QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), "EMAIL005.YMS"), picked);
        QCOMPARE(entries(), QStringList{picked.isEmpty() ? start : picked});
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        if (sweepGap > 0) {
            po.clock().advanceSeconds(sweepGap);
            RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        }
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }

    QCOMPARE(entries(), QStringList{swept});
    QCOMPARE(po.readFile("Mary/" + swept), record);
}

// A workstation that stops between the claim and the rename to .YMM leaves
// the claim; the hourly sweep gives it back under the new message's own name
// once a later sweep finds it still there, for every new message that polling
// takes in (any *.YMS, not only EMAILnnn.YMS).
void TestDelivery::pickUpStoppedAfterTheClaim_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("givenBack");
    QTest::newRow("a numbered message") << "EMAIL005.YMS"
                                        << "EMAIL005.YMS";
    QTest::newRow("another name") << "NOTE.YMS"
                                  << "NOTE.YMS";
    QTest::newRow("in lower case") << "note.yms"
                                   << "note.YMS";
    QTest::newRow("a name with two dots") << "Brief.an.YMS"
                                          << "Brief.an.YMS";
    QTest::newRow("an extension only") << ".YMS"
                                       << ".YMS";
    // The claim is longer than the name: of names near the longest a file
    // system takes, the claim holds only the stem's beginning, cut before a
    // character, and the message comes back under that.
    QTest::newRow("a name of 251 bytes") << longName(251) << QString(243, u'N') + ".YMS";
    QTest::newRow("a name of 255 bytes, a character across the cut")
        << longName(255, true) << QString(242, u'N') + ".YMS";
}

// An earlier version claimed a new message of a short name, NOTE.YMS, as
// NOTE.YMSYTP and eight hex digits; left by a workstation that stopped, such
// a claim is given back as the others are, ten minutes after the sweep first
// saw it.
void TestDelivery::earlierVersionsClaims_data()
{
    QTest::addColumn<QString>("claim");
    QTest::addColumn<QString>("givenBack"); // empty: left as it is

    QTest::newRow("of NOTE.YMS") << "NOTE.YMSYTP1234ABCD"
                                 << "NOTE.YMS";
    QTest::newRow("in lower case") << "note.ymsytp1234abcd"
                                   << "note.YMS";
    QTest::newRow("of .YMS") << ".YMSYTP00C0FFEE"
                             << ".YMS";
    QTest::newRow("seven digits") << "NOTE.YMSYTP1234ABC"
                                  << "";
    QTest::newRow("no hex digits") << "NOTE.YMSYTP1234ABCG"
                                   << "";
}

void TestDelivery::earlierVersionsClaims()
{
    QFETCH(QString, claim);
    QFETCH(QString, givenBack);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QByteArray record = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    po.writeFile("Mary/" + claim, record);
    po.setAge("Mary/" + claim, 40 * 3600);
    auto entries = [&] {
        return QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    try {
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        QCOMPARE(entries(), QStringList{claim});
        po.clock().advanceSeconds(11 * 60);
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
    const QString left = givenBack.isEmpty() ? claim : givenBack;
    QCOMPARE(entries(), QStringList{left});
    QCOMPARE(po.readFile("Mary/" + left), record);
}

// A claim of a long name comes back under a shorter one, which another new
// message may hold: the give-back never replaces it, and the claim waits
// until the name is free.
void TestDelivery::claimGivenBackOntoATakenName()
{
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QString message = longName(251);
    const QString shorter = QString(243, u'N') + ".YMS";
    const QByteArray record = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    const QByteArray other = TestPostOffice::messageRecord("07-03-95", "ANNA", "Zwei", "2");
    po.writeFile("Mary/" + message, record);
    auto entries = [&] {
        return QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    stopPickUpAfterTheClaim(po, message);
    if (QTest::currentTestFailed())
        return;
    const QString claim = entries().at(0);
    po.writeFile("Mary/" + shorter, other);

    QString error;
    try {
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        po.clock().advanceSeconds(11 * 60);
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
    } catch (const SystemError &e) {
        error = e.text();
    }
    QCOMPARE(error, SystemError::fromErrno(EEXIST).text());
    QCOMPARE(entries(), (QStringList{shorter, claim}));
    QCOMPARE(po.readFile("Mary/" + shorter), other);
    QCOMPARE(po.readFile("Mary/" + claim), record);

    try {
        QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), shorter),
                 shorter.chopped(3) + "YMM");
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        po.clock().advanceSeconds(11 * 60);
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(entries(), (QStringList{shorter.chopped(3) + "YMM", shorter}));
    QCOMPARE(po.readFile("Mary/" + shorter), record);
}

void TestDelivery::pickUpOfTheLongestNames_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("248 bytes") << longName(248);
    QTest::newRow("251 bytes") << longName(251);
    QTest::newRow("255 bytes") << longName(255, true);
}

// Taken into the mailbox under its own name, whatever the claim was called.
void TestDelivery::pickUpOfTheLongestNames()
{
    QFETCH(QString, message);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QByteArray record = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    po.writeFile("Mary/" + message, record);
    const QString mailboxName = message.chopped(3) + "YMM";

    try {
        QCOMPARE(ListNewMessages(po.session(), store::EnterPostOffice(po.session())), QStringList{message});
        QCOMPARE(PickUpMessage(po.session(), store::EnterPostOffice(po.session()), message), mailboxName);
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{mailboxName});
    QCOMPARE(po.readFile("Mary/" + mailboxName), record);
}

void TestDelivery::pickUpStoppedAfterTheClaim()
{
    QFETCH(QString, message);
    QFETCH(QString, givenBack);
    TestPostOffice po;
    setUpOffice(po);
    po.makeDirectory("Mary");
    const QByteArray record = TestPostOffice::messageRecord("06-03-95", "JOHN", "Eins", "1");
    po.writeFile("Mary/" + message, record);
    auto entries = [&] {
        return QDir(po.hostPath("Mary")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    };

    stopPickUpAfterTheClaim(po, message);
    if (QTest::currentTestFailed())
        return;
    const QStringList left = entries();
    QCOMPARE(left.size(), 1);
    QVERIFY2(IsPickUpClaimName(left.at(0)), qPrintable(left.at(0)));

    try {
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
        QCOMPARE(entries(), left);
        po.clock().advanceSeconds(11 * 60);
        RemoveStaleReservations(po.session(), store::EnterPostOffice(po.session()));
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }
    QCOMPARE(entries(), QStringList{givenBack});
    QCOMPARE(po.readFile("Mary/" + givenBack), record);
    // And polling takes it in as it would have.
    QCOMPARE(ListNewMessages(po.session(), store::EnterPostOffice(po.session())), QStringList{givenBack});
}

QTEST_GUILESS_MAIN(TestDelivery)
#include "tst_delivery.moc"
