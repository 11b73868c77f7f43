// SPDX-License-Identifier: MIT
// parcelo-admin on byte-exact post offices: each subcommand's output, exit
// code and errors; the bytes passwd and send write, against what start-up
// reads and what the editor's send writes; register against start-up's own
// registration; check on every kind of fault and
// --repair removing only what is safe; the ways of naming the post office;
// and the built tool run as a process of its own.
#include "admin/Admin.h"

#include "compose/EditorFixture.h"
#include "platform/AnsiText.h"
#include "platform/SystemError.h"
#include "startup/Startup.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QBuffer>
#include <QDirIterator>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <QDeadlineTimer>

#include <cerrno>
#include <fcntl.h>
#include <mutex>

#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace parcelo;
using test::TestPostOffice;

namespace {

// What one run of the tool left behind. code starts at -1, which no test here expects, so a Result
// that was never filled in cannot pass for a success.
struct Result
{
    int code = -1;
    QString out;
    QString err;
};

// Runs one command inside the test process, on the fixture's file system, clock and environment,
// so drives, ages and EMAH are the test's own. The last two members of Io stay empty here; without
// a sink in the last one, the lines collect in out and err, which come back decoded from UTF-8.
// Called without input, a command reads an empty standard input.
Result run(TestPostOffice &po, const QStringList &args, const QByteArray &input = {})
{
    // The order matters: QBuffer ignores setData once it is open, so the bytes go in first.
    QBuffer in;
    in.setData(input);
    in.open(QIODevice::ReadOnly);
    QByteArray out, err;
    admin::Io io{in, out, err, {}, {}};
    const int code = admin::Run(args, po.fs(), po.clock(), po.env(), io);
    return {code, QString::fromUtf8(out), QString::fromUtf8(err)};
}

QStringList withPostOffice(const QStringList &args)
{
    return QStringList{QStringLiteral("--post-office"), QStringLiteral("F:\\")} + args;
}

// A whole message file under one fixed date, 07-03-95. That is also the date a message sent on the
// fixture's clock gets, so send's files can be compared byte for byte; list shows it as 07/03/95.
QByteArray record(const QString &sender, const QString &subject, const QString &body)
{
    return TestPostOffice::messageRecord(QStringLiteral("07-03-95"), sender, subject, body);
}

// Three users; JOHN has two messages and an archived one.
void addOffice(TestPostOffice &po)
{
    // The tests count on these details: JOHN uses up the numbers 1 to 3, so the next message to
    // him is EMAIL004, while ANNA and MARY start at EMAIL001. GONE is registered nowhere, and the
    // archived message has its sender in lower case, which makes list look up names for both
    // cases.
    po.addUser("JOHN", "Miller, John");
    po.addUser("ANNA", "Schmidt, Anna");
    po.addUser("MARY", "Müller, Mary");
    po.addMessage("JOHN", "EMAIL001.YMM", "24-12-95", "ANNA", "Weihnachten", "Frohes Fest");
    po.addMessage("JOHN", "EMAIL002.YMM", "27-12-95", "GONE", "Von jemandem, den es nicht mehr gibt, lang", "x");
    po.addMessage("JOHN", "EMAIL003.YMF", "01-11-95", "mary", "Alt", "y");
}

// A file outside the post office, written at `when`.
void writeHostFile(const QString &path, const QByteArray &bytes, const QDateTime &when)
{
    // The time is set while the file is still open, as Qt requires. A failing check ends only this
    // helper: the test is marked as failed, but the caller runs on.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

// Takes the numbers 1 to count in a user's directory, each once, with the three message endings in
// turn: 1 is EMAIL001.YMM, 2 is EMAIL002.YMF, 3 is EMAIL003.YMS. Mixing them shows that a number
// counts as taken whichever ending its file has. With 999 the mailbox is full.
void fillNumbers(TestPostOffice &po, const QString &id, int count)
{
    static const char *const kinds[] = {"YMS", "YMM", "YMF"};
    for (int n = 1; n <= count; ++n)
        po.writeFile(id + QStringLiteral("/EMAIL%1.%2").arg(n, 3, 10, QChar(u'0')).arg(QLatin1String(kinds[n % 3])),
                     record("ANNA", "s", "b"));
}

// Start-up's windows where only its logic is under test: nothing is shown,
// and no address book is there to pick from.
class NoWindows : public startup::StartupWindows
{
public:
    // All overrides are empty, so start-up runs through to its result without waiting on a window.
    // The name prompt does not come through here: it is answered by the fixture's dialogs(), where
    // a test states what it expects.
    void LoadAddressBook() override {}
    void FillAddressBook() override {}
    void ShowLoginDialog() override {}
    void LoadOptionsWindow() override {}
    void UnloadOptionsWindow() override {}
    void PreloadWindows() override {}
    void LoadMainWindow() override {}
    void BuildMailboxList() override {}
    void UpdateMailIcon() override {}
    void PrepareAddressBook() override {}
    void StartPolling(int) override {}
    void ShowMainWindow() override {}
    void PickRecipient() override {}
};

} // namespace

// Each private slot is a test, and one with a partner named _data runs once for each row of that
// partner. The tests build their own TestPostOffice on the stack, so no row sees files, clock or
// environment of another. What does outlive a test, such as the registry scan hooks, has to be
// undone by the test that sets it.
class TestAdmin : public QObject
{
    Q_OBJECT

private slots:
    // --- the post office ----------------------------------------------------------------------

    void postOfficeForms_data()
    {
        // An empty option or emah means that this way of naming the post office is not used in the
        // row. A code of 0 also stands for a full listing of JOHN's mailbox, any other code for an
        // error message and no output.
        QTest::addColumn<QString>("option"); // --post-office, or empty for none
        QTest::addColumn<QString>("emah");
        QTest::addColumn<int>("code");
        // The tool starts on drive G; the post office is F:\ (its root's
        // host directory is given as <root>).
        QTest::newRow("DOS path") << "F:\\"
                                  << "" << 0;
        QTest::newRow("DOS path in lower case") << "f:\\"
                                                << "" << 0;
        QTest::newRow("native path") << "<root>"
                                     << "" << 0;
        QTest::newRow("EMAH") << ""
                              << "F:\\" << 0;
        QTest::newRow("EMAH as a native path") << ""
                                               << "<root>" << 0;
        // EMAH names a directory that is not there, so the row can only succeed if the option wins
        // and EMAH is not consulted.
        QTest::newRow("option before EMAH") << "F:\\"
                                            << "G:\\NOWHERE" << 0;
        // Drive G is a real directory but holds no JOHN. The expected code is therefore the one
        // for an unknown user, which shows that the current directory was accepted as the post
        // office and then searched.
        QTest::newRow("neither: the current directory") << ""
                                                        << "" << int(admin::ExitUnknown);
        QTest::newRow("missing directory") << "F:\\NOWHERE"
                                           << "" << int(admin::ExitNoPostOffice);
        QTest::newRow("unmapped drive") << "Q:\\"
                                        << "" << int(admin::ExitNoPostOffice);
        QTest::newRow("native path on no drive") << "/no/drive/here"
                                                 << "" << int(admin::ExitNoPostOffice);
        // EMAH gets no milder treatment than the option: a path that no drive covers is an error,
        // not a reason to fall back to the current directory.
        QTest::newRow("EMAH on no drive") << ""
                                          << "/no/drive/here" << int(admin::ExitNoPostOffice);
    }

    void postOfficeForms()
    {
        // Each row runs the same command, list JOHN, against a post office on F while the tool
        // stands on G. Finding JOHN's two messages proves that the row's way of naming the post
        // office led to F.
        QFETCH(QString, option);
        QFETCH(QString, emah);
        QFETCH(int, code);
        // C is mapped below the post office too, so that no drive covers "/".
        TestPostOffice po(u'F', {u'C', u'G'});
        addOffice(po);
        // Without this change of drive, the current directory could be the post office itself, and
        // rows that name it wrongly might still find JOHN.
        po.fs().changeDrive(u'G');
        // The fixture's host directory is known only once it has been made, so the data rows carry
        // the mark <root> and it is filled in here, for the option and for EMAH alike.
        option.replace(QStringLiteral("<root>"), po.root());
        emah.replace(QStringLiteral("<root>"), po.root());
        if (!emah.isEmpty())
            po.env().set("EMAH", emah);
        QStringList args;
        if (!option.isEmpty())
            args << "--post-office" << option;
        args << "list"
             << "JOHN";

        // Called without withPostOffice, which would add an option of its own and hide what the
        // row is testing.
        const Result r = run(po, args);

        QCOMPARE(r.code, code);
        if (code == 0) {
            // Two lines for JOHN's two messages in the mailbox; the archived third one does not
            // belong to a plain list.
            QCOMPARE(r.out.count(u'\n'), 2);
            QVERIFY(r.err.isEmpty());
        } else {
            QVERIFY(r.out.isEmpty());
            QVERIFY(r.err.startsWith("parcelo-admin: "));
        }
    }

    // The err column holds only the beginning of the message after "parcelo-admin: ", so the rest
    // of a usage text may change without touching the rows.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        QTest::newRow("nothing") << QStringList{} << "no command";
        QTest::newRow("unknown command") << QStringList{"delete"} << "unknown command: delete";
        QTest::newRow("passwd without id") << QStringList{"passwd"} << "usage: parcelo-admin passwd ID";
        QTest::newRow("list with two ids") << QStringList{"list", "JOHN", "ANNA"} << "usage: parcelo-admin list";
        QTest::newRow("send without --to") << QStringList{"send", "--from", "JOHN"} << "send needs --from and --to";
        QTest::newRow("send option without value") << QStringList{"send", "--from"} << "usage: parcelo-admin send";
        QTest::newRow("check with a stray word") << QStringList{"check", "now"} << "usage: parcelo-admin check";
        QTest::newRow("--post-office without value")
            << QStringList{"--post-office"} << "--post-office needs a directory";
        QTest::newRow("unknown option") << QStringList{"--verbose", "check"} << "unknown option: --verbose";
        // After the subcommand, --post-office is just two more words to list, which takes one id.
        // The answer is list's usage line, not a complaint about the option.
        QTest::newRow("the tool's options go before the command")
            << QStringList{"list", "JOHN", "--post-office", "F:\\"} << "usage: parcelo-admin list";
    }

    // A usage error is told as such, before any post office is looked for.
    void usageErrors()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        TestPostOffice po;
        // This EMAH leads nowhere. If the post office were looked for before the arguments were
        // checked, the run would end with a different code than ExitUsage.
        po.env().set("EMAH", "Q:\\NOWHERE");
        const Result r = run(po, args);
        QCOMPARE(r.code, int(admin::ExitUsage));
        QVERIFY2(r.err.startsWith("parcelo-admin: " + err), qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
    }

    // --- passwd -------------------------------------------------------------------------------

