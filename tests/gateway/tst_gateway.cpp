// SPDX-License-Identifier: MIT
// parcelo-gateway on byte-exact post offices: send's claims, the message it
// builds and what each answer of the MTA does to the file; deliver's
// recipient, record and attachments, and the mail it refuses; the
// configuration; and the built program run as a process with a sendmail
// that keeps what it is given.
#include "gateway/Conversion.h"
#include "gateway/Gateway.h"
#include "gateway/Internal.h"

#include "gateway/ReadBack.h"
#include "platform/AnsiText.h"
#include "store/Outgoing.h"
#include "support/TestPostOffice.h"

#include <QBuffer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

using namespace parcelo;
using test::TestPostOffice;

namespace {

struct Sent
{
    QStringList command;
    QByteArray message;
};

// What one run of the gateway gave back. The code starts at -1, which none of the expected exit
// codes uses, so a Result that was never filled cannot pass for a success.
struct Result
{
    int code = -1;
    QString out, err;
};

// A post office with ANNA, a user of a long name, LEA and the gateway's user POST.
struct Office
{
    TestPostOffice po;
    QTemporaryDir dir;
    QString config;
    QList<Sent> sent;
    // These fields script the MTA's answer for every hand-over until a test changes them. When
    // mtaStarts is false, mtaExit and mtaSays are ignored, and the gateway sees exit code -1 with
    // the text "not found".
    int mtaExit = 0;
    bool mtaStarts = true;
    QString mtaSays = QStringLiteral("sendmail said no");
    // Called while a hand-over is in progress, after the message was recorded and before the MTA
    // answers. It lets a test act in the middle of a run.
    std::function<void()> duringSubmit;

    // Sets up four users and a configuration that most tests use as it is. ANNA has an address in
    // the table, while KLAUS and LEA have none and are reached through their ids. The domain is
    // written in mixed case on purpose, as the expected addresses are in lower case.
    Office()
    {
        po.addUser("ANNA", "Schmidt, Anna");
        po.addUser("POST", "Internet, Post");
        po.addUser("KLAUS", "Oberbürgermeister, Klaus-Dieter");
        po.addUser("LEA", "Lang , Lea"); // a blank before the comma
        // Names the drive the post office is on. Tests of an unreachable post office point this
        // variable at a directory that does not exist.
        po.env().set("EMAH", "F:\\");
        config = dir.filePath("gateway.conf");
        writeConfig("domain = Buero.Example\ngateway-user = POST\naddress anna.schmidt@buero.example = ANNA\n");
    }
    // Replaces the whole configuration, so a row's text is all the gateway reads. A failed QVERIFY
    // returns from this helper only.
    void writeConfig(const QByteArray &text)
    {
        QFile f(config);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }
    // The usual form, with the input held in memory. The overload below takes any device, which
    // the test of a failing read needs.
    Result run(const QStringList &args, const QByteArray &input = {})
    {
        QBuffer in;
        in.setData(input);
        in.open(QIODevice::ReadOnly);
        return run(args, in);
    }
    // Runs the gateway in this process against the post office's own file system, clock and
    // environment. Only the hand-over and the waiting between rounds are replaced, so claims,
    // files and notices are the real ones.
    Result run(const QStringList &args, QIODevice &in)
    {
        QByteArray out, err;
        gateway::Io io{in, out, err};
        gateway::Outside outside;
        outside.submit = [this](const QStringList &command, const QByteArray &message) {
            sent.append({command, message});
            if (duringSubmit)
                duringSubmit();
            gateway::Submission s;
            s.started = mtaStarts;
            s.exitCode = mtaStarts ? mtaExit : -1;
            s.errorText = mtaStarts ? mtaSays : QStringLiteral("not found");
            return s;
        };
        // Answering false ends a watching gateway after its first round, so no test can hang here.
        outside.wait = [](int) { return false; };
        // The configuration is named in front of the test's arguments, so a row can hold just the
        // command and its options, or nothing at all.
        const int code =
            gateway::Run(QStringList{"--config", config} + args, po.fs(), po.clock(), po.env(), io, outside);
        return {code, QString::fromUtf8(out), QString::fromUtf8(err)};
    }
    // The file as the editor's remote mode writes it.
    void addOutgoing(const QString &name, const QString &to, const QString &from, const QString &subject,
                     const QString &text)
    {
        po.writeFile("outgoing/" + name, store::OutgoingFile(to, from, subject, text));
    }
    // Lists plain files only, so the failed directory does not show up in the list of outgoing
    // itself. It is asked for by name instead.
    QStringList outgoing(const QString &sub = {}) const
    {
        return QDir(po.hostPath("outgoing/" + sub)).entryList(QDir::Files);
    }
};

// The record a delivery should leave, with the date the test clock stands at, 7 March 1995, and
// the gateway's user POST as the sender.
QByteArray record(const QString &subject, const QString &body)
{
    return TestPostOffice::messageRecord(QStringLiteral("07-03-95"), QStringLiteral("POST"), subject, body);
}

} // namespace