    void passwd_data()
    {
        // A stored password is eight decimal Windows-1252 codes with commas between them and CR LF
        // at the end, filled up with 32, the blank: ABC is 65,66,67 and five times 32. The rows
        // give the typed bytes in UTF-8 and the exact file that must result. Rows that are refused
        // expect the old file unchanged.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("file");  // pref.ymp afterwards; "-" for none
        QTest::addColumn<QString>("password"); // as the log-in reads it
        QTest::addColumn<QString>("out");
        const QByteArray old = "88,88,32,32,32,32,32,32\r\n"; // XX, there before
        QTest::newRow("three letters") << "JOHN" << QByteArray("ABC\nABC\n") << 0
                                       << QByteArray("65,66,67,32,32,32,32,32\r\n") << "ABC"
                                       << "set\tJOHN\n";
        // The id is accepted in any letter case and finds JOHN's directory, but the result line
        // repeats it as it was typed.
        QTest::newRow("id in lower case")
            << "john" << QByteArray("ABC\nABC\n") << 0 << QByteArray("65,66,67,32,32,32,32,32\r\n") << "ABC"
            << "set\tjohn\n";
        // The CR of a CR LF line end must not count as a character: the password would then be
        // nine long and refused, while these eight just fit.
        QTest::newRow("eight characters, CR LF lines") << "JOHN" << QByteArray("geheim12\r\ngeheim12\r\n") << 0
                                                       << QByteArray("103,101,104,101,105,109,49,50\r\n") << "geheim12"
                                                       << "set\tJOHN\n";
        // Input is UTF-8, but the length and the codes are those of Windows-1252: ü is 252, ß is
        // 223 and € is 128, one place each. Six characters leave two places to fill with blanks.
        QTest::newRow("Windows-1252 letters") << "JOHN" << QByteArray("Grüße€\nGrüße€\n") << 0
                                              << QByteArray("71,114,252,223,101,128,32,32\r\n") << "Grüße€"
                                              << "set\tJOHN\n";
        // Comma and quote are what a text record would trip over. Stored as the codes 44 and 34
        // they cannot be taken for separators, and 255 is the highest code a place can hold.
        QTest::newRow("comma, quote and ÿ")
            << "JOHN" << QByteArray("a,\"ÿ\na,\"ÿ\n") << 0 << QByteArray("97,44,34,255,32,32,32,32\r\n") << "a,\"ÿ"
            << "set\tJOHN\n";
        QTest::newRow("blanks around do not count")
            << "JOHN" << QByteArray("  abc  \n  abc  \n") << 0 << QByteArray("97,98,99,32,32,32,32,32\r\n") << "abc"
            << "set\tJOHN\n";
        // Blanks are code 32 only, as at the log-in: a tab is refused as a
        // control character, a no-break space is kept.
        QTest::newRow("a tab before") << "JOHN" << QByteArray("\tabc\n\tabc\n") << int(admin::ExitRefused) << old
                                      << "XX"
                                      << "";
        QTest::newRow("a no-break space after")
            << "JOHN" << QByteArray("abc\u00a0\nabc\u00a0\n") << 0 << QByteArray("97,98,99,160,32,32,32,32\r\n")
            << QStringLiteral("abc\u00a0") << "set\tJOHN\n";
        // An empty password is not stored as eight blanks: the file is removed, and the result
        // line says cleared instead of set.
        QTest::newRow("empty clears") << "JOHN" << QByteArray("\n\n") << 0 << QByteArray("-") << ""
                                      << "cleared\tJOHN\n";
        // One character too many is refused, not cut to eight, so nobody ends up with a password
        // other than the one typed.
        QTest::newRow("nine characters") << "JOHN" << QByteArray("geheim123\ngeheim123\n") << int(admin::ExitRefused)
                                         << old << "XX"
                                         << "";
        // Ω has no Windows-1252 code. It is refused, where a silent replacement would store a
        // password that its owner never typed.
        QTest::newRow("outside Windows-1252")
            << "JOHN" << QByteArray("Ωmega\nΩmega\n") << int(admin::ExitRefused) << old << "XX"
            << "";
        QTest::newRow("a tab") << "JOHN" << QByteArray("a\tb\na\tb\n") << int(admin::ExitRefused) << old << "XX"
                               << "";
        QTest::newRow("the two differ") << "JOHN" << QByteArray("abc\nabd\n") << int(admin::ExitRefused) << old << "XX"
                                        << "";
        // The end of input takes the place of the second line and counts as a mismatch, so a
        // cut-off input cannot set a password.
        QTest::newRow("only one line") << "JOHN" << QByteArray("abc\n") << int(admin::ExitRefused) << old << "XX"
                                       << "";
        QTest::newRow("unknown id") << "NOBODY" << QByteArray("abc\nabc\n") << int(admin::ExitUnknown) << old << "XX"
                                    << "";
        // A path in place of an id is answered as an unknown user and must not be followed; the
        // old file in JOHN's directory is compared to show that.
        QTest::newRow("not an id") << "..\\JOHN" << QByteArray("abc\nabc\n") << int(admin::ExitUnknown) << old << "XX"
                                   << "";
    }

    void passwd()
    {
        // Both results are checked: the bytes on the disk, and what start-up's own StoredPassword
        // makes of them. A format that only passwd understood would pass the first check and fail
        // the second.
        QFETCH(QString, id);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QByteArray, file);
        QFETCH(QString, password);
        QFETCH(QString, out);
        TestPostOffice po;
        addOffice(po);
        // A password, XX, is there before every row. Thus a refused row proves that the file was
        // left alone, and the clearing row proves that the file was really deleted.
        po.writeFile("JOHN/pref.ymp", "88,88,32,32,32,32,32,32\r\n");