// Runs the gateway over post offices built for each row. Most tests go through Office: files are
// written into the post office, run() plays one call of the program, and then the exit code, the
// output, the recorded hand-overs and the files left behind are compared. The HTML tests call the
// conversion directly, and the last tests start the built program with shell scripts as its
// sendmail, for what only a real process can show. The MTA is told the outcome by the exit code
// alone, so the codes are checked as strictly as the files.
class TstGateway : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- configuration and command line --------------------------------------------------------

    void splitsAsAShell_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "/usr/sbin/sendmail -oi" << QStringList{"/usr/sbin/sendmail", "-oi"} << true;
        QTest::newRow("blanks") << "  a \t b  " << QStringList{"a", "b"} << true;
        // The dollar sign comes through as it stands: the quotes are removed but no variable is
        // put in.
        QTest::newRow("single quotes") << "msmtp -C '/etc/my conf' \"$x\""
                                       << QStringList{"msmtp", "-C", "/etc/my conf", "$x"} << true;
        // Inside double quotes a backslash escapes the quote and itself only. The input
        // "a\"b\\c\n" therefore keeps its last backslash and the n behind it.
        QTest::newRow("double quotes escape") << "\"a\\\"b\\\\c\\n\"" << QStringList{"a\"b\\c\\n"} << true;
        QTest::newRow("backslash blank") << "a\\ b c" << QStringList{"a b", "c"} << true;
        QTest::newRow("joined") << "x'y'\"z\"" << QStringList{"xyz"} << true;
        // Semicolon and bar are ordinary characters here, so a setting can name one program with
        // its arguments and never a chain of commands.
        QTest::newRow("no shell") << "sendmail; rm -rf / | cat"
                                  << QStringList{"sendmail;", "rm", "-rf", "/", "|", "cat"} << true;
        // Unfinished input yields no value at all instead of the words found so far, which lets
        // callers report it.
        QTest::newRow("open quote") << "a 'b" << QStringList{} << false;
        QTest::newRow("trailing backslash") << "a \\" << QStringList{} << false;
    }
    void splitsAsAShell()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, words);
        QFETCH(bool, valid);
        const std::optional<QStringList> got = gateway::SplitCommand(command);
        QCOMPARE(got.has_value(), valid);
        if (valid)
            QCOMPARE(*got, words);
    }

    // The "all" row also shows what is skipped, a comment and an empty line, and the change to
    // lower case of the domain and the addresses. The other rows give only the beginning of the
    // message, as the test compares no more than that.
    void readsTheConfiguration_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("all") << QByteArray(
                                    "# office\n\ndomain = Example.ORG\ngateway-user = POST\nsendmail = msmtp -t 'a b'\n"
                                    "max-size = 1000\naddress Anna.S@example.org = ANNA\n")
                             << "";
        QTest::newRow("no =") << QByteArray("domain example.org\n") << "line 1: no '='";
        // The empty first line is counted, so the message names the line an editor would show.
        QTest::newRow("unknown") << QByteArray("\ndomian = x\n") << "line 2: unknown setting: domian";
        QTest::newRow("size") << QByteArray("max-size = 10k\n") << "line 1: max-size";
        QTest::newRow("command") << QByteArray("sendmail = 'x\n") << "line 1: sendmail";
        QTest::newRow("address") << QByteArray("address nobody = ANNA\n") << "line 1: address";
    }
    void readsTheConfiguration()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, error);
        gateway::Config config;
        const QString got = gateway::ParseConfig(text, config);
        if (error.isEmpty()) {
            // An empty text means success. The values then have to be the ones of the "all" row,
            // the only row without an error.
            QCOMPARE(got, QString());
            QCOMPARE(config.domain, "example.org");
            QCOMPARE(config.gatewayUser, "POST");
            QCOMPARE(config.sendmail, (QStringList{"msmtp", "-t", "a b"}));
            QCOMPARE(config.maxSize, 1000);
            QCOMPARE(config.addresses.size(), 1);
            QCOMPARE(config.addresses.first().first, "anna.s@example.org");
        } else {
            QVERIFY2(got.startsWith(error), qPrintable(got));
        }
    }

    void commandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<int>("code");
        // Complete and valid, so a row that uses it fails through its arguments alone. Rows about
        // the configuration bring a text of their own.
        const QByteArray good("domain = buero.example\ngateway-user = POST\n");
        QTest::newRow("no command") << QStringList{} << good << EX_USAGE;
        QTest::newRow("unknown command") << QStringList{"fetch"} << good << EX_USAGE;
        QTest::newRow("two commands") << QStringList{"send", "send"} << good << EX_USAGE;
        QTest::newRow("unknown option") << QStringList{"send", "--fast"} << good << EX_USAGE;
        QTest::newRow("to with send") << QStringList{"send", "--to", "a@b.c"} << good << EX_USAGE;
        QTest::newRow("watch not a number") << QStringList{"send", "--watch", "soon"} << good << EX_USAGE;
        QTest::newRow("bad sendmail") << QStringList{"send", "--sendmail", "'"} << good << EX_USAGE;
        QTest::newRow("size not a number") << QStringList{"send", "--max-size", "25M"} << good << EX_USAGE;
        // The MDA's command line in the MTA's configuration: a fault there
        // keeps the mail in the MTA's queue (Postfix bounces EX_USAGE).
        QTest::newRow("deliver, size not a number")
            << QStringList{"deliver", "--max-size", "25M", "--to", "anna@buero.example"} << good << EX_TEMPFAIL;
        QTest::newRow("deliver, unknown option") << QStringList{"deliver", "--fast"} << good << EX_TEMPFAIL;
        QTest::newRow("watch with deliver") << QStringList{"deliver", "--watch", "5"} << good << EX_TEMPFAIL;
        // Once deliver is among the words, a wrong command line counts as temporary, even next to
        // send. Two sends, a few rows up, stay a usage error.
        QTest::newRow("deliver and send") << QStringList{"send", "deliver"} << good << EX_TEMPFAIL;
        QTest::newRow("deliver, help") << QStringList{"deliver", "--help"} << good << EX_OK;
        QTest::newRow("no domain") << QStringList{"send"} << QByteArray("gateway-user = POST\n") << EX_CONFIG;
        QTest::newRow("domain given") << QStringList{"send", "--domain", "x.example"}
                                      << QByteArray("gateway-user = POST\n") << EX_OK;
        QTest::newRow("no gateway user") << QStringList{"send"} << QByteArray("domain = x.example\n") << EX_CONFIG;
        // An option may carry its value behind an equals sign as well as in the next argument.
        QTest::newRow("gateway user given")
            << QStringList{"send", "--gateway-user=POST"} << QByteArray("domain = x.example\n") << EX_OK;
        QTest::newRow("gateway user unregistered")
            << QStringList{"send", "--gateway-user", "NOBODY"} << good << EX_CONFIG;
        QTest::newRow("broken file") << QStringList{"send"} << QByteArray("domain\n") << EX_CONFIG;
        // The MDA's configuration faults keep the mail in the MTA's queue.
        QTest::newRow("deliver, broken file")
            << QStringList{"deliver", "--to", "anna@buero.example"} << QByteArray("domain\n") << EX_TEMPFAIL;
        QTest::newRow("deliver, no domain") << QStringList{"deliver", "--to", "anna@buero.example"}
                                            << QByteArray("gateway-user = POST\n") << EX_TEMPFAIL;
        QTest::newRow("deliver, gateway user unregistered")
            << QStringList{"deliver", "--gateway-user", "NOBODY", "--to", "anna@buero.example"} << good << EX_TEMPFAIL;
        // Help is answered even though the configuration is nonsense, so it works before anything
        // has been set up.
        QTest::newRow("help") << QStringList{"--help"} << QByteArray("nonsense\n") << EX_OK;
    }
    void commandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, config);
        QFETCH(int, code);
        Office o;
        o.writeConfig(config);
        // Every row gets the same well-formed mail as input, so a deliver row cannot fail on
        // account of its message.
        const Result r = o.run(args, "From: bob@example.org\r\nTo: anna@buero.example\r\nSubject: x\r\n\r\nText\r\n");
        QVERIFY2(r.code == code, qPrintable(QString::number(r.code) + ": " + r.err));
    }

    // A registered gateway user without a directory has no mailbox to send
    // from: a configuration fault, which deliver reports as temporary.
    void aGatewayUserWithoutADirectoryIsAConfigurationFault()
    {
        Office o;
        o.po.addUser("LEER", "Ohne, Verzeichnis");
        // Removes the mailbox directory but leaves the registry file, so the user is still known.
        // An unregistered user is a different row of commandLine().
        QVERIFY(QDir(o.po.root()).rmdir("LEER"));
        const Result send = o.run({"send", "--gateway-user", "LEER"});
        QVERIFY2(send.code == EX_CONFIG, qPrintable(send.err));
        QVERIFY2(send.err.contains("has no directory"), qPrintable(send.err));
        const Result deliver =
            o.run({"deliver", "--gateway-user", "LEER", "--to", "anna@buero.example"}, "Subject: x\n\nText\n");
        QVERIFY2(deliver.code == EX_TEMPFAIL, qPrintable(deliver.err));
        // The recipient is in order here, yet nothing may reach ANNA: the gateway's user is
        // checked before anything is written.
        QVERIFY(!o.po.exists("ANNA/EMAIL001.YMS"));
    }

    // A file named on the command line has to exist. The gateway must not go on with defaults,
    // since the user believes the settings are in force.
    void aMissingConfigurationFileNamedIsAnError()
    {
        Office o;
        o.config = o.dir.filePath("none.conf");
        QCOMPARE(o.run({"send"}).code, EX_CONFIG);
    }

    // --- send ----------------------------------------------------------------------------------

    void sendBuildsTheMessage_data()
    {
        QTest::addColumn<QString>("von");
        QTest::addColumn<QString>("an");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("fromAddress");
        QTest::addColumn<QStringList>("to");
        QTest::newRow("table address") << "Anna Schmidt"
                                       << "bob@example.com"
                                       << "Hallo"
                                       << "Zeile 1\r\nZeile 2"
                                       << "anna.schmidt@buero.example" << QStringList{"bob@example.com"};
        QTest::newRow("id address, umlauts")
            << "Klaus-Dieter Oberbürgermeister"
            << "Bob <bob@example.com>, eve@x.example"
            << "Grüße aus Köln – €"
            << "Schöne Grüße\r\n.\r\nEnde"
            << "klaus@buero.example" << QStringList{"bob@example.com", "eve@x.example"};
        // The registry holds "Lang , Lea" and the file says "Lea Lang". The blank before the comma
        // must not keep the two from matching.
        QTest::newRow("a blank before the comma of the name") << "Lea Lang"
                                                              << "bob@example.com"
                                                              << "Hallo"
                                                              << "Text"
                                                              << "lea@buero.example" << QStringList{"bob@example.com"};
        // A semicolon separates addresses just as a comma does, and an empty subject and text do
        // not stop a message.
        QTest::newRow("typed list") << "Anna Schmidt"
                                    << "bob@example.com; eve@x.example"
                                    << ""
                                    << ""
                                    << "anna.schmidt@buero.example" << QStringList{"bob@example.com", "eve@x.example"};
    }
    void sendBuildsTheMessage()
    {
        QFETCH(QString, von);
        QFETCH(QString, an);
        QFETCH(QString, subject);
        QFETCH(QString, text);
        QFETCH(QString, fromAddress);
        QFETCH(QStringList, to);
        Office o;
        o.addOutgoing("EMAIL000.OGM", an, von, subject, text);
        const Result r = o.run({"send", "--sendmail", "/usr/sbin/sendmail -oi"});
        QCOMPARE(r.code, EX_OK);
        QCOMPARE(o.sent.size(), 1);
        QCOMPARE(o.sent[0].command, QStringList({"/usr/sbin/sendmail", "-oi", "-f", fromAddress}) + to);
        const QByteArray &m = o.sent[0].message;
        // The local sendmail gets line feeds only, although the file holds CR LF.
        QVERIFY(!m.contains('\r'));
        // A line of a single dot can end the input for a sendmail. The umlaut row has such a line
        // in its text, so it must leave here encoded, and the text read back below must still
        // contain it.
        QVERIFY(!m.contains("\n.\n"));
        QVERIFY(m.contains("\nMIME-Version: 1.0\n") || m.startsWith("MIME-Version: 1.0\n"));
        QVERIFY2(("\n" + m).contains("\nDate: Tue, 07 Mar 1995 10:00:00 "), m.constData());
        // 998 characters is the longest line Internet mail allows. The byte 80 is part of the en
        // dash in UTF-8, e2 80 93, so it would show up if the second row's subject went out
        // unencoded.
        for (const QByteArray &line : m.split('\n'))
            QVERIFY2(line.size() <= 998 && !line.contains('\x80'), line.constData());
        const Read back = readBack(m);
        QCOMPARE(back.from, fromAddress);
        QCOMPARE(back.fromName, von);
        QCOMPARE(back.subject, subject);
        QCOMPARE(back.contentType, "text/plain; charset=UTF-8");
        QCOMPARE(back.encoding, "quoted-printable");
        // Reading back gives line feeds, and one more at the end than the file's text has.
        QString want = text;
        want.replace("\r\n", "\n");
        QCOMPARE(back.text, want + "\n");
        QVERIFY(back.messageId.endsWith(".parcelo@buero.example"));
        // The two encodings differ as soon as the subject holds a character outside ASCII, and
        // only then is an encoded word expected.
        if (!subject.isEmpty() && subject.toLatin1() != subject.toUtf8())
            QVERIFY(m.contains("Subject: =?UTF-8?"));
        QVERIFY(o.outgoing().isEmpty());
        // Success is one line of three fields separated by tabs: the outcome, the file and the
        // Message-ID in angle brackets.
        QCOMPARE(r.out, "sent\tEMAIL000.OGM\t<" + back.messageId + ">\n");
    }

    // The id is the file's: the same after a deferral and after a claim
    // left by a run that stopped is taken back, another for another name,
    // other bytes, or the same bytes written under the same name at another
    // time (outgoing numbers start again at EMAIL000 once the directory is
    // empty, and receivers drop a message whose id they have seen).
    void theMessageIdIsTheFilesOwn()
    {
        Office o;
        // Writes an outgoing file and sets its time back by the given number of seconds. Name,
        // bytes and file time are what the test varies one at a time; the file is opened again
        // because setFileTime() works on open files only.
        const auto written = [&](const QString &name, const QString &text, qint64 secondsAgo) {
            o.addOutgoing(name, "bob@example.com", "Anna Schmidt", "Hallo", text);
            QFile f(o.po.hostPath("outgoing/" + name));
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(
                f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
        };
        written("EMAIL004.OGM", "Text", 86400);
        o.mtaExit = EX_TEMPFAIL;
        QCOMPARE(o.run({"send"}).code, EX_TEMPFAIL);
        // An hour passes between the two attempts, so an id made from the time of sending would
        // differ.
        o.po.clock().advanceSeconds(3600);
        o.mtaExit = 0;
        QCOMPARE(o.run({"send"}).code, EX_OK);
        written("EMAIL004.OGM", "Text!", 86400);
        written("EMAIL005.OGM", "Text", 86400);
        QCOMPARE(o.run({"send"}).code, EX_OK);
        // The same name and bytes, written a day later.
        written("EMAIL004.OGM", "Text", 0);
        QCOMPARE(o.run({"send"}).code, EX_OK);
        // A claim of a run that stopped, taken back by a later one (the
        // claim's rename keeps the file's time, as the gateway's does).
        written("EMAIL006.OGM", "Text", 3 * 86400);
        o.mtaExit = EX_TEMPFAIL;
        QCOMPARE(o.run({"send"}).code, EX_TEMPFAIL);
        // Builds the name a stopped run would have left: EMAIL006.YTG, the claim time as eight
        // hexadecimal digits of seconds, and four more characters. The time lies exactly
        // kStaleSendClaimSeconds back, the first moment at which a claim may be taken back.
        const qint64 then = o.po.clock().now().toSecsSinceEpoch() - gateway::kStaleSendClaimSeconds;
        const QString claim =
            "outgoing/EMAIL006.YTG" + QStringLiteral("%1").arg(then, 8, 16, QChar(u'0')).toUpper() + "BEEF";
        QVERIFY(QFile::rename(o.po.hostPath("outgoing/EMAIL006.OGM"), o.po.hostPath(claim)));
        o.mtaExit = 0;
        QCOMPARE(o.run({"send"}).code, EX_OK);
        // Messages 0 and 1 are the deferred file and its second attempt, 2 has other bytes, 3
        // another name and 4 another time. Messages 5 and 6 are EMAIL006 before and after its
        // claim was taken back.
        QCOMPARE(o.sent.size(), 7);
        QStringList ids;
        for (const Sent &sent : o.sent)
            ids.append(readBack(sent.message).messageId);
        QCOMPARE(ids[1], ids[0]);
        QCOMPARE(ids[6], ids[5]);
        for (const int other : {2, 3, 4, 5})
            QVERIFY2(ids[other] != ids[0], qPrintable(QString::number(other)));
    }

    void whatTheMtaSaysDecides_data()
    {
        // `left` and `failed` are the files expected in outgoing and in its failed directory after
        // the run. In each row the message is in one of them or, once taken, in neither.
        QTest::addColumn<bool>("starts");
        QTest::addColumn<int>("exit");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("notice");
        QTest::addColumn<qint64>("age"); // of the file, by the gateway's clock
        QTest::newRow("taken") << true << 0 << EX_OK << QStringList{} << QStringList{} << false << qint64(0);
        QTest::newRow("temporary") << true << EX_TEMPFAIL << EX_TEMPFAIL << QStringList{"EMAIL007.OGM"} << QStringList{}
                                   << false << qint64(0);
        QTest::newRow("killed") << true << -1 << EX_TEMPFAIL << QStringList{"EMAIL007.OGM"} << QStringList{} << false
                                << qint64(0);
        QTest::newRow("not started") << false << -1 << EX_TEMPFAIL << QStringList{"EMAIL007.OGM"} << QStringList{}
                                     << false << qint64(0);
        // msmtp's codes for a provider it cannot reach (68: no such host,
        // 69: any refusal of the server, 4xx as well as 5xx), its local
        // faults (64, 74 a missing configuration file, 77 a refused
        // password, 78) and the rest of sysexits.h (Postfix's sendmail
        // exits 75 on all of its faults): none of them says the message
        // was refused for good.
        for (const int mta : {EX_USAGE, EX_NOINPUT, EX_NOHOST, EX_UNAVAILABLE, EX_SOFTWARE, EX_OSERR, EX_IOERR,
                              EX_PROTOCOL, EX_NOPERM, EX_CONFIG, 1})
            QTest::addRow("exit %d", mta)
                << true << mta << EX_TEMPFAIL << QStringList{"EMAIL007.OGM"} << QStringList{} << false << qint64(0);
        // An unknown recipient and a data error are the two codes that refuse a message at once.
        // The gateway itself ends with EX_OK, because it has dealt with the message and nothing is
        // left to try again.
        QTest::newRow("no such user") << true << EX_NOUSER << EX_OK << QStringList{} << QStringList{"EMAIL007.OGM"}
                                      << true << qint64(0);
        // Not taken for five days (msmtp's 69 for a 554 after the text, an
        // MTA that never starts): back to its sender, as an MTA's queue
        // gives up.
        QTest::newRow("exit 69, written 5 days ago")
            << true << EX_UNAVAILABLE << EX_OK << QStringList{} << QStringList{"EMAIL007.OGM"} << true
            << gateway::kGiveUpSendSeconds;
        QTest::newRow("not started, written 5 days ago")
            << false << -1 << EX_OK << QStringList{} << QStringList{"EMAIL007.OGM"} << true
            << gateway::kGiveUpSendSeconds;
        // One minute short of the limit the message still waits. Together with the rows above it
        // pins the limit down to kGiveUpSendSeconds, with that age itself already counted as too
        // old.
        QTest::newRow("exit 69, written nearly 5 days ago")
            << true << EX_UNAVAILABLE << EX_TEMPFAIL << QStringList{"EMAIL007.OGM"} << QStringList{} << false
            << gateway::kGiveUpSendSeconds - 60;
        QTest::newRow("data error") << true << EX_DATAERR << EX_OK << QStringList{} << QStringList{"EMAIL007.OGM"}
                                    << true << qint64(0);
    }
    void whatTheMtaSaysDecides()
    {
        QFETCH(bool, starts);
        QFETCH(int, exit);
        QFETCH(int, code);
        QFETCH(QStringList, left);
        QFETCH(QStringList, failed);
        QFETCH(bool, notice);
        Office o;
        o.addOutgoing("EMAIL007.OGM", "bob@example.com", "Anna Schmidt", "Angebot", "Der Text\r\nzweite Zeile");
        QFETCH(qint64, age);
        QFile file(o.po.hostPath("outgoing/EMAIL007.OGM"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        // The age is taken from the post office's clock, which stands in 1995. A time from the
        // host's clock would not give the age the row asks for.
        QVERIFY(file.setFileTime(o.po.clock().now().addSecs(-age), QFileDevice::FileModificationTime));
        file.close();
        o.mtaStarts = starts;
        o.mtaExit = exit;
        const Result r = o.run({"send"});
        QVERIFY2(r.code == code, qPrintable(r.err));
        QCOMPARE(o.outgoing(), left);
        QCOMPARE(o.outgoing("failed"), failed);
        QCOMPARE(o.po.exists("ANNA/EMAIL001.YMS"), notice);
        if (notice) {
            const QByteArray got = o.po.readFile("ANNA/EMAIL001.YMS");
            // The notice is a record like any other, from POST to the sender, with the old subject
            // behind "Unzustellbar: ". The body given here is a dummy, so only the first 34 bytes,
            // which lie before the body, are compared.
            QVERIFY(got.startsWith(record("Unzustellbar: Angebot", "x").left(34)));
            const QString text = platform::fromAnsi(got);
            QVERIFY(text.contains("Ihre Nachricht konnte nicht zugestellt werden."));
            // A message given up for its age names the five days and the last thing that went
            // wrong: the MTA's words if it ran, "not found" if it did not start. A refusal names
            // the exit code and the MTA's words.
            QVERIFY(text.contains(
                age > 0 ? QStringLiteral("Grund: Der Mailserver hat die Nachricht in 5 Tagen nicht angenommen: ") +
                              (starts ? QStringLiteral("sendmail said no") : QStringLiteral("not found"))
                        : QStringLiteral("Grund: Der Mailserver hat die Nachricht abgewiesen (%1): sendmail said no")
                              .arg(exit)));
            // The sender gets the text back in the notice, with its line breaks.
            QVERIFY(text.contains("Der Text\r\nzweite Zeile"));
        }
    }

    // What the MTA says goes into the result line, which stays one line of
    // three fields whatever it holds.
    void aResultIsOneLine_data()
    {
        QTest::addColumn<QString>("said");
        QTest::newRow("lines") << "msmtp: recipient address bob@example.com not accepted by the server\n"
                                  "msmtp: server message: 550 5.1.1 no such user";
        QTest::newRow("CR LF and a tab") << "550-5.1.1 no such user\r\n550 5.1.1\tsee the log\r";
    }
    void aResultIsOneLine()
    {
        QFETCH(QString, said);
        Office o;
        o.addOutgoing("EMAIL007.OGM", "bob@example.com", "Anna Schmidt", "Angebot", "Text");
        o.mtaExit = EX_NOUSER;
        o.mtaSays = said;
        const Result r = o.run({"send"});
        QCOMPARE(r.code, EX_OK);
        QVERIFY2(r.out.endsWith(u'\n') && r.out.count(u'\n') == 1 && !r.out.contains(u'\r'), qPrintable(r.out));
        // The final line feed is cut off first; otherwise it would stay at the end of the third
        // field.
        const QStringList fields = r.out.chopped(1).split(u'\t');
        QCOMPARE(fields.size(), 3);
        QCOMPARE(fields.first(), "failed");
        // Each CR, LF and tab becomes one blank, so CR LF gives two and the CR at the end of the
        // second row leaves one behind. Nothing of what the MTA said is dropped.
        QVERIFY2(fields.last().endsWith(QString(said).replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ')),
                 qPrintable(fields.last()));
    }

    void aLineThatNamesNoAddressIsRefused_data()
    {
        QTest::addColumn<QString>("an");
        QTest::newRow("empty") << "";
        QTest::newRow("a name") << "Bernd Meier";
        QTest::newRow("no domain") << "bernd@";
        QTest::newRow("no local part") << "@example.com";
        // The leading dash is what matters: as an argument, sendmail would read this as an option,
        // even though it has the shape of an address.
        QTest::newRow("an option") << "-oQ/tmp@example.com";
        // One bad address holds back the whole message, so nobody gets it while the sender is told
        // that it could not be sent.
        QTest::newRow("one bad of two") << "bob@example.com, bernd";
        QTest::newRow("a group") << "Freunde: bob@example.com;";
    }
    void aLineThatNamesNoAddressIsRefused()
    {
        QFETCH(QString, an);
        Office o;
        o.addOutgoing("EMAIL001.OGM", an, "Anna Schmidt", "Frage", "Text");
        QCOMPARE(o.run({"send"}).code, EX_OK);
        // Refused before any hand-over, so the MTA is never started. The sender is told in the
        // same way as after a refusal by the MTA.
        QVERIFY(o.sent.isEmpty());
        QCOMPARE(o.outgoing("failed"), QStringList{"EMAIL001.OGM"});
        QVERIFY(platform::fromAnsi(o.po.readFile("ANNA/EMAIL001.YMS")).contains("Unzustellbar: Frage"));
    }

    void anUnknownSenderGoesToFailed()
    {
        Office o;
        o.addOutgoing("EMAIL001.OGM", "bob@example.com", "Niemand Hier", "Frage", "Text");
        // The name is already taken by an earlier failure. The new file has to go in as
        // EMAIL001-2.OGM and leave the old one's content alone.
        o.po.writeFile("outgoing/failed/EMAIL001.OGM", "an earlier one");
        QCOMPARE(o.run({"send"}).code, EX_OK);
        QVERIFY(o.sent.isEmpty());
        QCOMPARE(o.outgoing("failed"), (QStringList{"EMAIL001-2.OGM", "EMAIL001.OGM"}));
        QCOMPARE(o.po.readFile("outgoing/failed/EMAIL001.OGM"), QByteArray("an earlier one"));
    }

    // With every copy name of the number taken in failed\, a refused
    // message still goes there (under a name of its own claim), its sender
    // is told once, and no later run sends it or tells again.
    void aRefusedMessageGoesToFailedWhateverNamesAreTaken()
    {
        Office o;
        o.po.writeFile("outgoing/failed/EMAIL000.OGM", "first");
        // The plain name and the copies -2 to -999 make 999 files, so each numbered name is gone.
        // The refused message has to be the thousandth.
        for (int n = 2; n <= 999; ++n)
            o.po.writeFile(QStringLiteral("outgoing/failed/EMAIL000-%1.OGM").arg(n), "earlier");
        o.addOutgoing("EMAIL000.OGM", "bob@example.com", "Anna Schmidt", "Angebot", "Der Text");
        o.mtaExit = EX_NOUSER;
        const Result r = o.run({"send"});
        QVERIFY2(r.code == EX_OK, qPrintable(r.err));
        QVERIFY(o.outgoing().isEmpty());
        const QStringList failed = o.outgoing("failed");
        QCOMPARE(failed.size(), 1000);
        QStringList added;
        // The new file is recognised by its content, since its name is not known beforehand.
        // Everything else in the directory still reads "first" or "earlier".
        for (const QString &name : failed) {
            if (o.po.readFile("outgoing/failed/" + name) != "first" &&
                o.po.readFile("outgoing/failed/" + name) != "earlier")
                added.append(name);
        }
        QCOMPARE(added.size(), 1);
        QVERIFY2(added[0].startsWith("EMAIL000-") && added[0].endsWith(".OGM"), qPrintable(added[0]));
        QVERIFY(platform::fromAnsi(o.po.readFile("outgoing/failed/" + added[0])).contains("Der Text"));
        // Past this time a claim left behind in outgoing would be taken back. The second run
        // therefore shows that none was: still one hand-over and one notice.
        o.po.clock().advanceSeconds(gateway::kStaleSendClaimSeconds + 1);
        QCOMPARE(o.run({"send"}).code, EX_OK);
        QCOMPARE(o.sent.size(), 1);
        QVERIFY(o.po.exists("ANNA/EMAIL001.YMS"));
        QCOMPARE(QDir(o.po.hostPath("ANNA")).entryList({"EMAIL*"}, QDir::Files).size(), 1);
    }

    // A refused message that cannot leave outgoing\ (failed\ cannot be
    // made: a file of that name stands there) tells its sender nothing: its
    // claim is taken back later, and a notice sent first would be sent again
    // each time.
    void aRefusedMessageThatCannotLeaveTellsNobody()
    {
        Office o;
        o.addOutgoing("EMAIL007.OGM", "bob@example.com", "Anna Schmidt", "Angebot", "Text");
        // A plain file where the directory should be makes the move fail whatever rights the test
        // runs with.
        o.po.writeFile("outgoing/failed", "a file, not the directory");
        o.mtaExit = EX_NOUSER;
        const Result r = o.run({"send"});
        QVERIFY2(r.code != EX_OK, qPrintable(r.err));
        QVERIFY(!o.po.exists("ANNA/EMAIL001.YMS"));
        QCOMPARE(o.po.readFile("outgoing/failed"), QByteArray("a file, not the directory"));
    }

    void claims_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("sent");
        // In the rows with %1 the test fills in the claim time, worked out from the age. The limit
        // is tested from both sides: one second before kStaleSendClaimSeconds the claim stands, at
        // that age the message is sent. Files with other extensions stay where they are at any
        // age.
        QTest::newRow("message") << "EMAIL003.OGM" << qint64(0) << true;
        QTest::newRow("fresh claim") << "EMAIL003.YTG%1ABCD" << qint64(10) << false;
        QTest::newRow("claim nearly stale") << "EMAIL003.YTG%1ABCD" << gateway::kStaleSendClaimSeconds - 1 << false;
        QTest::newRow("stale claim") << "EMAIL003.YTG%1ABCD" << gateway::kStaleSendClaimSeconds << true;
        QTest::newRow("other file") << "EMAIL003.TXT" << qint64(0) << false;
        QTest::newRow("reservation") << "EMAIL003.YTM" << qint64(0) << false;
    }
    void claims()
    {
        QFETCH(QString, name);
        QFETCH(qint64, age);
        QFETCH(bool, sent);
        Office o;
        const qint64 then = o.po.clock().now().toSecsSinceEpoch() - age;
        // Eight hexadecimal digits, padded with zeros and in capitals, as claim names have them.
        const QString file = name.contains("%1") ? name.arg(then, 8, 16, QChar(u'0')).toUpper() : name;
        o.addOutgoing(file, "bob@example.com", "Anna Schmidt", "Hallo", "Text");
        QCOMPARE(o.run({"send"}).code, EX_OK);
        QCOMPARE(o.sent.size(), sent ? 1 : 0);
        // A file that is not sent must also keep its name, so a claim still in force is neither
        // renewed nor renamed.
        QCOMPARE(o.outgoing(), sent ? QStringList{} : QStringList{file});
    }

    void aSecondGatewayNeverSendsAClaimedMessage()
    {
        Office o;
        o.addOutgoing("EMAIL001.OGM", "bob@example.com", "Anna Schmidt", "Eins", "Text");
        o.addOutgoing("EMAIL002.OGM", "bob@example.com", "Anna Schmidt", "Zwei", "Text");
        // While the first run hands over EMAIL001, a second one runs: it
        // takes EMAIL002 only, and the first finds it gone.
        int depth = 0;
        // The second run's own hand-over comes through here as well. Counting the depth stops a
        // third run from starting inside the second.
        o.duringSubmit = [&] {
            if (depth++ == 0)
                QCOMPARE(o.run({"send"}).code, EX_OK);
        };
        QCOMPARE(o.run({"send"}).code, EX_OK);
        QCOMPARE(o.sent.size(), 2);
        // "Eins" is recorded before the second run starts and "Zwei" during it. When the first run
        // continues it finds EMAIL002 gone, which is no error, and the total stays at two.
        QCOMPARE(readBack(o.sent[0].message).subject, "Eins");
        QCOMPARE(readBack(o.sent[1].message).subject, "Zwei");
        QVERIFY(o.outgoing().isEmpty());
    }

    void watchRunsRound_after_round()
    {
        Office o;
        QBuffer in;
        in.open(QIODevice::ReadOnly);
        QByteArray out, err;
        gateway::Io io{in, out, err};
        gateway::Outside outside;
        int rounds = 0;
        outside.submit = [](const QStringList &, const QByteArray &) { return gateway::Submission{true, 0, {}}; };
        // Called between rounds and used to change the scene. After round one the post office goes
        // away and EMAIL000 appears; after round two it is back and EMAIL001 joins; round three
        // sends both. The third call adds EMAIL002 and answers false, which ends the watch with
        // that file unsent.
        outside.wait = [&](int seconds) {
            // QCOMPARE returns without a value when it fails, which a lambda returning bool does
            // not allow. The inner lambda gives it a place to return from.
            [&] { QCOMPARE(seconds, 30); }();
            // The second round finds the post office out of reach; the
            // third sends what both found.
            o.po.env().set("EMAH", rounds == 0 ? "F:\\GONE" : "F:\\");
            o.addOutgoing(QStringLiteral("EMAIL%1.OGM").arg(rounds, 3, 10, QChar(u'0')), "bob@example.com",
                          "Anna Schmidt", "Runde", "Text");
            return ++rounds < 3;
        };
        QCOMPARE(gateway::Run({"--config", o.config, "send", "--watch", "30"}, o.po.fs(), o.po.clock(), o.po.env(), io,
                              outside),
                 EX_OK);
        // Two messages went out although the second round failed, and the exit code is still
        // EX_OK: a failed round is reported on standard error and does not end the watch.
        QCOMPARE(QString::fromUtf8(out).count("sent\t"), 2);
        QVERIFY(QString::fromUtf8(err).contains("GONE"));
        QCOMPARE(o.outgoing(), QStringList{"EMAIL002.OGM"});
    }

    // A server that is switched off is no reason to bounce mail, so both commands ask for another
    // attempt.
    void anUnreachablePostOfficeIsTemporary()
    {
        Office o;
        o.po.env().set("EMAH", "F:\\NOWHERE");
        QCOMPARE(o.run({"send"}).code, EX_TEMPFAIL);
        QCOMPARE(o.run({"deliver", "--to", "anna@buero.example"}, "Subject: x\n\ny\n").code, EX_TEMPFAIL);
    }

    // --- deliver -------------------------------------------------------------------------------

    void deliverFindsTheRecipient_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("user");
        const QByteArray to("To: klaus@buero.example\n");
        // The rows run from the strongest source to the weakest: --to, ORIGINAL_RECIPIENT,
        // RECIPIENT, the Delivered-To header, then the first user in To. Each of the first four
        // also carries a weaker source naming klaus, which has to lose.
        QTest::newRow("--to") << QStringList{"--to", "anna@buero.example"} << QStringList{"RECIPIENT=klaus@x"} << to
                              << EX_OK << "ANNA";
        QTest::newRow("original recipient")
            << QStringList{} << QStringList{"ORIGINAL_RECIPIENT=Anna@Buero.Example", "RECIPIENT=klaus@x"} << to << EX_OK
            << "ANNA";
        // The part before the @ decides here; the domain need not be the one configured.
        QTest::newRow("recipient") << QStringList{} << QStringList{"RECIPIENT=anna@elsewhere.example"} << to << EX_OK
                                   << "ANNA";
        QTest::newRow("delivered-to") << QStringList{} << QStringList{}
                                      << QByteArray("Delivered-To: <ANNA@buero.example>\n") + to << EX_OK << "ANNA";
        QTest::newRow("to") << QStringList{} << QStringList{}
                            << QByteArray("To: Klaus <KLAUS@buero.example>, anna@buero.example\n") << EX_OK << "KLAUS";
        QTest::newRow("table") << QStringList{"--to", "Anna.Schmidt@buero.example"} << QStringList{} << to << EX_OK
                               << "ANNA";
        QTest::newRow("unknown") << QStringList{"--to", "bernd@buero.example"} << QStringList{} << to << EX_NOUSER
                                 << "";
        // The part before the @ could be a directory name. It must not be taken for an id or lead
        // out of the users' directories.
        QTest::newRow("not an id") << QStringList{"--to", "..@buero.example"} << QStringList{} << to << EX_NOUSER << "";
        QTest::newRow("none") << QStringList{} << QStringList{} << QByteArray() << EX_NOUSER << "";
    }
    void deliverFindsTheRecipient()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, env);
        QFETCH(QByteArray, head);
        QFETCH(int, code);
        QFETCH(QString, user);
        Office o;
        // Splits at the first equals sign only, so a value may contain further ones.
        for (const QString &e : env)
            o.po.env().set(e.section('=', 0, 0), e.section('=', 1));
        const Result r = o.run(QStringList{"deliver"} + args, head + "Subject: Hallo\n\nText\n");
        QVERIFY2(r.code == code, qPrintable(r.err));
        // POST is looked at too, so mail for nobody must not end up with the gateway's own user.
        // With an empty `user`, no mailbox may hold anything.
        for (const QString &id : {QStringLiteral("ANNA"), QStringLiteral("KLAUS"), QStringLiteral("POST")})
            QCOMPARE(o.po.exists(id + "/EMAIL001.YMS"), id == user);
    }

    // Several recipients in --to (fetchmail's %T in multidrop mode, the
    // addresses separated by blanks): each gets the message with its
    // attachment; the exit code is the message's.
    void deliverToSeveralRecipients_data()
    {
        QTest::addColumn<QStringList>("to");
        QTest::addColumn<QString>("fault"); // "full": KLAUS's mailbox; "unreadable": ANNA.USR
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("got"); // the ids whose mailbox holds the message
        QTest::addColumn<QString>("err");     // a part of what standard error says
        QTest::newRow("two users") << QStringList{"anna@buero.example", "klaus@buero.example"} << "" << EX_OK
                                   << QStringList{"ANNA", "KLAUS"} << "";
        // The id and the table address lead to the same user, and the comma at the end of the
        // first address is not part of it.
        QTest::newRow("one user twice, a comma") << QStringList{"anna@buero.example,", "Anna.Schmidt@buero.example"}
                                                 << "" << EX_OK << QStringList{"ANNA"} << "";
        // One user among the addresses is enough for success. The unknown address is only
        // mentioned on standard error, since an error code would make the MTA return or repeat a
        // message that has arrived.
        QTest::newRow("an unknown one beside a user")
            << QStringList{"bernd@buero.example", "klaus@buero.example"} << "" << EX_OK << QStringList{"KLAUS"}
            << "no user of the address bernd@buero.example, left out";
        QTest::newRow("no user among them") << QStringList{"bernd@buero.example", "..@buero.example"} << "" << EX_NOUSER
                                            << QStringList{} << "no user of the address bernd@buero.example";
        // ANNA's file is there but gives no record, so she may well be a user. The code asks for
        // another attempt, while KLAUS gets his copy at once.
        QTest::newRow("a registry file that cannot be read")
            << QStringList{"anna@buero.example", "klaus@buero.example"} << "unreadable" << EX_TEMPFAIL
            << QStringList{"KLAUS"} << "the registry file of anna cannot be read now";
        QTest::newRow("one mailbox full") << QStringList{"anna@buero.example", "klaus@buero.example"} << "full"
                                          << EX_TEMPFAIL << QStringList{"ANNA"} << "KLAUS: ";
    }
    void deliverToSeveralRecipients()
    {
        QFETCH(QStringList, to);
        QFETCH(QString, fault);
        QFETCH(int, code);
        QFETCH(QStringList, got);
        QFETCH(QString, err);
        Office o;
        // A registry file that holds no record, as one read while a disk
        // or share fails: its user is not unknown.
        if (fault == u"unreadable")
            o.po.writeFile("ANNA.USR", "");
        if (fault == u"full") {
            // Takes all the numbers from 001 to 999, so no number is left for a new message. The
            // files end in .YMM, and the check below asks for .YMS, so they are not mistaken for a
            // delivery.
            for (int n = 1; n <= 999; ++n)
                o.po.writeFile(QStringLiteral("KLAUS/EMAIL%1.YMM").arg(n, 3, 10, QLatin1Char('0')),
                               record(QStringLiteral("alt"), QStringLiteral("alt")));
        }
        const QByteArray mail("Subject: An alle\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
                              "--b\nContent-Type: text/plain\n\nText\n"
                              "--b\nContent-Disposition: attachment; filename=Plan.txt\n\nPlan\n--b--\n");
        // All addresses go into one argument, with blanks between them.
        const Result r = o.run({"deliver", "--to", to.join(u' ')}, mail);
        QVERIFY2(r.code == code, qPrintable(r.err));
        QVERIFY2(r.err.contains(err), qPrintable(r.err));
        for (const QString &id : {QStringLiteral("ANNA"), QStringLiteral("KLAUS"), QStringLiteral("POST")}) {
            const bool wanted = got.contains(id);
            QCOMPARE(o.po.exists(id + "/EMAIL001.YMS"), wanted);
            // The attachment goes with the record: a mailbox that did not get the message must not
            // be left with the file either.
            QCOMPARE(o.po.exists(id + "/Plan.txt"), wanted);
        }
    }

    void deliverWritesTheRecord_data()
    {
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        // The sender, the recipient and the date of the mail stand at the top of the body, closed
        // by an empty line, because the record itself names POST as the sender and the day of
        // delivery.
        const QString head =
            "Von: Bob <bob@example.com>\r\nAn: anna@buero.example\r\nDatum: Mon, 6 Mar 1995 09:00:00 +0100\r\n\r\n";
        const QByteArray h(
            "From: Bob <bob@example.com>\nTo: anna@buero.example\nDate: Mon, 6 Mar 1995 09:00:00 +0100\n");
        // The body's last line break is dropped and those inside it become CR LF.
        QTest::newRow("plain") << h + "Subject: Hallo\n\nZeile 1\nZeile 2\n"
                               << "Hallo" << head + "Zeile 1\r\nZeile 2";
        // Words in two character sets are joined into one subject. The equals sign at the end of a
        // line in the body is a soft break, so "Sch=F6n =" and "hier" end up on one line.
        QTest::newRow("encoded words, latin-1 qp")
            << h + "Subject: =?ISO-8859-1?Q?Gr=FC=DFe?= aus =?UTF-8?B?S8O2bG4=?=\nMIME-Version: 1.0\n"
                   "Content-Type: text/plain; charset=ISO-8859-1\nContent-Transfer-Encoding: quoted-printable\n\n"
                   "Sch=F6n =\nhier \"da\"\n"
            << "Grüße aus Köln" << head + "Schön hier \"da\"";
        // A character the code page lacks is replaced by its nearest plain form where there is
        // one, so "Łódź" becomes "Lódz". The check mark has none and becomes a question mark. The
        // dash and the euro sign are in the code page and stay.
        QTest::newRow("utf-8 base64, characters cp1252 lacks")
            << h +
                   "Subject: =?UTF-8?B?xZDDqeKCrA==?= \xef\xac\x81 \xe2\x9c\x93\nMIME-Version: 1.0\n"
                   "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: base64\n\n" +
                   QByteArray("Łódź – 5 € ✓\r\n").toBase64() + "\n"
            << "Oé€ fi ?" << head + "Lódz – 5 € ?";
        // The head and the style disappear, the entity is decoded, and the end of a paragraph and
        // a <br> become line breaks.
        QTest::newRow("html only") << h + "Subject: Html\nMIME-Version: 1.0\nContent-Type: text/html; charset=UTF-8\n\n"
                                          "<html><head><title>t</title><style>p{}</style></head><body><p>Erster &amp; "
                                          "<b>fett</b></p>Zweiter<br>Dritter</body></html>\n"
                                   << "Html" << head + "Erster & fett\r\nZweiter\r\nDritter";
        // The HTML part comes first here, so the choice goes by type and not by position.
        QTest::newRow("alternative prefers plain")
            << h + "Subject: Alt\nMIME-Version: 1.0\nContent-Type: multipart/alternative; boundary=b\n\n--b\n"
                   "Content-Type: text/html\n\n<p>html</p>\n--b\nContent-Type: text/plain\n\nplain\n--b--\n"
            << "Alt" << head + "plain";
        // Unknown character sets and damaged encodings do not refuse a mail. What can be decoded
        // is kept, so the recipient gets something to read.
        QTest::newRow("invalid encodings")
            << h + "Subject: =?X-NONSENSE?Q?abc?= =?UTF-8?B?!!!?= \xe4\xff\nMIME-Version: 1.0\n"
                   "Content-Type: text/plain; charset=x-nonsense\nContent-Transfer-Encoding: base64\n\n"
                   "w6Q=\n!!!\n"
            << "abc äÿ" << head + "ä";
        // A sequence that is not valid stays as it is written, as with =ZZ and the equals sign
        // before a blank. The valid =E4 is decoded, and the equals sign at the very end of a line
        // still joins it to the next.
        QTest::newRow("invalid quoted-printable")
            << h + "Subject: =?UTF-8?Q?=ZZ_gut?=\nMIME-Version: 1.0\nContent-Type: text/plain; charset=ISO-8859-1\n"
                   "Content-Transfer-Encoding: quoted-printable\n\na=ZZb=4\nc=E4=\nd= \ne=3D=\n"
            << "=ZZ gut" << head + "a=ZZb=4\r\ncäd= \r\ne=";
        // The accent standing alone turns into a blank, which is then cut off the end of the text.
        // In the file's name, capitals are used only where the code page has them: m becomes M,
        // while µ and ß stay.
        QTest::newRow("a blank from an accent at the end, capitals outside the code page")
            << h + "Subject: Akzent\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
                   "Content-Type: text/plain; charset=UTF-8\n\nText \xcb\x98\n--b\n"
                   "Content-Disposition: attachment; filename*=UTF-8''%C2%B5m-Ma%C3%9F.txt\n\nx\n--b--\n"
            << "Akzent" << head + "Text\r\n\r\n(Verbundene Datei: µM-MAß.TXT)";
        // The literal is split after \x7f because the B would otherwise be read as another
        // hexadecimal digit. A control character in the body becomes a question mark, the tab
        // stays and the single CR counts as a line end.
        QTest::newRow("controls and a folded subject") << h + "Subject: eins\n zwei\x01\n\nA\x7f"
                                                              "B\tC\rD\n"
                                                       << "eins zwei" << head + "A?B\tC\r\nD";
    }
    void deliverWritesTheRecord()
    {
        QFETCH(QByteArray, mail);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        Office o;
        const Result r = o.run({"deliver", "--to", "anna@buero.example"}, mail);
        QVERIFY2(r.code == EX_OK, qPrintable(r.err));
        // Both sides are decoded to text, so a difference is printed readably.
        QCOMPARE(platform::fromAnsi(o.po.readFile("ANNA/EMAIL001.YMS")), platform::fromAnsi(record(subject, body)));
    }

    // Scripts, styles and the head of an HTML part are no text: each block
    // goes up to its own closing tag, an unclosed one to the end.
    void htmlHidesScriptsStylesAndTheHead_data()
    {
        QTest::addColumn<QByteArray>("html");
        QTest::addColumn<QString>("text");
        // The less-than sign in the script must not open a tag. The closing tag counts in any case
        // and with a blank before its bracket.
        QTest::newRow("closed blocks") << QByteArray(
                                              "<head><title>t</title></head>A<SCRIPT type=x>if (a<b) x()</Script >B"
                                              "<style>p{}</style>C")
                                       << "ABC";
        // The open script swallows everything up to the end, including the complete style block
        // behind it.
        QTest::newRow("unclosed script") << QByteArray("A<script>var x = '<b>'; B<style>p{}</style>C") << "A";
        // Inside a style only </style> ends the block, so the B behind the foreign closing tag
        // stays hidden.
        QTest::newRow("closed by another kind") << QByteArray("A<style>x</script>B</style>C") << "AC";
        // Only the full names count: header, scripts and heading begin like block names but are
        // ordinary tags, whose text stays.
        QTest::newRow("no block of that name")
            << QByteArray("<header>A</header><scripts>B</scripts><heading>C") << "ABC";
        QTest::newRow("a close tag that is not one") << QByteArray("A<script>x</scriptx>y</script>B") << "AB";
    }
    void htmlHidesScriptsStylesAndTheHead()
    {
        QFETCH(QByteArray, html);
        QFETCH(QString, text);
        const gateway::Incoming in = gateway::ConvertMessage(
            "To: anna@buero.example\nSubject: h\nMIME-Version: 1.0\nContent-Type: text/html\n\n" + html + "\n");
        QVERIFY2(in.refused.isEmpty(), qPrintable(in.refused));
        // The converted text begins with the lines about sender, recipient and date. Skipping the
        // first empty line, four characters of CR LF CR LF, leaves what came from the HTML.
        QCOMPARE(in.text.mid(in.text.indexOf("\r\n\r\n") + 4), text);
    }

    // Hostile HTML of blocks that are never closed converts in time that
    // grows with its size, not with its square: a megabyte of them took
    // the better part of a minute, the default size limit would take hours.
    // Blocks that are never closed, 2 MB and the size limit's 25 MB. A scan
    // that looks for the close tag again from every open tag takes minutes
    // on 2 MB (a minute already for 1 MB), which the test's time-out
    // catches (and a regular expression gives up on 25 MB and leaves the
    // text as it was); a single pass takes a fraction of a second.
    void unclosedHtmlBlocksConvertInLinearTime_data()
    {
        QTest::addColumn<QByteArray>("piece");
        QTest::addColumn<int>("megabytes");
        QTest::newRow("script") << QByteArray("<script>") << 2;
        QTest::newRow("style with an attribute") << QByteArray("<STYLE x>") << 2;
        QTest::newRow("head") << QByteArray("<head>") << 2;
        QTest::newRow("head, 25 MB") << QByteArray("<head>") << 25;
    }
    void unclosedHtmlBlocksConvertInLinearTime()
    {
        QFETCH(QByteArray, piece);
        QFETCH(int, megabytes);
        QByteArray mail("To: anna@buero.example\nSubject: h\nMIME-Version: 1.0\nContent-Type: text/html\n\nText");
        // As many whole pieces as fit into the size: 2 MB of the eight bytes "<script>" are 262144
        // open tags, none of them closed.
        mail += piece.repeated(megabytes * (1 << 20) / piece.size()) + "\n";
        const gateway::Incoming in = gateway::ConvertMessage(mail);
        // The first open tag hides all the rest, so only the word in front of it may remain. An
        // input left unconverted would fail here.
        QVERIFY(in.text.endsWith("\r\n\r\nText"));
    }

    void attachmentsArriveBesideTheMessage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("saved");
        QTest::newRow("plain") << "Bericht.pdf"
                               << "Bericht.pdf";
        // ALT.TXT is put into the mailbox before the delivery. The newcomer takes the number; the
        // older file keeps its name and content.
        QTest::newRow("taken") << "ALT.TXT"
                               << "ALT-2.TXT";
        // Only the last part of a path is used. An extension that begins with y belongs to the
        // program's own files, so its dot becomes an underscore and .dat is added.
        QTest::newRow("dot dot") << "../../POST/pref.ymp"
                                 << "pref_ymp.dat";
        // The header contains two backslashes in each place, which its quoting turns into one.
        // Backslashes separate directories just as slashes do.
        QTest::newRow("backslash") << "..\\\\ANNA\\\\x.doc"
                                   << "x.doc";
        QTest::newRow("slash") << "/etc/passwd"
                               << "passwd.dat";
        QTest::newRow("y extension") << "EMAIL002.YMS"
                                     << "EMAIL002_YMS.dat";
        // The mailbox counts every EMAILnnn name as a message's number.
        QTest::newRow("a message's name") << "EMAIL002.TXT"
                                          << "EMAIL002_TXT.dat";
        QTest::newRow("a message's name, no extension") << "email999"
                                                        << "email999_.dat";
        // With two digits instead of three this is no message number, so the name is kept.
        QTest::newRow("not quite a message's name") << "EMAIL02.TXT"
                                                    << "EMAIL02.TXT";
        // The row holds the text \x01 spelled out; the test puts in the real control characters
        // once the mail is assembled.
        QTest::newRow("control characters") << "a\\x01b\\x1b[2J.txt"
                                            << "a_b_[2J.txt";
        QTest::newRow("dots only") << ".."
                                   << "anhang.dat";
        QTest::newRow("encoded") << "=?UTF-8?B?w5xiZXJzaWNodC54bHN4?="
                                 << "Übersicht.xlsx";
        // Without a name the file is called anhang, and its extension is the subtype of the part,
        // application/octet-stream.
        QTest::newRow("no name") << ""
                                 << "anhang.octet-stream";
    }
    void attachmentsArriveBesideTheMessage()
    {
        QFETCH(QString, name);
        QFETCH(QString, saved);
        Office o;
        o.po.writeFile("ANNA/ALT.TXT", "older");
        const QByteArray disposition = name.isEmpty()
                                           ? QByteArray("Content-Disposition: attachment\n")
                                           : "Content-Disposition: attachment; filename=\"" + name.toUtf8() + "\"\n";
        QByteArray mail =
            "From: bob@example.com\nTo: anna@buero.example\nSubject: Anhang\nMIME-Version: 1.0\n"
            "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: text/plain\n\nSiehe Anhang.\n"
            "--xx\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n" +
            disposition + "\n" + QByteArray("\x00\x01 Inhalt\xff", 11).toBase64() + "\n--xx--\n";
        mail.replace("\\x01", "\x01").replace("\\x1b", "\x1b");
        const Result r = o.run({"deliver", "--to", "anna@buero.example"}, mail);
        QVERIFY2(r.code == EX_OK, qPrintable(r.err));
        // The length is given because the data begins with a null byte, at which a plain string
        // would end. The eleventh byte is the literal's own terminating null, so the data has one
        // at each end.
        QCOMPARE(o.po.readFile("ANNA/" + saved), QByteArray("\x00\x01 Inhalt\xff", 11));
        QCOMPARE(o.po.readFile("ANNA/ALT.TXT"), QByteArray("older"));
        // The note at the end of the text gives the name in capitals, and it must be the name the
        // file was saved under, with any number added.
        QVERIFY(platform::fromAnsi(o.po.readFile("ANNA/EMAIL001.YMS"))
                    .contains("Siehe Anhang.\r\n\r\n(Verbundene Datei: " + saved.toUpper() + ")"));
        // The three are the older file, the record and the attachment. Hidden files are counted
        // too, so a temporary one left behind would show.
        QCOMPARE(QDir(o.po.hostPath("ANNA")).entryList(QDir::Files | QDir::Hidden).size(), 3);
    }

    // One message with every kind of name a sender may choose to reach
    // out of the mailbox or into the program's own files, against a canary
    // tree: the rest of the post office, a directory "outside", and links
    // planted in the mailbox pointing there.
    void hostileNamesStayInTheMailbox()
    {
        Office o;
        o.po.writeFile("outside/canary.txt", "canary");
        o.po.writeFile("KLAUS/EMAIL001.YMM", record("Klaus", "Text"));
        // The links lead to an existing file, to a directory and to a file that does not exist
        // yet. Writing through any of them would change or create something in "outside".
        QVERIFY(QFile::link("../outside/canary.txt", o.po.hostPath("ANNA/link.txt")));
        QVERIFY(QFile::link("../outside", o.po.hostPath("ANNA/linkdir")));
        // A check that follows links would report this name as free, and opening it for writing
        // would create outside/neu.txt. The name has to count as taken.
        QVERIFY(QFile::link("../outside/neu.txt", o.po.hostPath("ANNA/dangling.txt")));
        const struct
        {
            QByteArray disposition; // the parameters after "attachment"
            // The name expected on disk, and also the content given to the attachment, so each
            // file shows which part it came from. The order matters where two parts want one name:
            // "...." takes anhang.dat and " . . " then gets anhang-2.dat. The 82 euro signs are
            // 246 bytes, 250 with the extension and 254 with "-999", within the 255 a name may
            // have.
            QString saved;
        } cases[] = {
            {"filename=\"../../outside/canary.txt\"", "canary.txt"},
            {"filename=\"..\\\\..\\\\KLAUS\\\\EMAIL002.YMM\"", "EMAIL002_YMM.dat"},
            {"filename=\"link.txt\"", "link-2.txt"},
            {"filename=\"dangling.txt\"", "dangling-2.txt"},
            {"filename=\"linkdir/drin.txt\"", "drin.txt"},
            {"filename=\"C:\\\\AUTOEXEC.BAT\"", "AUTOEXEC.BAT"},
            {"filename=\"=?UTF-8?B?Li4vLi4vb3V0c2lkZS9ib2VzZS50eHQ=?=\"", "boese.txt"},
            {"filename*=UTF-8''..%2F..%2Foutside%2Fboese2.txt", "boese2.txt"},
            {"filename*=UTF-8''steuer%01%0A%1B%7Fzeichen.txt", "steuer____zeichen.txt"},
            {"filename=\"POST.USR\"", "POST.USR"},
            {"filename=\"pref.YMA\"", "pref_YMA.dat"},
            {"filename=\"PASSWORD.ypw\"", "PASSWORD_ypw.dat"},
            {"filename=\"\"", "anhang.octet-stream"},
            {"filename=\"....\"", "anhang.dat"},
            {"filename=\" . . \"", "anhang-2.dat"},
            {"filename=\"" + QByteArray(1000, 'n') + ".txt\"", QString(116, u'n') + ".txt"},
            // Three bytes each on the disk: 120 characters would be 352 bytes,
            // more than a name may have; cut so that "-999" still fits.
            {"filename*=UTF-8''" + QByteArray("%E2%82%AC").repeated(116) + ".txt", QString(82, u'€') + ".txt"},
            // Without an extension ".dat" is added, and the cut leaves room
            // for it too.
            {"filename*=UTF-8''" + QByteArray("%E2%82%AC").repeated(120), QString(82, u'€') + ".dat"},
        };
        QByteArray mail = "From: bob@example.com\nTo: anna@buero.example\nSubject: Anhang\nMIME-Version: 1.0\n"
                          "Content-Type: multipart/mixed; boundary=xx\n\n--xx\nContent-Type: text/plain\n\nText\n";
        for (const auto &c : cases)
            mail += "--xx\nContent-Type: application/octet-stream\nContent-Disposition: attachment; " + c.disposition +
                    "\n\n" + c.saved.toUtf8() + "\n";
        mail += "--xx--\n";
        test::TreeSnapshot before = o.po.snapshot();
        const Result r = o.run({"deliver", "--to", "anna@buero.example"}, mail);
        QVERIFY2(r.code == EX_OK, qPrintable(r.err));
        test::TreeSnapshot after = o.po.snapshot();
        QStringList saved;
        // Takes the new files in ANNA's directory out of the later snapshot and notes their names.
        // What remains must equal the earlier snapshot, so a change anywhere else, or to a file
        // already there, fails the comparison.
        for (auto it = after.begin(); it != after.end();) {
            if (it.key().startsWith("ANNA/") && !before.contains(it.key())) {
                saved.append(it.key().mid(5));
                // erase() returns the next entry, so the iterator is advanced by hand only in the
                // other branch.
                it = after.erase(it);
            } else {
                ++it;
            }
        }
        QCOMPARE(after, before);
        QStringList want{"EMAIL001.YMS"};
        for (const auto &c : cases) {
            want.append(c.saved);
            QCOMPARE(o.po.readFile("ANNA/" + c.saved), c.saved.toUtf8());
        }
        // The snapshot has its own order and the cases have theirs, so both lists are sorted
        // before they are compared.
        saved.sort();
        want.sort();
        QCOMPARE(saved, want);
    }

    void refusedMailDeliversNothing_data()
    {
        QTest::addColumn<QByteArray>("mail");
        QTest::addColumn<QString>("maxSize");
        QTest::addColumn<int>("code");
        // Each level opens a multipart inside the previous one and none is closed, so the text
        // part lies 10000 levels down. Its size limit is raised in the rows below, so that the
        // depth decides and not the size.
        QByteArray deep("To: anna@buero.example\nSubject: tief\nMIME-Version: 1.0\n");
        for (int i = 0; i < 10000; ++i)
            deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" +
                    QByteArray::number(i) + "\n";
        deep += "Content-Type: text/plain\n\nboden\n";
        // Messages forwarded inside one another: each is saved whole as a
        // .eml file, and their nesting counts as much as that of parts.
        const auto forwarded = [](int levels) {
            QByteArray m("To: anna@buero.example\nSubject: weitergeleitet\nMIME-Version: 1.0\n");
            for (int i = 0; i < levels; ++i)
                m += "Content-Type: message/rfc822\n\nSubject: innen\nMIME-Version: 1.0\n";
            return m + "\nboden\n";
        };
        const QByteArray big = QByteArray("Subject: x\n\n") + QByteArray(2000, 'x');
        QTest::newRow("over the limit") << big << "2000" << EX_DATAERR;
        // The mail is 12 bytes of header and 2000 of text, 2012 in all. A limit of exactly that
        // size lets it through, and 2000 does not.
        QTest::newRow("at the limit") << big << QString::number(big.size()) << EX_OK;
        QTest::newRow("10000 levels") << deep << "100000000" << EX_DATAERR;
        QTest::newRow("10000 forwarded messages") << forwarded(10000) << "100000000" << EX_DATAERR;
        // Nesting as such is allowed: sixty levels still arrive.
        QTest::newRow("60 forwarded messages") << forwarded(60) << "100000000" << EX_OK;
        const auto attached = [](int count) {
            QByteArray m("To: anna@buero.example\nSubject: viele\nMIME-Version: 1.0\n"
                         "Content-Type: multipart/mixed; boundary=b\n\n");
            for (int i = 0; i < count; ++i)
                m += "--b\nContent-Disposition: attachment; filename=a.txt\n\nA\n";
            return m + "--b--\n";
        };
        // The mail is refused as a whole. Not even the record is written, so the recipient does
        // not get a message with some of its files missing.
        QTest::newRow("1000 attachments of one name") << attached(1000) << "100000000" << EX_DATAERR;
        // No input at all is not a message, and no empty record is made of it.
        QTest::newRow("empty") << QByteArray() << "1000" << EX_DATAERR;
    }
    void refusedMailDeliversNothing()
    {
        QFETCH(QByteArray, mail);
        QFETCH(QString, maxSize);
        QFETCH(int, code);
        Office o;
        const Result r = o.run({"deliver", "--to", "anna@buero.example", "--max-size", maxSize}, mail);
        QVERIFY2(r.code == code, qPrintable(r.err));
        QCOMPARE(o.po.exists("ANNA/EMAIL001.YMS"), code == EX_OK);
    }

    // A read of standard input that fails midway is no end of the message:
    // the MTA is to try again, and nothing of what was read is delivered.
    // The input is a real file whose descriptor turns into a directory's
    // after the first read, so that the next read fails as a broken disk's
    // or share's would.
    void aFailedReadOfTheInputIsTemporary()
    {
        // A file that can be read once and then fails. It counts its reads, so the test can tell
        // that the failing one was really reached.
        class BreakingInput : public QFile
        {
        public:
            int directory = -1;
            int reads = 0;

        protected:
            qint64 readData(char *data, qint64 maxSize) override
            {
                // The first 40 bytes hold the complete header and the first two letters of the
                // text. They would do for a delivery, so a gateway that took the error for the end
                // of the input would be found out.
                if (reads++ == 0)
                    return QFile::readData(data, std::min<qint64>(maxSize, 40));
                ::dup2(directory, int(handle()));
                // The descriptor now stands for a directory, and reading a directory fails.
                return QFile::readData(data, maxSize);
            }
        };
        Office o;
        o.po.writeFile("mail.txt", "To: anna@buero.example\nSubject: Ganz\n\nDer ganze Text, der nicht ankommt.\n");
        const int fd = ::open(QFile::encodeName(o.po.hostPath("mail.txt")).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        BreakingInput in;
        in.directory = ::open(QFile::encodeName(o.po.root()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(in.directory >= 0);
        // Unbuffered, so every read of the gateway goes through readData() and not into a buffer
        // filled by the first call.
        QVERIFY(in.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered));
        const Result r = o.run({"deliver"}, in);
        // A QFile opened on an existing descriptor does not close it, so the test closes both
        // descriptors itself.
        in.close();
        ::close(fd);
        ::close(in.directory);
        QVERIFY2(in.reads >= 2, "the input was read only once");
        QVERIFY2(r.code == EX_TEMPFAIL, qPrintable(QString::number(r.code) + ": " + r.err));
        QVERIFY(!o.po.exists("ANNA/EMAIL001.YMS"));
    }

    void aSubjectOfAMegabyteIsCut()
    {
        Office o;
        const QByteArray mail = "To: anna@buero.example\nSubject: " + QByteArray(1 << 20, 'S') + "\n\nText\n";
        const Result r = o.run({"deliver"}, mail);
        QVERIFY2(r.code == EX_OK, qPrintable(r.err));
        // The quotes and commas on both sides make this an exact length: the subject is cut to
        // 32767 characters, not merely shortened to about that.
        QVERIFY(o.po.readFile("ANNA/EMAIL001.YMS").contains(",\"" + QByteArray(32767, 'S') + "\","));
    }

    void aFullMailboxIsTemporaryAndLeavesNoAttachment()
    {
        Office o;
        // Every number is in use, so the record cannot be written. The mail is left with the MTA,
        // and its attachment must not be in the mailbox, or each new attempt would add another
        // copy.
        for (int n = 1; n <= 999; ++n)
            o.po.writeFile(QStringLiteral("ANNA/EMAIL%1.YMM").arg(n, 3, 10, QChar(u'0')), "x");
        const QByteArray mail =
            "To: anna@buero.example\nSubject: x\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=b\n\n"
            "--b\nContent-Type: text/plain\n\nt\n--b\nContent-Disposition: attachment; filename=a.txt\n\nA\n--b--\n";
        const Result r = o.run({"deliver"}, mail);
        QCOMPARE(r.code, EX_TEMPFAIL);
        QVERIFY(!o.po.exists("ANNA/a.txt"));
    }

    // --- the built program -----------------------------------------------------------------------

    void theProgramSendsThroughASendmailOfItsOwn()
    {
        // The setting and the script's name contain a blank, so this also checks the quoting all
        // the way from the command line to the started process.
        Office o;
        o.addOutgoing("EMAIL001.OGM", "bob@example.com", "Anna Schmidt", "Prozess", "Hallo\r\n.\r\nEnde");
        o.addOutgoing("EMAIL002.OGM", "eve@example.com", "Anna Schmidt", "Später", "Text");
        QTemporaryDir kept;
        const QString script = kept.filePath("fake sendmail");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The number in the file names is the count of files already there: 1 for the first call,
        // with only the script present, then 3. So the calls do not overwrite each other. The last
        // argument is the recipient, and for eve the script answers 75, the temporary failure.
        f.write("#!/bin/sh\n# keeps its arguments and standard input; exits as $FAKE_EXIT says for the last address\n"
                "dir=$(dirname \"$0\"); n=$(ls \"$dir\" | wc -l)\n"
                "printf '%s\\n' \"$@\" >\"$dir/args$n\"; cat >\"$dir/msg$n\"\n"
                "for a; do last=$a; done\n"
                "[ \"$last\" = eve@example.com ] && exit 75\nexit 0\n");
        // Closed before it is run, since a file still open for writing cannot be executed.
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EMAH", "F:\\");
        // Tells the program which directory stands for drive F, the drive named in EMAH.
        env.insert("PARCELO_DRIVES", "F=" + o.po.root());
        p.setProcessEnvironment(env);
        p.start(PARCELO_GATEWAY_PROGRAM, {"--config", o.config, "--sendmail", "'" + script + "' -oi", "send"});
        QVERIFY(p.waitForFinished(30000));
        // One message was taken and one put off. The code reports the one that remains, and only
        // its file is still in outgoing.
        QCOMPARE(p.exitCode(), EX_TEMPFAIL);
        QCOMPARE(o.outgoing(), QStringList{"EMAIL002.OGM"});
        QDir d(kept.path());
        const QStringList args = d.entryList({"args*"});
        QCOMPARE(args.size(), 2);
        bool found = false;
        for (const QString &a : args) {
            QFile af(d.filePath(a));
            QVERIFY(af.open(QIODevice::ReadOnly));
            // The two calls may come in either order, so the right one is found by its arguments.
            // mid(4) cuts off "args" and leaves the number that leads to the matching message.
            if (af.readAll() != "-oi\n-f\nanna.schmidt@buero.example\nbob@example.com\n")
                continue;
            found = true;
            QFile mf(d.filePath("msg" + a.mid(4)));
            QVERIFY(mf.open(QIODevice::ReadOnly));
            QCOMPARE(readBack(mf.readAll()).text, "Hallo\n.\nEnde\n");
        }
        QVERIFY(found);
    }

    // sendmail takes the end of its input for the end of the message: a
    // gateway stopped while it hands a message over must not leave it a
    // part to send. The message is far larger than a pipe holds, and the
    // gateway is killed while the MTA has not yet read a byte.
    void aGatewayKilledDuringTheHandOverLeavesNoPartOfAMessage()
    {
        Office o;
        // 200000 characters on one line, far beyond what a pipe commonly takes without a reader.
        // The last line shows whether the end has arrived.
        const QString text = QString(200000, QChar(u'x')) + "\r\nEnde";
        o.addOutgoing("EMAIL001.OGM", "bob@example.com", "Anna Schmidt", "Groß", text);
        QTemporaryDir kept;
        const QString script = kept.filePath("slow sendmail");
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The script reports that it has started, then reads nothing for a second, in which the
        // gateway is killed. It collects its input under another name and renames it, so "msg"
        // appears only when it is complete.
        f.write("#!/bin/sh\nd=$(dirname \"$0\"); : >\"$d/started\"; sleep 1; cat >\"$d/part\"; mv \"$d/part\" "
                "\"$d/msg\"\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EMAH", "F:\\");
        env.insert("PARCELO_DRIVES", "F=" + o.po.root());
        // Temporary files of the gateway go into the directory the test inspects, so anything left
        // behind is seen in the last check.
        env.insert("TMPDIR", kept.path());
        p.setProcessEnvironment(env);
        p.start(PARCELO_GATEWAY_PROGRAM, {"--config", o.config, "--sendmail", "'" + script + "'", "send"});
        // Killing before the script runs would test nothing, so the test waits for its sign first.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept.filePath("started")), 20000);
        p.kill();
        QVERIFY(p.waitForFinished(10000));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(kept.filePath("msg")), 20000);
        QFile mf(kept.filePath("msg"));
        QVERIFY(mf.open(QIODevice::ReadOnly));
        QString expected = text;
        expected.replace("\r\n", "\n");
        // The script started reading only after the gateway was gone, so the whole message must
        // have been within its reach before. A part of it would be shorter than the text and lack
        // its end.
        QCOMPARE(readBack(mf.readAll()).text, expected + "\n");
        // Nothing of the hand-over is left in the temporary directory.
        QCOMPARE(QDir(kept.path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{"msg", "slow sendmail", "started"}));
    }

    void theProgramDeliversFromStandardInput()
    {
        Office o;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EMAH", "F:\\");
        env.insert("PARCELO_DRIVES", "F=" + o.po.root());
        // The recipient comes through the real environment here. The mail itself has no To line,
        // so nothing else can lead to KLAUS.
        env.insert("ORIGINAL_RECIPIENT", "klaus@buero.example");
        p.setProcessEnvironment(env);
        p.start(PARCELO_GATEWAY_PROGRAM, {"--config", o.config, "deliver"});
        p.write("From: bob@example.com\nSubject: Prozess\n\nHallo\n");
        // Ends the program's standard input. Without it the gateway would wait for more of the
        // message until the test gives up.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), EX_OK);
        QVERIFY(o.po.exists("KLAUS/EMAIL001.YMS"));
        p.start(PARCELO_GATEWAY_PROGRAM, {"--help"});
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), EX_OK);
        QVERIFY(p.readAllStandardOutput().startsWith("usage: parcelo-gateway"));
    }

    // Postfix runs its pipe transports with the umask 077: what the gateway
    // delivers must still be readable by the group, every user's
    // workstation, and a directory it makes writable by it.
    void theProgramKeepsTheGroupsRightsUnderPostfixsUmask()
    {
        Office o;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EMAH", "F:\\");
        env.insert("PARCELO_DRIVES", "F=" + o.po.root());
        p.setProcessEnvironment(env);
        // Runs in the child between fork and exec, so the gateway starts with the narrow mask
        // while the test keeps its own.
        p.setChildProcessModifier([] { ::umask(077); });
        p.start(PARCELO_GATEWAY_PROGRAM, {"--config", o.config, "deliver", "--to", "klaus@buero.example"});
        p.write("From: bob@example.com\nSubject: Umask\n\nHallo\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        QCOMPARE(p.exitCode(), EX_OK);
        // The word struct is needed because a function of the same name hides the type. The empty
        // braces set all fields to zero.
        struct stat st
        {
        };
        QCOMPARE(::stat(QFile::encodeName(o.po.root() + "/KLAUS/EMAIL001.YMS").constData(), &st), 0);
        // The group may read and write but not execute, and others get nothing. With the mask of
        // 077 applied as it stands, the group's bits would be zero.
        QCOMPARE(st.st_mode & 0070, mode_t(0060));
        QCOMPARE(st.st_mode & 0007, mode_t(0));
    }
};

// No widgets are used, so a core application without a display is enough.
QTEST_GUILESS_MAIN(TstGateway)
#include "tst_gateway.moc"