        const Result r = run(po, withPostOffice({"passwd", id}), input);

        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        // Standard error is empty exactly when the command succeeds: a refusal without a message
        // fails here, and so does a success with one.
        QCOMPARE(r.err.isEmpty(), code == 0);
        if (file == "-") {
            QVERIFY(!po.exists("JOHN/pref.ymp"));
        } else {
            QCOMPARE(po.readFile("JOHN/pref.ymp"), file);
            QCOMPARE(startup::StoredPassword(po.session(), "JOHN\\pref.ymp"), password);
        }
        // Replaced whole: no temporary file stays beside it.
        QCOMPARE(QDir(po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden).filter(".YTW").size(), 0);
    }

    // The file is replaced, not written through: a link planted as
    // pref.ymp leaves what it points at alone.
    void passwdReplacesALink()
    {
        TestPostOffice po;
        addOffice(po);
        po.writeFile("outside/target", "keep");
        // From here on JOHN's pref.ymp is a link. Opening that name for writing would follow it
        // and overwrite the word keep in the target.
        QVERIFY(QFile::link(po.hostPath("outside/target"), po.hostPath("JOHN/pref.ymp")));
        const Result r = run(po, withPostOffice({"passwd", "JOHN"}), "abc\nabc\n");
        QCOMPARE(r.code, 0);
        QCOMPARE(po.readFile("outside/target"), QByteArray("keep"));
        // The name itself must now be an ordinary file. Checking the target alone would not show
        // whether the new password had landed behind the link.
        QVERIFY(!QFileInfo(po.hostPath("JOHN/pref.ymp")).isSymLink());
        QCOMPARE(po.readFile("JOHN/pref.ymp"), QByteArray("97,98,99,32,32,32,32,32\r\n"));
    }

    // On a terminal the password is asked twice and not echoed.
    void passwdOnATerminal()
    {
        // Echo and prompts exist only on a terminal, so this test starts the built tool on a
        // pseudo-terminal and plays the user: it waits for each prompt, types, and keeps all that
        // the terminal showed.
        TestPostOffice po;
        addOffice(po);
        // Encoded before the fork, so that the child has nothing left to do but pass a finished
        // pointer to execl.
        const QByteArray root = QFile::encodeName(po.root());
        int terminal = -1;
        const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
        QVERIFY(pid >= 0);
        // The child turns into the tool. Should that fail, _exit leaves at once with 127, without
        // running the destructors and exit handlers of the test program, which belong to the
        // parent.
        if (pid == 0) {
            ::execl(PARCELO_ADMIN_TOOL, "parcelo-admin", "--post-office", root.constData(), "passwd", "JOHN",
                    static_cast<char *>(nullptr));
            ::_exit(127);
        }
        // Collects the whole session and is never cleared, since the last check looks for the
        // password anywhere in it. waitFor searches all of it too, so each text waited for must be
        // one that has not appeared before.
        QByteArray seen;
        // What the terminal shows until `text` appears (or ten seconds pass).
        const auto waitFor = [&](const QByteArray &text) {
            QDeadlineTimer deadline(10000);
            while (!seen.contains(text) && !deadline.hasExpired()) {
                pollfd p{terminal, POLLIN, 0};
                // Waits at most 100 ms at a time, so the loop gets back to its deadline even when
                // the tool stays silent.
                if (::poll(&p, 1, 100) > 0) {
                    char buffer[256];
                    const ssize_t n = ::read(terminal, buffer, sizeof buffer);
                    // On Linux, reading a pseudo-terminal whose other side has closed gives an
                    // error instead of more data. Leaving the loop then lets the check below
                    // decide at once, without sitting out the ten seconds.
                    if (n <= 0)
                        break;
                    seen.append(buffer, n);
                }
            }
            return seen.contains(text);
        };
        // Typing starts only after the prompt has appeared. Characters sent earlier could be
        // echoed by the terminal before the tool has switched its echo off, and the test would
        // fail for the wrong reason.
        QVERIFY2(waitFor("New password for JOHN: "), seen.constData());
        QCOMPARE(::write(terminal, "Geheim\n", 7), 7);
        QVERIFY2(waitFor("Retype the password: "), seen.constData());
        QCOMPARE(::write(terminal, "Geheim\n", 7), 7);
        QVERIFY2(waitFor("set\tJOHN"), seen.constData());
        int status = 0;
        // The child is waited for before the terminal is closed: closing it first would hang up on
        // a tool that is still finishing, and its exit status would be lost.
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        ::close(terminal);
        QVERIFY(WIFEXITED(status));
        QCOMPARE(WEXITSTATUS(status), 0);
        // Looks through everything the terminal showed, prompts and results included, for either
        // of the two entries.
        QVERIFY2(!seen.contains("Geheim"), seen.constData());
        // Geheim is 71,101,104,101,105,109, followed by two blanks. JOHN had no password file
        // before, so this one was created by the run.
        QCOMPARE(po.readFile("JOHN/pref.ymp"), QByteArray("71,101,104,101,105,109,32,32\r\n"));
    }

    // --- send ---------------------------------------------------------------------------------

    void send_data()
    {
        // A registered name has a comma of its own, and the comma also separates recipients, so
        // most rows are about where one recipient ends and the next begins. The err column is the
        // beginning of standard error, or empty when nothing may be said there.
        QTest::addColumn<QString>("to");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("delivered"); // ids that get the message
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("an id") << "ANNA" << 0 << QStringList{"ANNA"} << "sent\tANNA\n"
                               << "";
        QTest::newRow("an id in lower case") << "anna" << 0 << QStringList{"ANNA"} << "sent\tANNA\n"
                                             << "";
        QTest::newRow("a name with its comma") << "Schmidt, Anna" << 0 << QStringList{"ANNA"} << "sent\tANNA\n"
                                               << "";
        QTest::newRow("a name in lower case, blanks around")
            << "  müller, mary " << 0 << QStringList{"MARY"} << "sent\tMARY\n"
            << "";
        // Three commas belong to names or stand between recipients, and only the registry can tell
        // which. Matching names whole gives ANNA, MARY and JOHN, told in the order of the list.
        QTest::newRow("a list of names and ids")
            << "Schmidt, Anna,MARY, Miller, John" << 0 << QStringList{"ANNA", "MARY", "JOHN"}
            << "sent\tANNA\nsent\tMARY\nsent\tJOHN\n"
            << "";
        // Both entries lead to the same user, once by id and once by name. Duplicates are dropped
        // after the recipients are resolved, since the two texts have nothing in common.
        QTest::newRow("one user twice gets one message")
            << "ANNA,Schmidt, Anna" << 0 << QStringList{"ANNA"} << "sent\tANNA\n"
            << "";
        QTest::newRow("unknown") << "Niemand" << int(admin::ExitUnknown) << QStringList{} << ""
                                 << "parcelo-admin: unknown recipient: Niemand\nparcelo-admin: nothing sent\n";
        // The whole list is resolved before anything goes out.
        QTest::newRow("one unknown in a list sends nothing")
            << "ANNA,Niemand" << int(admin::ExitUnknown) << QStringList{} << ""
            << "parcelo-admin: unknown recipient: Niemand\nparcelo-admin: nothing sent\n";
        // "Becker, Paul" (PB) and "Paul" (PAUL) are both registered: a name
        // with a comma is taken whole or not at all, never by its pieces.
        QTest::newRow("a name whose first name is another user's")
            << "Becker, Paul" << 0 << QStringList{"PB"} << "sent\tPB\n"
            << "";
        QTest::newRow("that first name alone") << "Paul" << 0 << QStringList{"PAUL"} << "sent\tPAUL\n"
                                               << "";
        // No name matches the whole text. Paul alone would be a user, so only Beker is reported as
        // unknown, and PAUL must still get nothing.
        QTest::newRow("a mistyped name reaches no piece of it")
            << "Beker, Paul" << int(admin::ExitUnknown) << QStringList{} << ""
            << "parcelo-admin: unknown recipient: Beker\nparcelo-admin: nothing sent\n";
        // The registered name has a blank after its comma, and the match insists on it.
        QTest::newRow("a name without its blank reaches no piece of it")
            << "Becker,Paul" << int(admin::ExitUnknown) << QStringList{} << ""
            << "parcelo-admin: unknown recipient: Becker\nparcelo-admin: nothing sent\n";
        QTest::newRow("a mistyped name among good ones")
            << "ANNA,Beker, Paul,MARY" << int(admin::ExitUnknown) << QStringList{} << ""
            << "parcelo-admin: unknown recipient: Beker\nparcelo-admin: nothing sent\n";
        // Becker, Paul is found as one name in the middle of the list, so only the first and last
        // entries are reported, each on its own line, before the closing line that nothing was
        // sent.
        QTest::newRow("each unknown part is named")
            << "Niemand,Becker, Paul, Keiner" << int(admin::ExitUnknown) << QStringList{} << ""
            << "parcelo-admin: unknown recipient: Niemand\nparcelo-admin: unknown recipient: Keiner\n"
               "parcelo-admin: nothing sent\n";
        // Nothing could be delivered at all, which makes the run a failure. In the next row one of
        // two recipients is reached, and the code is ExitFinding instead.
        QTest::newRow("a full mailbox") << "FULL" << int(admin::ExitFailed) << QStringList{} << ""
                                        << "parcelo-admin: not sent to FULL: Voll, Otto's Mailbox is Full\n";
        QTest::newRow("a full mailbox in a list")
            << "FULL,ANNA" << int(admin::ExitFinding) << QStringList{"ANNA"} << "sent\tANNA\n"
            << "parcelo-admin: not sent to FULL: Voll, Otto's Mailbox is Full\n";
        // The message ends with the system's own words for the error, so the row stops in front of
        // them.
        QTest::newRow("no directory") << "NODIR" << int(admin::ExitFailed) << QStringList{} << ""
                                      << "parcelo-admin: not sent to NODIR: Error in SendMail: ";
    }

    // Every row sends the same text from JOHN and then looks into the mailboxes of all five
    // reachable users. That finds a missing message as well as one that went to somebody not in
    // the list.
    void send()
    {
        QFETCH(QString, to);
        QFETCH(int, code);
        QFETCH(QStringList, delivered);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestPostOffice po;
        addOffice(po);
        po.addUser("FULL", "Voll, Otto");
        // All the numbers a three-digit file name has room for are taken, so a delivery to FULL
        // finds none left.
        fillNumbers(po, "FULL", 999);
        // A registry file alone: the user can be found as a recipient, but there is no directory
        // to deliver into.
        po.writeFile("NODIR.USR", TestPostOffice::registryRecord("Ohne, Verzeichnis"));
        po.addUser("PB", "Becker, Paul");
        po.addUser("PAUL", "Paul");

        // The sender is given in lower case on purpose; the record compared below must hold JOHN,
        // as registered. The input has LF line ends and quotes inside, which the stored body has
        // to carry as CR LF lines with the quotes kept.
        const Result r = run(po, withPostOffice({"send", "--from", "john", "--to", to, "--subject", "Bericht"}),
                             "Zeile \"1\"\nZeile 2\n");

        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith(err), qPrintable(r.err));
        for (const QString id : {"ANNA", "MARY", "JOHN", "PB", "PAUL"}) {
            const bool got = delivered.contains(id);
            // JOHN's numbers 1-3 are taken.
            const QString file = id + (id == u"JOHN" ? "/EMAIL004.YMS" : "/EMAIL001.YMS");
            // Checks both ways: the file must be there for a named recipient and must not be there
            // for anybody else.
            QCOMPARE(po.exists(file), got);
            // The sender id as registered, standard input's lines with CR LF.
            if (got)
                QCOMPARE(po.readFile(file), record("JOHN", "Bericht", "Zeile \"1\"\r\nZeile 2\r\n"));
        }
        // The number after 999 would need a fourth digit, and a file of that name is one that
        // check reports as foreign.
        QVERIFY(!po.exists("FULL/EMAIL1000.YMS"));
    }

    // What a subcommand reads of the registry: an id reads its own registry
    // file, not every user's; a name needs them all.
    void registryReads_data()
    {
        // The read column lists a registry file as often as it was opened, so a file read twice
        // stands there twice.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("read"); // registry files, sorted
        const QStringList all{"ANNA.USR", "JOHN.USR", "MARY.USR"};
        QTest::newRow("send to an id") << QStringList{"send", "--from", "john", "--to", "ANNA"}
                                       << QStringList{"ANNA.USR", "JOHN.USR"};
        QTest::newRow("send to an id in lower case")
            << QStringList{"send", "--from", "JOHN", "--to", " anna"} << QStringList{"ANNA.USR", "JOHN.USR"};
        // A text with a comma and blank cannot be an id, so the whole registry is read at once. It
        // also serves to look up the sender, which is why JOHN.USR appears only once.
        QTest::newRow("send to a name") << QStringList{"send", "--from", "JOHN", "--to", "Schmidt, Anna"} << all;
        // Paul may be a name: after the two ids, the whole registry.
        QTest::newRow("send to no id") << QStringList{"send", "--from", "JOHN", "--to", "Paul"}
                                       << QStringList{"ANNA.USR", "JOHN.USR", "JOHN.USR", "MARY.USR"};
        // Only the senders of the messages shown are looked up, and only ANNA has a registry file:
        // GONE has none, and mary's message is in the archive. JOHN's own registry file is not
        // needed to list his mailbox.
        QTest::newRow("list a mailbox") << QStringList{"list", "JOHN"} << QStringList{"ANNA.USR"};
    }

    void registryReads()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, read);
        TestPostOffice po;
        addOffice(po);
        QStringList files;
        // The hook below appends under this lock, so the list stays whole even if registry files
        // are read on several threads at once.
        std::mutex lock;
        store::SetRegistryScanHooks({{}, [&](const QString &file) {
                                         const std::lock_guard<std::mutex> hold(lock);
                                         files.append(file);
                                     }});
        // The hooks are global and the one set here refers to files and lock. The guard is
        // declared after those two and so runs before they are destroyed, on every way out of the
        // test.
        const auto unhook = qScopeGuard([] { store::SetRegistryScanHooks({}); });

        // The exit code is left unchecked: the row that sends to Paul fails, since no such user
        // exists, and what counts is what was read on the way.
        run(po, withPostOffice(args), "x\n");

        // The order of reading is not part of the promise, only which files are read and how
        // often.
        files.sort();
        QCOMPARE(files, read);
    }

    void sendRefuses_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown sender") << QStringList{"--from", "NOBODY", "--to", "ANNA"} << int(admin::ExitUnknown)
                                        << "parcelo-admin: unknown sender: NOBODY\n";
        // --from takes an id only. A registered name is accepted for recipients but not here, so
        // the very name of JOHN is an unknown sender.
        QTest::newRow("sender given by name")
            << QStringList{"--from", "Miller, John", "--to", "ANNA"} << int(admin::ExitUnknown)
            << "parcelo-admin: unknown sender: Miller, John\n";
        QTest::newRow("subject of two lines")
            << QStringList{"--from", "JOHN", "--to", "ANNA", "--subject", "a\nb"} << int(admin::ExitRefused)
            << "parcelo-admin: the subject is one line, without control characters\n";
        // One character more than allowed: 32768 against a limit of 32767.
        QTest::newRow("subject longer than the editor takes")
            << QStringList{"--from", "JOHN", "--to", "ANNA", "--subject", QString(32768, u'x')}
            << int(admin::ExitRefused) << "parcelo-admin: the subject is longer than 32767 characters\n";
        QTest::newRow("subject with a C1 control")
            << QStringList{"--from", "JOHN", "--to", "ANNA", "--subject", QStringLiteral("a\u0085b")}
            << int(admin::ExitRefused) << "parcelo-admin: the subject is one line, without control characters\n";
        // Blanks and a comma leave no entry at all once they are taken apart. That is an error in
        // the command line, not an unknown recipient.
        QTest::newRow("no recipient in --to") << QStringList{"--from", "JOHN", "--to", " , "} << int(admin::ExitUsage)
                                              << "parcelo-admin: --to names no recipient\n";
        // A second --to is refused instead of replacing or extending the first, so no recipient
        // can drop out unnoticed. The same goes for --from and --subject in the rows below.
        QTest::newRow("--to twice") << QStringList{"--from", "JOHN", "--to", "ANNA", "--to", "MARY"}
                                    << int(admin::ExitUsage) << "parcelo-admin: --to given twice\n";
        QTest::newRow("--from twice") << QStringList{"--from", "JOHN", "--from", "MARY", "--to", "ANNA"}
                                      << int(admin::ExitUsage) << "parcelo-admin: --from given twice\n";
        QTest::newRow("--subject twice") << QStringList{"--from",    "JOHN", "--to",      "ANNA",
                                                        "--subject", "a",    "--subject", "b"}
                                         << int(admin::ExitUsage) << "parcelo-admin: --subject given twice\n";
    }

    void sendRefuses()
    {
        // The message is compared whole, not by its beginning, and ANNA's mailbox must stay empty
        // even where she is a valid recipient.
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        TestPostOffice po;
        addOffice(po);
        const Result r = run(po, withPostOffice(QStringList{"send"} + args), "text");
        QCOMPARE(r.code, code);
        QCOMPARE(r.err, err);
        QVERIFY(!po.exists("ANNA/EMAIL001.YMS"));
    }

    // The record is the one the editor's send writes for the same text.
    void sendWritesWhatTheEditorWrites()
    {
        // Holds what could come out differently on the two ways: letters outside ASCII, quotes, an
        // empty line, and a last line without a line end, which send must not add.
        const QString text = QStringLiteral("Grüße, \"Anna\"\n\nZweite Zeile €");
        QByteArray fromEditor;
        {
            // The editor's post office lives only inside this block, so the bytes are copied out
            // into fromEditor before it goes.
            test::EditorFixture f;
            Editor &e = f.openEditor();
            e.MsgTo->setText(QStringLiteral("Schmidt, Anna"));
            e.MsgSubj->setText(QStringLiteral("Betreff ä"));
            e.MsgText->setPlainText(text);
            // The expected box is announced before the click, because the click sends the message
            // and shows the box before it returns.
            f.po.dialogs().expectMessage(QStringLiteral("Mitteilung versendet."));
            QTest::mouseClick(e.SendButton, Qt::LeftButton);
            QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
            fromEditor = f.po.readFile("ANNA/EMAIL001.YMS");
        }
        // A second, untouched post office: ANNA's mailbox is empty again, so the message gets the
        // same number and the two files can be compared under one name.
        TestPostOffice po;
        addOffice(po);
        const Result r =
            run(po, withPostOffice({"send", "--from", "JOHN", "--to", "Schmidt, Anna", "--subject", "Betreff ä"}),
                text.toUtf8());
        QCOMPARE(r.code, 0);
        // Keeps two empty results from being taken for two equal files.
        QVERIFY(!fromEditor.isEmpty());
        QCOMPARE(po.readFile("ANNA/EMAIL001.YMS"), fromEditor);
    }

    // --- register -----------------------------------------------------------------------------

    // The post office of addOffice; where a row asks for it, MARY's registry
    // file names nobody ("broken") or a directory JDOE is there without a
    // registry file ("directory"). `stored` is the name the new registry file
    // holds; empty when nothing may be written.
    void registerUser_data()
    {
        // Where the stored name differs from the typed one, the run still succeeds and says on
        // standard error what was registered. The refused rows have an empty stored, which makes
        // the test compare the whole tree with its state before the run.
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("err");
        QTest::newRow("new id") << "JDOE"
                                << "Doe, Jane"
                                << "" << 0 << "Doe, Jane"
                                << "";
        QTest::newRow("new id in lower case, kept as written") << "jdoe"
                                                               << "Doe, Jane"
                                                               << "" << 0 << "Doe, Jane"
                                                               << "";
        // The outer blanks go first, then 20 characters are kept: the 19 letters from A to s and
        // the blank after them. That blank is now the last character and is removed too, which
        // leaves 19. Cutting before trimming would have lost the s.
        QTest::newRow("name cut to 20 as start-up cuts it")
            << "LONG"
            << "  Abcdefghijklmnopqrs tuvwxyz"
            << "" << 0 << "Abcdefghijklmnopqrs"
            << "parcelo-admin: the name is registered as: Abcdefghijklmnopqrs\n";
        // The registry record puts the name between double quotes, so quotes inside it are turned
        // into single ones.
        QTest::newRow("double quote kept out of the record") << "QUOTE"
                                                             << "Doe, \"Jo\""
                                                             << "" << 0 << "Doe, 'Jo'"
                                                             << "parcelo-admin: the name is registered as: Doe, 'Jo'\n";
        // The file exists but holds no name, so the id counts as free and the file is written
        // anew.
        QTest::newRow("id whose registry file names nobody") << "MARY"
                                                             << "Neu, Mary"
                                                             << "broken" << 0 << "Neu, Mary"
                                                             << "";
        QTest::newRow("directory there without a registry file")
            << "JDOE"
            << "Doe, Jane"
            << "directory" << 0 << "Doe, Jane"
            << "parcelo-admin: the directory JDOE was there already and is kept\n";
        // Ids are compared without regard to letter case: a Linux directory would take anna.USR
        // beside ANNA.USR, two files for what the program treats as one user.
        QTest::newRow("taken id, another letter case")
            << "anna"
            << "Doe, Jane"
            << "" << int(admin::ExitRefused) << ""
            << "parcelo-admin: user anna is registered already: Schmidt, Anna\n";
        QTest::newRow("namesake, another letter case") << "JANE"
                                                       << "schmidt, ANNA "
                                                       << "" << int(admin::ExitRefused) << ""
                                                       << "parcelo-admin: Name bereits vergeben: schmidt, ANNA\n";
        // Names are also compared in the form the program displays, first name in front, so Anna
        // Schmidt collides with the registered Schmidt, Anna.
        QTest::newRow("namesake in the display form") << "AS"
                                                      << "Anna Schmidt"
                                                      << "" << int(admin::ExitRefused) << ""
                                                      << "parcelo-admin: Name bereits vergeben: Anna Schmidt\n";
        QTest::newRow("namesake in the display form, a comma at the end") << "AS2"
                                                                          << "Anna Schmidt,"
                                                                          << "" << int(admin::ExitRefused) << ""
                                                                          << "parcelo-admin: Name bereits vergeben: "
                                                                             "Anna Schmidt,\n";
        QTest::newRow("empty name") << "JDOE"
                                    << "   "
                                    << "" << int(admin::ExitRefused) << ""
                                    << "parcelo-admin: the name is empty\n";
        QTest::newRow("name of two lines") << "JDOE"
                                           << "Doe,\nJane"
                                           << "" << int(admin::ExitRefused) << ""
                                           << "parcelo-admin: the name is one line, without control characters\n";
        const QString invalid = QStringLiteral(" (1-8 characters, no blank, dot, path separator or wildcard)\n");
        // Each id breaks the rule in one way; NINECHARS has nine characters where eight are
        // allowed. An id becomes both a file name and a directory name, so "..", "A\B" or "A*"
        // would point somewhere else or at several files.
        for (const char *id : {"J.DOE", "NINECHARS", "J DOE", "A\\B", "..", "-x", "A*"})
            QTest::newRow(qPrintable(QStringLiteral("invalid id ") + id))
                << id << "Doe, Jane"
                << "" << int(admin::ExitRefused) << ""
                << QStringLiteral("parcelo-admin: not a user id: ") + id + invalid;
    }

    void registerUser()
    {
        QFETCH(QString, id);
        QFETCH(QString, name);
        QFETCH(QString, setup);
        QFETCH(int, code);
        QFETCH(QString, stored);
        QFETCH(QString, err);
        TestPostOffice po;
        addOffice(po);
        if (setup == u"broken")
            po.writeFile("MARY.USR", "\r\n");
        else if (setup == u"directory")
            po.writeFile("JDOE/EMAIL001.YMM", record("ANNA", "Alt", "noch da"));
        // Taken after the row's own setup, so that the comparison for refused rows shows only what
        // the command itself changed.
        const test::TreeSnapshot before = po.snapshot();

        const Result r = run(po, withPostOffice({"register", id, name}));
        // The message is compared ahead of the code, so a failing row reports the tool's own words
        // first.
        QCOMPARE(r.err, err);
        QCOMPARE(r.code, code);
        // A refused registration must leave no trace at all: no registry file, no directory and no
        // reservation.
        if (stored.isEmpty()) {
            QCOMPARE(r.out, QString());
            QCOMPARE(po.snapshot(), before);
            return;
        }
        // Id and name come from the row as they must be stored, so jdoe stays in lower case, in
        // the line as well as in the file name.
        QCOMPARE(r.out, QStringLiteral("registered\t") + id + u'\t' + stored + u'\n');
        QCOMPARE(po.readFile(id + QStringLiteral(".USR")), TestPostOffice::registryRecord(stored));
        QVERIFY(QFileInfo(po.hostPath(id)).isDir());
        if (setup == u"directory")
            QCOMPARE(po.readFile("JDOE/EMAIL001.YMM"), record("ANNA", "Alt", "noch da"));
        // The registration's reservation is gone again.
        QVERIFY(!po.exists(id.toUpper() + QStringLiteral(".YTU")));
    }

    void registerUsage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no name") << QStringList{"register", "JDOE"};
        // A name whose quotes were forgotten on the command line arrives as two words. It is
        // refused, since joining them would be a guess at the blanks between.
        QTest::newRow("name in two words") << QStringList{"register", "JDOE", "Doe,", "Jane"};
    }

    void registerUsage()
    {
        QFETCH(QStringList, args);
        TestPostOffice po;
        const test::TreeSnapshot before = po.snapshot();
        const Result r = run(po, withPostOffice(args));
        QCOMPARE(r.code, int(admin::ExitUsage));
        QCOMPARE(r.err, QStringLiteral("parcelo-admin: usage: parcelo-admin register ID NAME\n"));
        QCOMPARE(po.snapshot(), before);
    }

    // The registry file and directory are those start-up writes for the
    // same id and the name typed at its prompt; and start-up then logs the
    // user in without a box.
    void registerWritesWhatStartUpWrites_data()
    {
        // Each name is changed or encoded on its way into the registry file, apart from the first.
        // The last one holds a letter without a Windows-1252 code: register does not refuse it, as
        // passwd would, but has to write the same bytes as start-up.
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Doe, Jane";
        QTest::newRow("umlaut and euro") << "Müller, Jörg €";
        QTest::newRow("blanks around, too long") << "  Abcdefghijklmnopqrstuvwxyz  ";
        QTest::newRow("double quote") << "Doe, \"Jo\"";
        QTest::newRow("no Windows-1252 character") << "Doe, \u0416";
    }

    void registerWritesWhatStartUpWrites()
    {
        // Registers the same id twice in two separate post offices, once through start-up's prompt
        // and once with the command, and compares the results. Then start-up runs on the command's
        // post office to show that the user it made can log in.
        QFETCH(QString, name);
        const QString id = QStringLiteral("JDOE");
        NoWindows windows;

        TestPostOffice atStartUp;
        atStartUp.env().setCommandLine(id);
        // The answer to the prompt is queued before Main runs, since Main asks and goes on without
        // returning to the test. dialogs().ok() below tells whether the prompt came as expected.
        atStartUp.dialogs().expectInput(QStringLiteral("Benutzer Name (max. 20 Zeichen)"), name);
        QCOMPARE(startup::Main(atStartUp.session(), windows), startup::StartupResult::MainWindowShown);
        QVERIFY2(atStartUp.dialogs().ok(), qPrintable(atStartUp.dialogs().report()));

        TestPostOffice byAdmin;
        const Result r = run(byAdmin, withPostOffice({"register", id, name}));
        QCOMPARE(r.code, 0);
        // The registry file is compared by itself first, which gives a readable failure; the
        // snapshots then cover the directory and anything else either way might have left behind.
        QCOMPARE(byAdmin.readFile("JDOE.USR"), atStartUp.readFile("JDOE.USR"));
        QCOMPARE(byAdmin.snapshot(), atStartUp.snapshot());

        // Logged in at once: no name prompt, no other box.
        byAdmin.env().set("USR", id);
        QCOMPARE(startup::Main(byAdmin.session(), windows), startup::StartupResult::MainWindowShown);
        QVERIFY2(byAdmin.dialogs().ok(), qPrintable(byAdmin.dialogs().report()));
        QVERIFY(byAdmin.dialogs().shown().isEmpty());
        // The name as the registry file gives it back (start-up's own run
        // keeps the name as typed, before Windows-1252 took it).
        QByteArray record = atStartUp.readFile("JDOE.USR");
        // The record must be a quote, the name, a quote and CR LF. The next line relies on this:
        // it skips one byte in front and drops three at the end, so the 13 bytes for Doe, Jane
        // give mid(1, 9).
        QVERIFY(record.startsWith('"') && record.endsWith("\"\r\n"));
        QCOMPARE(byAdmin.session().CurrentUserName, platform::fromAnsi(record.mid(1, record.size() - 4)));
    }

    // The registry file went in but the directory could not be made (a
    // file of that name is in the way): the line and status 1, and the
    // user can log in.
    void registerWithoutDirectory()
    {
        TestPostOffice po;
        // A plain file already has the directory's name, so creating the directory fails on any
        // system and for any user, with no need to change permissions.
        po.writeFile("JDOE", "not a directory");
        const Result r = run(po, withPostOffice({"register", "JDOE", "Doe, Jane"}));
        QCOMPARE(r.code, int(admin::ExitFinding));
        QCOMPARE(r.out, QStringLiteral("registered\tJDOE\tDoe, Jane\n"));
        // The system's own error text follows the colon, so only the part in front of it is
        // compared.
        QVERIFY2(r.err.startsWith(QStringLiteral("parcelo-admin: directory JDOE: ")), qPrintable(r.err));
        QCOMPARE(po.readFile("JDOE.USR"), TestPostOffice::registryRecord("Doe, Jane"));
    }

    // --- list ---------------------------------------------------------------------------------

    void list_data()
    {
        // The out column is compared whole, tabs included, since scripts may take the lines apart
        // at them. An empty err means that nothing at all may be said on standard error.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        // Date as the list shows it, the sender's registered name (none for
        // an id that is not registered), the subject cut at 30, the file.
        QTest::newRow("mailbox") << QStringList{"JOHN"} << 0
                                 << "24/12/95\tSchmidt, Anna\tWeihnachten\tEMAIL001.YMM\n"
                                    "27/12/95\t\tVon jemandem, den es nicht meh\tEMAIL002.YMM\n"
                                 << "";
        QTest::newRow("archive, sender id in lower case")
            << QStringList{"john", "--archive"} << 0 << "01/11/95\tMüller, Mary\tAlt\tEMAIL003.YMF\n"
            << "";
        // An empty mailbox is a success without output, which sets it apart from a user who does
        // not exist.
        QTest::newRow("empty mailbox") << QStringList{"ANNA"} << 0 << ""
                                       << "";
        QTest::newRow("no such user") << QStringList{"NOBODY"} << int(admin::ExitUnknown) << ""
                                      << "user NOBODY: ";
        QTest::newRow("not an id") << QStringList{"..\\ANNA"} << int(admin::ExitUnknown) << ""
                                   << "not a user id: ";
    }

    void list()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestPostOffice po;
        addOffice(po);
        const Result r = run(po, withPostOffice(QStringList{"list"} + args));
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, out);
        QVERIFY2(err.isEmpty() ? r.err.isEmpty() : r.err.startsWith("parcelo-admin: " + err), qPrintable(r.err));
    }

    // A broken message is told on standard error and the rest is listed; a
    // tab or line break in a subject cannot split its line; the list line's
    // fields are the ones the main list shows.
    void listOddMessages()
    {
        TestPostOffice po;
        addOffice(po);
        // This record ends after two of its fields, so it cannot be read as a message.
        po.writeFile("ANNA/EMAIL001.YMM", "\"02-01-96\",\"JOHN\"\r\n");
        // The tab and each of the two characters of the line break become a blank, one for one,
        // which is why the expected line has two blanks before "and".
        po.writeFile("ANNA/EMAIL002.YMM", record("JOHN", "Tab\there\r\nand a line", "b"));
        // Planted on the share: a FIFO must not hang the listing.
        QCOMPARE(::mkfifo(QFile::encodeName(po.hostPath("ANNA/EMAIL003.YMM")).constData(), 0666), 0);
        // Comes after the broken message and the FIFO, so its line in the output shows that the
        // listing went on past both.
        po.writeFile("ANNA/EMAIL004.YMM", record("MARY", "Letzte", "b"));
        ::alarm(10);
        // Opening a FIFO for reading waits until somebody writes to it. The alarm set around the
        // call ends the whole test program after ten seconds instead of letting it hang; the
        // second call switches it off again.
        const Result r = run(po, withPostOffice({"list", "ANNA"}));
        ::alarm(0);
        // The broken message alone makes this a finding. The other messages are still listed, so
        // the code tells a script that the list is not complete.
        QCOMPARE(r.code, int(admin::ExitFinding));
        QCOMPARE(r.out, QString("07/03/95\tMiller, John\tTab here  and a line\tEMAIL002.YMM\n"
                                "07/03/95\tMüller, Mary\tLetzte\tEMAIL004.YMM\n"));
        // The FIFO is no message: passed over without a word, as the main
        // list passes it over without a box.
        QCOMPARE(r.err.count(u'\n'), 1);
        QVERIFY2(r.err.startsWith("parcelo-admin: ANNA\\EMAIL001.YMM: "), qPrintable(r.err));
    }

    // What the share holds reaches the keeper's terminal only as text: an
    // escape sequence in a subject, a NUL, a C1 control (a byte
    // Windows-1252 leaves undefined) each show as "?", in results and in
    // messages alike. A file name with a control character is no name of
    // the directory and is passed over, as the main list passes it over.
    void listControlCharacters()
    {
        TestPostOffice po;
        addOffice(po);
        QByteArray subject = "\x1b]0;pwned\x07\x1b[2J";
        // Appended by itself because a C string ends at its first NUL, and the rest of the subject
        // would be lost.
        subject.append('\0');
        subject.append("ok\x9d\x7f");
        QByteArray bytes = record("JOHN", "S", "b");
        // The record is first made with a plain S and the raw bytes are put in afterwards, so they
        // reach the file without passing through a QString. The quotes in the pattern make sure
        // that only the subject field matches.
        bytes.replace("\"S\"", "\"" + subject + "\"");
        po.writeFile("ANNA/EMAIL001.YMM", bytes);
        po.writeFile("ANNA/\x1b[31mEMAIL.YMM", record("MARY", "Rot", "b"));
        const Result r = run(po, withPostOffice({"list", "ANNA"}));
        // One "?" for each byte: ESC gives the first, BEL and ESC the pair after pwned, NUL the
        // one before ok, and 9D and 7F the last two. The printable rest of the sequences stays,
        // harmless without its ESC. MARY's message is missing because of its file name.
        QCOMPARE(r.out, QString("07/03/95\tMiller, John\t?]0;pwned??[2J?ok??\tEMAIL001.YMM\n"));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
    }

    // --- check --------------------------------------------------------------------------------

    void check_data()
    {
        // The number picks the case in check() that plants the fault; 0 plants nothing. The
        // numbers are only labels, so their order means nothing.
        QTest::addColumn<int>("fault");
        QTest::addColumn<QString>("out");
        QTest::newRow("clean") << 0 << "";
        // The line goes on with a reason after the last tab. For this row alone the output is
        // compared by its beginning, together with a count of one line.
        QTest::newRow("broken registry file") << 1 << "broken-registry\tBROKEN.USR\t";
        QTest::newRow("empty registry files") << 2
                                              << "empty-registry\tEMPTY.USR\n"
                                                 "empty-registry\tBLANK.USR\n";
        QTest::newRow("two users with one name") << 3 << "duplicate-name\tMüller, Mary\tMARY MMUELLER\n";
        QTest::newRow("directory without registry file") << 4 << "no-registry\tORPHAN\n";
        QTest::newRow("registry file without directory") << 5 << "no-directory\tGHOST.USR\n";
        // 950 taken numbers are the first to be reported as nearly full: NEAR1, which is there in
        // every row with 949, must not appear.
        QTest::newRow("full and nearly full mailboxes") << 6
                                                        << "mailbox-full\tFULL\t999 of 999 numbers taken\n"
                                                           "mailbox-near-full\tNEAR\t950 of 999 numbers taken\n";
        // These entries are just past their age limits, and the expected lines cover a user's
        // directory, the outgoing directory and the post office itself. Reservations and temporary
        // files are told apart by the first word.
        QTest::newRow("stale reservations and temporary files") << 7
                                                                << "stale-temporary\tJOHN\\.Pref.yma.k3j9.YTW\n"
                                                                   "stale-reservation\tJOHN\\EMAIL005.YTM\n"
                                                                   "stale-reservation\toutgoing\\EMAIL000.YTM\n"
                                                                   "stale-temporary\t.ANNA.USR.x1.YTW\n"
                                                                   "stale-reservation\tPETER.YTU\n";
        // Names close to the program's pattern but not in it: a number of two or four digits, no
        // number at all, or an unfamiliar ending.
        QTest::newRow("files that look like the program's own") << 8
                                                                << "foreign-file\tJOHN\\EMAIL01.YMM\n"
                                                                   "foreign-file\tJOHN\\EMAIL1000.YMS\n"
                                                                   "foreign-file\tJOHN\\EVIL.YMM\n"
                                                                   "foreign-file\tJOHN\\NOTE.YTP0A1B2C3D\n"
                                                                   "foreign-file\tJOHN\\notes.ydoc\n";
        QTest::newRow("a user's directory as a link") << 9 << "linked-directory\tLINKED\n";
        QTest::newRow("a pick-up claim, however old") << 11 << "pickup-claim\tJOHN\\EMAIL008.YTP0a1b2c3d\n";
        // Planted on the share: read as no registry file, never waited on
        // or followed out of the post office.
        QTest::newRow("a registry file that is a FIFO") << 12 << "broken-registry\tPIPE.USR\tNot a regular file\n";
        QTest::newRow("a registry file that is a link") << 13 << "broken-registry\tLINK.USR\tNot a regular file\n";
        QTest::newRow("control characters in a file name and a name")
            << 10
            << "duplicate-name\tMüller, ?[2JMary\tMARY2 MARY3\n"
               "bad-name\tJOHN\\?[31m?EVIL.YMM\n";
    }

    void check()
    {
        // Every row starts from the same busy but healthy post office and adds one fault to it.
        // The expected output names only that fault, so each row also proves that nothing of the
        // healthy part is reported.
        QFETCH(int, fault);
        QFETCH(QString, out);
        TestPostOffice po;
        addOffice(po);
        // What belongs there and is no fault.
        po.writeFile("JOHN/pref.ymp", "65,32,32,32,32,32,32,32\r\n");
        po.writeFile("JOHN/Pref.yma", "0\r\n");
        po.writeFile("JOHN/BERICHT.TXT", "attached");
        po.writeFile("JOHN/EMAIL004.YMS", record("ANNA", "neu", "b"));
        po.makeDirectory("JOHN/EMAIL006.YTM"); // a delivery under way
        // 35 hours is still fresh for a delivery's reservation and for a temporary file, while
        // case 7 uses 37, so the two together hold the limit between them.
        po.setAge("JOHN/EMAIL006.YTM", 35 * 3600);
        po.writeFile("JOHN/.Pref.yma.fresh.YTW", "1");
        po.setAge("JOHN/.Pref.yma.fresh.YTW", 35 * 3600);
        po.makeDirectory("KLAUS.YTU"); // a registration under way
        // Registrations have a much shorter limit: half an hour is fresh here, two hours are stale
        // in case 7.
        po.setAge("KLAUS.YTU", 1800);
        // The reservation itself is old enough to be stale, but the record inside is new, and that
        // keeps it. Its age is set after the file is written, because creating a file in a
        // directory renews the directory's time.
        po.writeFile("OTTO.YTU/OTTO.USR", TestPostOffice::registryRecord("Otto")); // just taken over
        po.setAge("OTTO.YTU", 2 * 3600);
        po.makeDirectory("outgoing");
        po.writeFile("outgoing/EMAIL001.OGM", "An: x\r\n");
        po.addUser("NEAR1", "Fast, Voll");
        // One below the 950 at which a mailbox is reported as nearly full.
        fillNumbers(po, "NEAR1", 949);
        // Lies outside the post office and is deleted with its contents when the test ends,
        // whichever way it ends.
        QTemporaryDir outside;
        switch (fault) {
        case 1:
            po.writeFile("BROKEN.USR", "\"Ohne Ende\r\n");
            break;
        case 2:
            // Two ways for a registry file to hold no name: no bytes at all, or a well-formed
            // record with nothing between its quotes. Both ids get a directory, so that a missing
            // one is not reported as well.
            po.writeFile("EMPTY.USR", "");
            po.makeDirectory("EMPTY");
            po.writeFile("BLANK.USR", "\"\"\r\n");
            po.makeDirectory("BLANK");
            break;
        case 3:
            // Differs from MARY's name in letter case and in blanks at the end. The comparison
            // ignores both, and the finding shows the name as MARY has it.
            po.addUser("MMUELLER", "müller, mary  ");
            break;
        case 4:
            po.makeDirectory("ORPHAN");
            break;
        case 5:
            po.writeFile("GHOST.USR", TestPostOffice::registryRecord("Geist, Gustav"));
            break;
        case 6:
            po.addUser("FULL", "Voll, Otto");
            fillNumbers(po, "FULL", 999);
            po.addUser("NEAR", "Nah, Nina");
            fillNumbers(po, "NEAR", 950);
            break;
        case 7:
            // The file inside is made as old as the reservation: a fresh one would mark the
            // delivery as still under way, as OTTO.YTU shows for registrations.
            po.writeFile("JOHN/EMAIL005.YTM/EMAIL005.YMS", record("ANNA", "halb", "b"));
            po.setAge("JOHN/EMAIL005.YTM/EMAIL005.YMS", 37 * 3600);
            po.setAge("JOHN/EMAIL005.YTM", 37 * 3600);
            po.writeFile("JOHN/.Pref.yma.k3j9.YTW", "1");
            po.setAge("JOHN/.Pref.yma.k3j9.YTW", 37 * 3600);
            po.makeDirectory("outgoing/EMAIL000.YTM");
            po.setAge("outgoing/EMAIL000.YTM", 37 * 3600);
            po.writeFile(".ANNA.USR.x1.YTW", "\"Schmidt, Anna\"\r\n");
            po.setAge(".ANNA.USR.x1.YTW", 37 * 3600);
            po.makeDirectory("PETER.YTU");
            po.setAge("PETER.YTU", 2 * 3600);
            break;
        case 8:
            for (const char *name : {"EVIL.YMM", "EMAIL01.YMM", "EMAIL1000.YMS", "notes.ydoc"})
                po.writeFile(QStringLiteral("JOHN/") + QLatin1String(name), "x");
            // Named like a claim of a name other than EMAILnnn, but claims
            // are files: no claim, no reservation, and left by the sweep.
            QVERIFY(QDir().mkpath(po.hostPath("JOHN/NOTE.YTP0A1B2C3D")));
            break;
        case 9:
            // The linked directory holds a foreign message file and an old temporary file. Neither
            // may be reported, as the single expected line shows: the link is named and not
            // entered.
            po.writeFile("LINKED.USR", TestPostOffice::registryRecord("Link, Lisa"));
            writeHostFile(outside.filePath("EVIL.YMM"), "x", po.clock().now());
            writeHostFile(outside.filePath(".x.y.YTW"), "x", po.clock().now().addSecs(-40 * 3600));
            QVERIFY(QFile::link(outside.path(), po.hostPath("LINKED")));
            break;
        case 11:
            // Older than every limit used here, and yet reported as a claim and not as stale,
            // because its age does not say whether its owner still needs it.
            po.writeFile("JOHN/EMAIL008.YTP0a1b2c3d", record("ANNA", "geholt", "b"));
            po.setAge("JOHN/EMAIL008.YTP0a1b2c3d", 40 * 3600);
            break;
        case 12:
            // The directory is made so that the registry file is the only fault of this user.
            po.makeDirectory("PIPE");
            QCOMPARE(::mkfifo(QFile::encodeName(po.hostPath("PIPE.USR")).constData(), 0666), 0);
            break;
        case 13:
            po.makeDirectory("LINK");
            // The link leads to a perfectly good record. Were it followed, LINK would count as a
            // registered user and nothing would be reported.
            writeHostFile(outside.filePath("LINK.USR"), TestPostOffice::registryRecord("Link, Lisa"), po.clock().now());
            QVERIFY(QFile::link(outside.filePath("LINK.USR"), po.hostPath("LINK.USR")));
            break;
        case 10:
            // The name has two control characters, ESC and U+0085, and each comes out as one "?".
            // The two users share a name with an ESC in it, which brings the same kind of
            // character into a finding about names.
            po.writeFile("JOHN/\x1b[31m\u0085EVIL.YMM", "x");
            po.addUser("MARY2", "Müller, \x1b[2JMary");
            po.addUser("MARY3", "Müller, \x1b[2JMary");
            break;
        }

        ::alarm(10);
        // The alarm is for the FIFO in case 12: a check that waited on it would end the test
        // program after ten seconds.
        const Result r = run(po, withPostOffice({"check"}));
        ::alarm(0);

        // Any finding, however small, gives ExitFinding; only a run without output ends with 0.
        QCOMPARE(r.code, out.isEmpty() ? 0 : int(admin::ExitFinding));
        if (fault == 1) {
            QVERIFY2(r.out.startsWith(out) && r.out.count(u'\n') == 1, qPrintable(r.out));
        } else {
            QCOMPARE(r.out, out);
        }
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        // A check without --repair changes nothing.
        QVERIFY(po.exists("JOHN/EMAIL006.YTM"));
        if (fault == 7)
            QVERIFY(po.exists("JOHN/EMAIL005.YTM/EMAIL005.YMS") && po.exists("PETER.YTU"));
    }

    // --repair removes the stale reservations and temporary files, says so,
    // and leaves everything else: fresh ones, messages, foreign files, and
    // whatever a link leads to.
    void repair()
    {
        // One post office holds everything at once: what must go, next to what looks much like it
        // and must stay. The output, the files left and a second run are all checked, since a line
        // saying removed does not prove that the right thing went.
        TestPostOffice po;
        addOffice(po);
        po.writeFile("JOHN/EMAIL005.YTM/EMAIL005.YMS", record("ANNA", "halb", "b"));
        po.setAge("JOHN/EMAIL005.YTM/EMAIL005.YMS", 37 * 3600);
        po.setAge("JOHN/EMAIL005.YTM", 37 * 3600);
        po.makeDirectory("JOHN/EMAIL006.YTM");
        // One hour short of the limit that EMAIL005.YTM has passed, so it stays and is not
        // mentioned either.
        po.setAge("JOHN/EMAIL006.YTM", 35 * 3600);
        po.writeFile("JOHN/.Pref.yma.k3j9.YTW", "1");
        po.setAge("JOHN/.Pref.yma.k3j9.YTW", 37 * 3600);
        po.writeFile("JOHN/EVIL.YMM", "x");
        po.writeFile("JOHN/EMAIL008.YTP0a1b2c3d", record("ANNA", "geholt", "b"));
        po.setAge("JOHN/EMAIL008.YTP0a1b2c3d", 40 * 3600);
        po.makeDirectory("PETER.YTU");
        po.setAge("PETER.YTU", 2 * 3600);
        // The outgoing directory, which no workstation's sweep looks at: a
        // stale reservation goes, a fresh one and a message stay.
        po.writeFile("outgoing/EMAIL001.OGM", "An: x\r\n");
        // Stale with a half-written message inside: the reservation has to be emptied before its
        // directory can be removed.
        po.writeFile("outgoing/EMAIL000.YTM/EMAIL000.OGM", "An: y\r\n");
        po.setAge("outgoing/EMAIL000.YTM/EMAIL000.OGM", 37 * 3600);
        po.setAge("outgoing/EMAIL000.YTM", 37 * 3600);
        po.makeDirectory("outgoing/EMAIL002.YTM");
        po.setAge("outgoing/EMAIL002.YTM", 3600);
        // A link under a reservation's name, old itself, to a directory of
        // old files outside the post office.
        QTemporaryDir outside;
        // This file is old enough to be cleared away if it lay in a reservation. It would be lost
        // if the removal went through the link and emptied what it found there.
        const QString victim = outside.filePath("victim");
        QVERIFY(QDir().mkpath(victim));
        writeHostFile(victim + "/EMAIL001.YMM", "keep", po.clock().now().addSecs(-40 * 3600));
        QVERIFY(QFile::link(victim, po.hostPath("ANNA/EMAIL007.YTM")));
        // The age is that of the link, which makes it stale by itself. What must go is the link
        // and not the directory behind it.
        po.setAge("ANNA/EMAIL007.YTM", 40 * 3600);
        // A user's directory that is a link: nothing inside is touched.
        po.writeFile("LINKED.USR", TestPostOffice::registryRecord("Link, Lisa"));
        const QString elsewhere = outside.filePath("elsewhere");
        QVERIFY(QDir().mkpath(elsewhere));
        writeHostFile(elsewhere + "/.x.y.YTW", "keep", po.clock().now().addSecs(-40 * 3600));
        QVERIFY(QFile::link(elsewhere, po.hostPath("LINKED")));

        const Result r = run(po, withPostOffice({"check", "--repair"}));

        // Things removed and things only reported come in one list, directory by directory.
        // Whatever was removed has the word removed in place of the name of its fault, so nothing
        // is told twice.
        QCOMPARE(r.out, QString("removed\tANNA\\EMAIL007.YTM\n"
                                "pickup-claim\tJOHN\\EMAIL008.YTP0a1b2c3d\n"
                                "foreign-file\tJOHN\\EVIL.YMM\n"
                                "removed\tJOHN\\.Pref.yma.k3j9.YTW\n"
                                "removed\tJOHN\\EMAIL005.YTM\n"
                                "linked-directory\tLINKED\n"
                                "removed\toutgoing\\EMAIL000.YTM\n"
                                "removed\tPETER.YTU\n"));
        // Still a finding, although much was repaired: the claim, the foreign file and the linked
        // directory remain for the keeper.
        QCOMPARE(r.code, int(admin::ExitFinding));
        QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        QVERIFY(!po.exists("JOHN/EMAIL005.YTM"));
        QVERIFY(!po.exists("JOHN/.Pref.yma.k3j9.YTW"));
        QVERIFY(!po.exists("PETER.YTU"));
        // Asks about the link itself. A plain question whether the name exists would follow the
        // link and speak of its target.
        QVERIFY(!QFileInfo(po.hostPath("ANNA/EMAIL007.YTM")).isSymLink());
        QVERIFY(po.exists("JOHN/EMAIL006.YTM"));
        QVERIFY(po.exists("JOHN/EVIL.YMM"));
        QVERIFY(po.exists("JOHN/EMAIL001.YMM"));
        QVERIFY(!po.exists("outgoing/EMAIL000.YTM"));
        QVERIFY(po.exists("outgoing/EMAIL002.YTM"));
        QCOMPARE(po.readFile("outgoing/EMAIL001.OGM"), QByteArray("An: x\r\n"));
        // The claim holds a message out of its user's sight, but only its
        // owner can tell when it is left over.
        QVERIFY(po.exists("JOHN/EMAIL008.YTP0a1b2c3d"));
        QVERIFY(!po.exists("JOHN/EMAIL008.YMS"));
        QVERIFY(QFile::exists(victim + "/EMAIL001.YMM"));
        QVERIFY(QFile::exists(elsewhere + "/.x.y.YTW"));

        // Repaired, the same check finds only what is not its to remove.
        const Result again = run(po, withPostOffice({"check", "--repair"}));
        // The lines with removed are gone and the other three are unchanged, which shows that the
        // first run finished its work and that repeating it does no further harm.
        QCOMPARE(again.out, QString("pickup-claim\tJOHN\\EMAIL008.YTP0a1b2c3d\nforeign-file\tJOHN\\EVIL.YMM\n"
                                    "linked-directory\tLINKED\n"));
        QVERIFY(po.exists("JOHN/EMAIL008.YTP0a1b2c3d"));
    }

    // Names planted in the post office that joined to their directory name
    // another path (a backslash is an ordinary character on a Linux
    // directory), or whose bytes are no UTF-8, and a user directory that is
    // a link to another user's: list shows none of it, check tells each bad
    // name, and --repair takes nothing outside the post office or of another
    // user, though the sweeps' rules would take "..\..\outside\sw\x.YTW".
    void plantedNames()
    {
        // The post office is F:\PO this time, one level below the fixture's root. That leaves room
        // for a directory outside, which lies beyond the post office but still within the tree
        // that is compared at the end.
        TestPostOffice po;
        po.addUser("PO/ANNA", "Schmidt, Anna");
        po.addUser("PO/BERND", "Bauer, Bernd");
        po.writeFile("PO/DAVE.USR", TestPostOffice::registryRecord("Dorn, Dave"));
        // A relative target is resolved from the directory the link stands in, so DAVE leads to
        // ANNA's directory beside it.
        QVERIFY(QFile::link("ANNA", po.hostPath("PO/DAVE")));
        po.writeFile("PO/ANNA/EMAIL005.YMM", record("BERND", "Annas", "a"));
        po.writeFile("PO/BERND/EMAIL002.YMM", record("ANNA", "Bernds", "b"));
        // The bait: it has a temporary file's ending and is 40 hours old, so by name and age it
        // would be swept if a planted name led there.
        po.writeFile("outside/sw/x.YTW", "canary\r\n");
        po.setAge("outside/sw/x.YTW", 40 * 3600);
        // Written by their bytes: the fixture writers take a backslash for a separator.
        const auto plant = [&](const QString &dir, const QByteArray &name) -> QByteArray {
            const QByteArray path = QFile::encodeName(po.hostPath(dir)) + '/' + name;
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            const bool written = fd >= 0 && ::write(fd, "x", 1) == 1;
            if (fd >= 0)
                ::close(fd);
            return written ? path : QByteArray();
        };
        // Read with backslashes as separators from F:\PO\ANNA, the first name leads to BERND's
        // message and the second, two levels up, to the bait. On the disk both are ordinary files
        // in ANNA's directory.
        for (const char *name : {"..\\BERND\\EMAIL002.YMM", "..\\..\\outside\\sw\\x.YTW"})
            QVERIFY(!plant("PO/ANNA", name).isEmpty());
        // A single byte CD followed by M is not valid UTF-8, so the name cannot be turned into a
        // QString and back without changing.
        const QByteArray latin1 = plant("PO/ANNA", "EMAIL007.Y\xcdM");
        const QByteArray escape = plant("PO/ANNA", "EMAIL008\x1b[2J.Y\xcdM");
        // Removes the two files by their original bytes, since a path that went through QString
        // would no longer match them. The guard stands before the checks below, so it also runs
        // when one of them fails; an empty path is simply not found.
        const auto unplant = qScopeGuard([&] {
            ::unlink(latin1.constData());
            ::unlink(escape.constData());
        });
        QVERIFY(!latin1.isEmpty() && !escape.isEmpty());
        QVERIFY(!plant("PO", "..\\outside\\sw\\x.YTW").isEmpty());
        const auto args = [](const QStringList &a) { return QStringList{"--post-office", "F:\\PO"} + a; };
        // Each entry with its path and its contents in hex, or a dash where it cannot be opened as
        // a file, such as a directory. Sorted, because the iterator promises no order, so that
        // equal trees give equal lists.
        const auto tree = [&] {
            QStringList entries;
            QDirIterator it(po.root(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile f(path);
                entries.append(path + u' ' + (f.open(QIODevice::ReadOnly) ? f.readAll().toHex() : "-"));
            }
            entries.sort();
            return entries;
        };
        const QStringList before = tree();

        // ANNA's directory has five files, but only EMAIL005.YMM has a name that belongs there.
        // BERND's message must not show up in her list, and passing over the others is no error.
        const Result anna = run(po, args({"list", "ANNA"}));
        QCOMPARE(anna.out, QString("07/03/95\tBauer, Bernd\tAnnas\tEMAIL005.YMM\n"));
        QCOMPARE(anna.code, 0);
        QVERIFY2(anna.err.isEmpty(), qPrintable(anna.err));
        const Result dave = run(po, args({"list", "DAVE"}));
        QCOMPARE(dave.out, QString());
        QCOMPARE(dave.code, int(admin::ExitFailed));
        // The text is built from ELOOP, the error for a link that may not be followed. DAVE's list
        // therefore fails outright and does not show ANNA's messages under his name.
        QCOMPARE(dave.err, "parcelo-admin: user DAVE: " + platform::SystemError::fromErrno(ELOOP).text() + u'\n');

        // Control characters become "?" as elsewhere, but a byte that is no UTF-8 is written out
        // as \xCD, which lets the keeper find the file by it. The directory is put in front of the
        // name, and the name itself is not resolved.
        const QString findings = QStringLiteral("bad-name\t..\\outside\\sw\\x.YTW\n"
                                                "bad-name\tANNA\\..\\..\\outside\\sw\\x.YTW\n"
                                                "bad-name\tANNA\\..\\BERND\\EMAIL002.YMM\n"
                                                // the bytes that are no UTF-8 as the keeper finds them
                                                "bad-name\tANNA\\EMAIL007.Y\\xCDM\n"
                                                "bad-name\tANNA\\EMAIL008?[2J.Y\\xCDM\n"
                                                "linked-directory\tDAVE\n");
        const Result checked = run(po, args({"check"}));
        QCOMPARE(checked.out, findings);
        QCOMPARE(checked.code, int(admin::ExitFinding));
        // The output is the same as without --repair and has no line with removed: bad names are
        // for the keeper to deal with.
        const Result repaired = run(po, args({"check", "--repair"}));
        QCOMPARE(repaired.out, findings);
        QVERIFY2(repaired.err.isEmpty(), qPrintable(repaired.err));
        // Compares everything, the bait and BERND's message included, with the state before the
        // first command.
        QCOMPARE(tree(), before);
    }

    // A registration's reservation that another workstation has taken over
    // (old itself, a fresh file inside) is that workstation's: --repair
    // passes over it as the plain check does, and takes nothing out of it.
    void repairTakenOverRegistration_data()
    {
        QTest::addColumn<QStringList>("entries"); // file in the post office, a blank, its age in seconds
        QTest::newRow("a fresh record inside") << QStringList{"OTTO.YTU/OTTO.USR 60"};
        // The stale file comes first on purpose. Removing the contents one by one until a fresh
        // file turns up would already have taken this one; the whole reservation has to be judged
        // before anything in it is touched.
        QTest::newRow("a stale file listed before the fresh record")
            << QStringList{"OTTO.YTU/.OTTO.USR.a1.YTW 7200", "OTTO.YTU/OTTO.USR 60"};
    }

    void repairTakenOverRegistration()
    {
        QFETCH(QStringList, entries);
        TestPostOffice po;
        addOffice(po);
        for (const QString &entry : entries) {
            // An entry such as "OTTO.YTU/OTTO.USR 60" is split at its blank into the path and the
            // age of 60 seconds.
            const QString path = entry.section(u' ', 0, 0);
            po.writeFile(path, TestPostOffice::registryRecord("Otto"));
            po.setAge(path, entry.section(u' ', 1).toInt());
        }
        // Comes last, because each file written into the directory has renewed its time.
        po.setAge("OTTO.YTU", 2 * 3600);

        // The plain check runs first and the repair on the same post office afterwards, and both
        // must be silent, succeed and leave every file in place.
        for (const QStringList &args : {QStringList{"check"}, QStringList{"check", "--repair"}}) {
            const Result r = run(po, withPostOffice(args));
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
            QCOMPARE(r.out, QString());
            QCOMPARE(r.code, 0);
            for (const QString &entry : entries)
                QVERIFY2(po.exists(entry.section(u' ', 0, 0)), qPrintable(entry));
        }
    }

    // A stale reservation that cannot be removed is named by itself, not
    // as the post office, and the others still go.
    void repairNamesWhatCannotGo_data()
    {
        // The rows need two reservations each: the first shows how a failure is named, the second
        // that the run goes on after it. Ages differ because registrations go stale much sooner
        // than deliveries.
        QTest::addColumn<QStringList>("reservations"); // made stale; the first one cannot go
        QTest::addColumn<qint64>("age");
        QTest::addColumn<QStringList>("named"); // as the output names them
        QTest::newRow("registrations") << QStringList{"KARL.YTU", "PETER.YTU"} << qint64(2 * 3600)
                                       << QStringList{"KARL.YTU", "PETER.YTU"};
        QTest::newRow("deliveries in a user's directory")
            << QStringList{"ANNA/EMAIL007.YTM", "ANNA/EMAIL008.YTM"} << qint64(37 * 3600)
            << QStringList{"ANNA\\EMAIL007.YTM", "ANNA\\EMAIL008.YTM"};
    }

    void repairNamesWhatCannotGo()
    {
        QFETCH(QStringList, reservations);
        QFETCH(qint64, age);
        QFETCH(QStringList, named);
        TestPostOffice po;
        addOffice(po);
        for (const QString &reservation : reservations) {
            po.makeDirectory(reservation);
            po.setAge(reservation, age);
        }
        // Makes the removal of a directory fail with EACCES, as the expected result shows for the
        // first attempt only; the second reservation is then removed normally. A fault set this
        // way works for any user, even one whom permissions do not stop.
        po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::RemoveDirectory, EACCES});
        const Result r = run(po, withPostOffice({"check", "--repair"}));
        // The expected text is made from the same error number, so the test does not depend on the
        // system's wording or language.
        QCOMPARE(r.err, QString("parcelo-admin: " + named.at(0) + ": " +
                                platform::SystemError::fromErrno(EACCES).text() + "\n"));
        QCOMPARE(r.out, QString("removed\t" + named.at(1) + "\n"));
        QCOMPARE(r.code, int(admin::ExitFinding));
        QVERIFY(po.exists(reservations.at(0)) && !po.exists(reservations.at(1)));
    }

    // Each line goes out the moment it is made, not when the run ends: an
    // interrupted repair has told what it removed so far, and an error
    // stands among the results where it happened.
    void linesReachTheSinkAsProduced()
    {
        TestPostOffice po;
        addOffice(po);
        po.addUser("FULL", "Voll, Otto");
        fillNumbers(po, "FULL", 999);
        for (const char *reservation : {"ANNA/EMAIL007.YTM", "JOHN/EMAIL005.YTM"}) {
            po.makeDirectory(reservation);
            po.setAge(reservation, 37 * 3600);
        }
        QStringList seen; // each line, with what the post office held as it came
        // Runs a command with a sink in the last member of Io. For each line the sink notes the
        // stream, the line with its own line end, and whether JOHN's reservation and ANNA's new
        // message exist at that moment. A result of -1 means that text was also collected in out
        // or err.
        const auto runWithSink = [&](const QStringList &args) {
            QBuffer in;
            in.setData("Hallo\n");
            in.open(QIODevice::ReadOnly);
            QByteArray out, err;
            admin::Io io{in, out, err, {}, [&](admin::Io::Stream stream, const QByteArray &line) {
                             seen.append((stream == admin::Io::Stream::Out ? "out " : "err ") +
                                         QString::fromUtf8(line) + (po.exists("JOHN/EMAIL005.YTM") ? " +JOHN" : "") +
                                         (po.exists("ANNA/EMAIL001.YMS") ? " +ANNA" : ""));
                         }};
            const int code = admin::Run(withPostOffice(args), po.fs(), po.clock(), po.env(), io);
            return out.isEmpty() && err.isEmpty() ? code : -1; // nothing held back for the end
        };

        QCOMPARE(runWithSink({"check", "--repair"}), int(admin::ExitFinding));
        // FULL comes first, so the error is produced before the success, and the order of the two
        // lines shows whether the streams keep their common order.
        QCOMPARE(runWithSink({"send", "--from", "JOHN", "--to", "FULL,ANNA"}), int(admin::ExitFinding));
        // The marks give the timing away: ANNA's removal is told while JOHN's reservation still
        // exists, JOHN's only once it is gone, and the delivery to ANNA when her file is already
        // there.
        QCOMPARE(seen, QStringList({"out removed\tANNA\\EMAIL007.YTM\n +JOHN",
                                    "out mailbox-full\tFULL\t999 of 999 numbers taken\n +JOHN",
                                    "out removed\tJOHN\\EMAIL005.YTM\n",
                                    "err parcelo-admin: not sent to FULL: Voll, Otto's Mailbox is Full\n",
                                    "out sent\tANNA\n +ANNA"}));
    }

    // --- the tool as a process ----------------------------------------------------------------

    void asProcess_data()
    {
        // The codes stand here as plain numbers, 0, 1 and 2, since a script that calls the tool
        // sees numbers. This also catches a change to the named constants that the other tests
        // would follow without noticing.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("help") << QStringList{"--help"} << QByteArray() << 0 << "Usage: parcelo-admin"
                              << "";
        QTest::newRow("list through EMAIL and the drives") << QStringList{"list", "JOHN"} << QByteArray() << 0
                                                           << "24/12/95\tSchmidt, Anna\tWeihnachten\tEMAIL001.YMM\n"
                                                           << "";
        // The subject is the word --help. As the value of --subject it must not be taken for the
        // option that prints the help.
        QTest::newRow("send") << QStringList{"send", "--from", "ANNA", "--to", "JOHN", "--subject", "--help"}
                              << QByteArray("Hallo\n") << 0 << "sent\tJOHN\n"
                              << "";
        // Standard input is a pipe here, so the password and its repetition are simply two lines.
        // Both output streams are compared whole, which leaves no room for a prompt.
        QTest::newRow("passwd from two lines")
            << QStringList{"passwd", "ANNA"} << QByteArray("abc\nabc\n") << 0 << "set\tANNA\n"
            << "";
        QTest::newRow("check finds") << QStringList{"check"} << QByteArray() << 1 << "no-registry\tORPHAN\n"
                                     << "";
        QTest::newRow("usage") << QStringList{"frobnicate"} << QByteArray() << 2 << ""
                               << "parcelo-admin: unknown command: frobnicate; see parcelo-admin --help\n";
    }

    void asProcess()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        TestPostOffice po;
        po.addUser("JOHN", "Miller, John");
        po.addUser("ANNA", "Schmidt, Anna");
        po.addMessage("JOHN", "EMAIL001.YMM", "24-12-95", "ANNA", "Weihnachten", "Frohes Fest");
        // A directory without a registry file gives the check row its one finding; the other rows
        // are not affected by it.
        po.makeDirectory("ORPHAN");

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // A process of its own does not see the fixture's drives, so the mapping is handed over in
        // the environment: drive P is the fixture's host directory, and EMAH names it as P:\.
        env.insert("PARCELO_DRIVES", "P=" + po.root());
        env.insert("EMAH", "P:\\");
        p.setProcessEnvironment(env);
        // Away from the post office, so that the tool can find it only through EMAH.
        p.setWorkingDirectory(QDir::tempPath());
        p.start(QStringLiteral(PARCELO_ADMIN_TOOL), args);
        QVERIFY(p.waitForStarted());
        p.write(input);
        // Ends the tool's standard input. send reads its text up to that end and would otherwise
        // wait until the time runs out.
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        // Checked before the exit code, which means something only if the process ended by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), code);
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        if (out.startsWith("Usage"))
            QVERIFY(stdOut.startsWith(out) && stdOut.contains("Exit codes:"));
        else
            QCOMPARE(stdOut, out);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
        // The process uses the real clock, so the date cannot be known in advance. It is the first
        // field, and mid(10) skips it on both sides: eight characters and two quotes, as in
        // "07-03-95".
        if (args.first() == u"send")
            QCOMPARE(po.readFile("JOHN/EMAIL002.YMS").mid(10), record("ANNA", "--help", "Hallo\r\n").mid(10));
        if (args.first() == u"passwd")
            QCOMPARE(po.readFile("ANNA/pref.ymp"), QByteArray("97,98,99,32,32,32,32,32\r\n"));
    }

    // A reader that has gone (`| head -1`) stops no delivery halfway: every
    // recipient gets the message, and the command ends as failed, since what
    // it did could not be told.
    void sendIntoAClosedPipe()
    {
        TestPostOffice po;
        for (const char *id : {"ANNA", "BERT", "CARL", "DORA"})
            po.addUser(id, QString::fromLatin1(id) + ", Test");
        int fds[2];
        // The reading end is closed before the tool starts, so its very first write to standard
        // output already fails and the result does not depend on timing.
        QCOMPARE(::pipe(fds), 0);
        ::close(fds[0]); // nobody reads
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PARCELO_DRIVES", "P=" + po.root());
        env.insert("EMAH", "P:\\");
        p.setProcessEnvironment(env);
        // The complaint about the lost output is not what this test is about, so it is not left to
        // fill a pipe that nobody empties.
        p.setStandardErrorFile(QProcess::nullDevice());
        const int writeEnd = fds[1];
        // Runs in the child between fork and exec, after QProcess has set up its own channels, and
        // puts the broken pipe in place of standard output. Only calls that are allowed after a
        // fork may stand here, and dup2 is one.
        p.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDOUT_FILENO); });
        p.start(QStringLiteral(PARCELO_ADMIN_TOOL), {"send", "--from", "ANNA", "--to", "BERT,CARL,DORA"});
        ::close(fds[1]);
        // The test's own copy of the writing end is closed by now; the child has inherited its
        // own, so the tool's standard output stays connected to the pipe.
        QVERIFY(p.waitForStarted());
        p.write("Hallo\n");
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        // A write to a pipe without a reader normally kills a process with SIGPIPE. A normal exit
        // shows that the tool got the failure as an error instead and could go on with its
        // deliveries.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), int(admin::ExitFailed));
        for (const char *id : {"BERT", "CARL", "DORA"})
            QVERIFY2(po.exists(QString::fromLatin1(id) + "/EMAIL001.YMS"), id);
    }
};

// Supplies main with an application object, which the editor's widgets need. The class is declared
// in a source file and not in a header, so its generated code has to be included below.
QTEST_MAIN(TestAdmin)
#include "tst_admin.moc"
