// SPDX-License-Identifier: MIT
// Start-up from the workstation's point of view: which settings and command
// lines lead to which user, post office and state, what a registration writes,
// and which boxes a person sees on the way. The windows are a recorder, so the
// order of the window steps is checked too.
#include "platform/AnsiText.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "startup/Startup.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "support/TestPostOffice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::test;
using platform::SystemError;
using startup::StartupResult;

namespace {

class RecordingWindows : public startup::StartupWindows
{
public:
    explicit RecordingWindows(Session &s) : s(s) {}
    // Only a reference, so the session has to outlive the recorder; the tests therefore create the
    // TestPostOffice first.
    Session &s;
    QStringList steps;
    // Left unset, the log-in dialog counts as cancelled, which is how the tests for the id prompt
    // get there.
    QString loginId, loginName; // what the log-in dialog answers; empty = cancel
    // -1 means that the step has not run, which keeps it apart from a real value such as an empty
    // registry's 0.
    int pollInterval = -1;
    int registryLinesWhenFilled = -1;
    QStringList listed; // the main list's files

    void LoadAddressBook() override { steps << "LoadAddressBook"; }
    void FillAddressBook() override
    {
        steps << "FillAddressBook";
        registryLinesWhenFilled = int(s.Registry.size());
    }
    void ShowLoginDialog() override
    {
        steps << "ShowLoginDialog";
        s.PickedUserId = loginId;
        s.PickedUserName = loginName;
    }
    // As the options window does when it loads.
    void LoadOptionsWindow() override
    {
        steps << "LoadOptionsWindow";
        startup::ReadOptionsFile(s, store::EnterPostOffice(s));
    }
    void UnloadOptionsWindow() override { steps << "UnloadOptionsWindow"; }
    // No address book to pick from: the choice stays empty, as on a cancel.
    void PickRecipient() override {}
    void PreloadWindows() override { steps << "PreloadWindows"; }
    // As the main window does: its load makes HomeDrive current, and its list
    // is the user's *.YMM of the post office.
    void LoadMainWindow() override
    {
        steps << "LoadMainWindow";
        store::MakeHomeDriveCurrent(s);
    }
    void BuildMailboxList() override
    {
        steps << "BuildMailboxList";
        try {
            listed = store::ListMessageFiles(s, store::EnterPostOffice(s), "YMM");
        } catch (const platform::SystemError &) {
            listed.clear();
        }
    }
    void UpdateMailIcon() override { steps << "UpdateMailIcon"; }
    void PrepareAddressBook() override { steps << "PrepareAddressBook"; }
    void StartPolling(int ms) override
    {
        steps << "StartPolling";
        pollInterval = ms;
    }
    void ShowMainWindow() override { steps << "ShowMainWindow"; }
};

// The closing steps of each successful start, in order. Tests append them to the steps that differ
// from case to case.
const QStringList kMainWindowSteps = {"LoadMainWindow",     "BuildMailboxList", "UpdateMailIcon",
                                      "PrepareAddressBook", "StartPolling",     "ShowMainWindow"};

// The scripted dialogs are told which prompt to expect by its text, so these two must agree with
// the wording start-up uses.
const QString kIdPrompt = QStringLiteral("Enter userid (1-8 chars)");
const QString kNamePrompt = QStringLiteral("Benutzer Name (max. 20 Zeichen)");

// Builds a password file: eight character codes in decimal, separated by commas, with 32 (a blank)
// filling up a short password. "ABC" becomes 65,66,67,32,32,32,32,32 and a line break. Characters
// after the eighth are dropped.
QByteArray passwordFile(const QByteArray &password)
{
    QByteArray out;
    for (int i = 0; i < 8; ++i) {
        if (i)
            out += ',';
        // The cast to uchar keeps codes above 127 positive where char is signed.
        out += QByteArray::number(i < password.size() ? uchar(password.at(i)) : 32);
    }
    return out + "\r\n";
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void parseCommandLine_data();
    void parseCommandLine();
    void settings_data();
    void settings();
    void logInWithUsr();
    void logInThroughDialog();
    void idPrompt_data();
    void idPrompt();
    void registration_data();
    void registration();
    void registeredIdTypedAtPrompt();
    void idThatIsNoFileName();
    void password_data();
    void password();
    void optionsReadBeforePasswordCheck();
    void userFileThatIsNoFile_data();
    void userFileThatIsNoFile();
    void brokenRegistryFiles();
    void plantedRegistryFiles_data();
    void plantedRegistryFiles();
    void missingPostOffice();
    void commandLinePostOfficeMissing();
    void failedLoginNotice();
    void noticeHidesSecrets_data();
    void noticeHidesSecrets();
    void postOfficeNamedAnyWay_data();
    void postOfficeNamedAnyWay();
    void idOfDotsOnly_data();
    void idOfDotsOnly();
    void quoteInARegisteredName();
    void waitingMailInTheStartDirectory();
    void lowResourceModeLoadsNothingAhead();
    void registrationOfATakenName_data();
    void registrationOfATakenName();
    void registrationAgain_data();
    void registrationAgain();
    void registrationAgainOnFullDisk();
    void idThatReadsAsAnOption_data();
    void idThatReadsAsAnOption();
    void whiteSpaceAtThePrompts_data();
    void whiteSpaceAtThePrompts();
};

void TestStartup::parseCommandLine_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("drive");
    QTest::newRow("id only") << "JOHN"
                             << "JOHN"
                             << ""
                             << "";
    QTest::newRow("id and directory") << "JOHN F:\\MAIL"
                                      << "JOHN"
                                      << "F:\\MAIL"
                                      << "";
    QTest::newRow("id, directory and drive") << "JOHN F:\\MAIL F"
                                             << "JOHN"
                                             << "F:\\MAIL"
                                             << "F";
    // Every blank separates, even the first: " JOHN" splits into an empty id and the directory
    // "JOHN".
    QTest::newRow("leading blank") << " JOHN"
                                   << ""
                                   << "JOHN"
                                   << "";
    // Two blanks leave an empty word between them, so the directory is empty and "F" is the drive.
    // This is how a drive can be given without a directory.
    QTest::newRow("two blanks") << "JOHN  F"
                                << "JOHN"
                                << ""
                                << "F";
}

void TestStartup::parseCommandLine()
{
    QFETCH(QString, line);
    const auto c = startup::ParseCommandLine(line);
    QTEST(c.userId, "id");
    QTEST(c.postOfficeDir, "dir");
    QTEST(c.homeDrive, "drive");
}

// The environment and the command line decide the post office and the flags.
void TestStartup::settings_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("postOfficeDir");
    QTest::addColumn<QString>("homeDrive");
    QTest::addColumn<bool>("slowPolling");

    // With no directory given, the post office is the directory the program starts in, written
    // with its drive.
    QTest::newRow("nothing set: the start directory") << QStringList{"USR=JOHN"} << ""
                                                      << "F:\\"
                                                      << "" << false;
    QTest::newRow("EMAH") << QStringList{"EMAH=F:\\MAIL"} << "JOHN"
                          << "F:\\MAIL"
                          << "" << false;
    // EMAF=yes turns the drive of the EMAH path into HomeDrive: F:\MAIL gives "F". Without EMAF,
    // as in the row before, HomeDrive stays empty.
    QTest::newRow("EMAH and EMAF in lower case") << QStringList{"EMAH=F:\\MAIL", "EMAF=yes"} << "JOHN"
                                                 << "F:\\MAIL"
                                                 << "F" << false;
    // Only the word yes switches slow polling on, in either case; the next row shows that another
    // word leaves it off.
    QTest::newRow("EMAT yes in lower case") << QStringList{"EMAT=yes"} << "JOHN"
                                            << "F:\\"
                                            << "" << true;
    QTest::newRow("EMAT other word") << QStringList{"EMAT=ja"} << "JOHN"
                                     << "F:\\"
                                     << "" << false;
    // A directory alone leaves HomeDrive empty; it is the third word that fills it.
    QTest::newRow("command line directory and drive") << QStringList{} << "JOHN F:\\MAIL F"
                                                      << "F:\\MAIL"
                                                      << "F" << false;
}

void TestStartup::settings()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, commandLine);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // John is registered in both candidate directories, so the log-in works whichever of them a
    // row selects, and a wrong choice shows up in PostOfficeDir rather than as a name prompt.
    po.makeDirectory("MAIL/JOHN");
    po.writeFile("MAIL/JOHN.USR", TestPostOffice::registryRecord("Miller, John"));
    // Splits at the first "=" only: section('=', 1) returns everything behind it, further "="
    // included.
    for (const QString &e : environment)
        po.env().set(e.section('=', 0, 0), e.section('=', 1));
    po.env().setCommandLine(commandLine);
    RecordingWindows w(po.session());
    // Start-up itself confines the file system to the post office it finds:
    // a link planted there (LINKED, in both candidate directories) is then
    // no way out for anything that writes.
    po.fs().confineTo(QString());
    QTemporaryDir outside;
    QVERIFY(outside.isValid());
    QVERIFY(QFile::link(outside.path(), po.hostPath("LINKED")));
    QVERIFY(QFile::link(outside.path(), po.hostPath("MAIL/LINKED")));

    // Start-up has to succeed first, since confining the file system to the post office is part of
    // what it does.
    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    try {
        // The path goes through the planted link, so creating this directory would land in the
        // outside directory if links were followed.
        po.fs().makeDirectory(po.session().PostOfficeDir + QStringLiteral("\\LINKED\\EMAIL001.YTM"));
        QFAIL("a link in the post office led out of it");
    } catch (const SystemError &e) {
        // ELOOP is what the system reports when a link is met where none may be followed.
        // Comparing the text rules out a failure for another reason, such as a missing directory.
        QCOMPARE(e.text(), SystemError::fromErrno(ELOOP).text());
    }
    // Checked on the host as well, in case something was created before the error was raised.
    QVERIFY(QDir(outside.path()).isEmpty());
    QTEST(po.session().PostOfficeDir, "postOfficeDir");
    QTEST(po.session().HomeDrive, "homeDrive");
    QTEST(po.session().SlowPolling, "slowPolling");
    QCOMPARE(po.session().CurrentUserId, QString("JOHN"));
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
    // No options file was written for John, so these two flags are still at their start values,
    // on.
    QVERIFY(po.session().FastMode);
    QVERIFY(po.session().PopUpOption);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
}

void TestStartup::logInWithUsr()
{
    TestPostOffice po;
    po.addUser("ZANDER", "Zander, Zoe");
    po.addUser("JOHN", "Miller, John");
    po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "ZANDER", "Hallo", "Text");
    // In lower case on purpose: the id is matched to JOHN.USR regardless of case, but
    // CurrentUserId keeps the spelling of USR, as checked below.
    po.env().set("USR", "john");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    // ShowLoginDialog is absent, because USR already names the user.
    QCOMPARE(w.steps, QStringList({"LoadAddressBook", "FillAddressBook", "LoadOptionsWindow", "PreloadWindows"}) +
                          kMainWindowSteps);
    QCOMPARE(w.registryLinesWhenFilled, 2);
    // The interval in milliseconds without EMAT, that is, with slow polling off.
    QCOMPARE(w.pollInterval, 100);
    QCOMPARE(po.session().CurrentUserId, QString("john"));
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
    // John's directory holds a *.YMM file, which makes start-up report waiting mail and open with
    // the mailbox view.
    QVERIFY(po.session().MailWaiting);
    QVERIFY(po.session().MailboxView);
}

void TestStartup::logInThroughDialog()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "JOHN", "Hallo", "Text");
    RecordingWindows w(po.session());
    // Both fields are set, as when a person picks an entry from the list; the id alone would be no
    // complete answer.
    w.loginId = "JOHN";
    w.loginName = "Miller, John";

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    // The dialog comes after the registry has been filled in and before the options, which are
    // read from the chosen user's directory.
    QCOMPARE(w.steps, QStringList({"LoadAddressBook", "FillAddressBook", "ShowLoginDialog", "LoadOptionsWindow",
                                   "PreloadWindows"}) +
                          kMainWindowSteps);
    QCOMPARE(po.session().CurrentUserId, QString("JOHN"));
    // A user picked in the log-in dialog is registered already.
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
    QVERIFY(po.session().MailWaiting);
    // Byte for byte the file that addUser wrote: logging in must not write the registration again.
    QCOMPARE(po.readFile("JOHN.USR"), TestPostOffice::registryRecord("Miller, John"));
}

// The id prompt after a cancelled log-in dialog: answers in order, and the id
// that start-up ends up with (empty: the program ends).
void TestStartup::idPrompt_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QString>("id");
    QTest::newRow("blanks around") << QStringList{" jdoe "} << "jdoe";
    // The ninth character is cut off without a further question: "abcdefghi" goes on as
    // "abcdefgh".
    QTest::newRow("nine characters cut to eight") << QStringList{"abcdefghi"} << "abcdefgh";
    // Each refused answer brings the same prompt up again, so three answers are used up here
    // before one is accepted.
    QTest::newRow("dot and blank refused") << QStringList{"j.doe", "j doe", "jdoe"} << "jdoe";
    QTest::newRow("cancelled") << QStringList{""} << "";
    // Blanks are trimmed first, so an answer of blanks is the same as cancel.
    QTest::newRow("only blanks") << QStringList{"   "} << "";
}

void TestStartup::idPrompt()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, id);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    for (const QString &a : answers)
        po.dialogs().expectInput(kIdPrompt, a);
    // None of the accepted ids is registered, so the name prompt must follow. After a cancel it
    // must not appear, and is not scripted.
    if (!id.isEmpty())
        po.dialogs().expectInput(kNamePrompt, "Doe, Jane");
    // loginId stays empty, so the log-in dialog is cancelled and start-up falls back to the id
    // prompt.
    RecordingWindows w(po.session());

    const auto result = startup::Main(po.session(), w);
    // Checked before the result, so that a prompt out of turn is reported with its text rather
    // than as a mere wrong result.
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    if (id.isEmpty()) {
        QCOMPARE(result, StartupResult::ProgramEnded);
        QVERIFY(!w.steps.contains("LoadMainWindow"));
        return;
    }
    QCOMPARE(result, StartupResult::MainWindowShown);
    QCOMPARE(po.session().CurrentUserId, id);
    QVERIFY(po.exists(id + ".USR"));
}

// What a registration writes, and what a cancelled one leaves.
void TestStartup::registration_data()
{
    QTest::addColumn<QString>("typedName");
    QTest::addColumn<QString>("storedName"); // empty: the program ends, nothing written
    QTest::newRow("comma name") << "Doe, Jane"
                                << "Doe, Jane";
    QTest::newRow("blanks around") << "  Doe, Jane  "
                                   << "Doe, Jane";
    // The typed name has 22 characters (10, comma and blank, 10); the cut to 20 drops the final
    // "st".
    QTest::newRow("25 characters keep 20") << "Abcdefghij, Klmnopqrst"
                                           << "Abcdefghij, Klmnopqr";
    // The file holds the name in the ANSI code page, so umlauts show whether the conversion takes
    // place.
    QTest::newRow("umlauts") << QString::fromUtf8("Müller, Jürgen") << QString::fromUtf8("Müller, Jürgen");
    QTest::newRow("cancelled") << ""
                               << "";
}

void TestStartup::registration()
{
    QFETCH(QString, typedName);
    QFETCH(QString, storedName);
    TestPostOffice po;
    // The id comes from the command line and is not registered, so start-up goes straight to the
    // name prompt, with neither log-in dialog nor id prompt.
    po.env().setCommandLine("JDOE");
    po.dialogs().expectInput(kNamePrompt, typedName);
    RecordingWindows w(po.session());

    const auto result = startup::Main(po.session(), w);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    if (storedName.isEmpty()) {
        QCOMPARE(result, StartupResult::ProgramEnded);
        // Cancelling the name prompt beeps once and shows no box. Neither the registry file nor
        // the user directory may exist afterwards, as half a registration would leave an account
        // without a name or without a mailbox.
        QCOMPARE(po.dialogs().beeps(), 1);
        QVERIFY(!po.exists("JDOE.USR"));
        QVERIFY(!po.exists("JDOE"));
        return;
    }
    QCOMPARE(result, StartupResult::MainWindowShown);
    // One quoted field and a line break. The expected bytes are put together here from toAnsi,
    // independently of registryRecord.
    QCOMPARE(po.readFile("JDOE.USR"), QByteArray("\"") + platform::toAnsi(storedName) + "\"\r\n");
    QVERIFY(QFileInfo(po.hostPath("JDOE")).isDir());
    QCOMPARE(po.session().CurrentUserName, storedName);
    // The running program does not list its own new registration.
    QCOMPARE(w.registryLinesWhenFilled, 0);
}

// An id typed at the prompt never looks for waiting mail, and a registered
// one is not registered again.
void TestStartup::registeredIdTypedAtPrompt()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "JOHN", "Hallo", "Text");
    // The other case still finds JOHN.USR, so no name prompt is scripted: if one came, the dialog
    // check below would fail.
    po.dialogs().expectInput(kIdPrompt, "john");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
    QVERIFY(!po.session().MailWaiting);
    QCOMPARE(po.readFile("JOHN.USR"), TestPostOffice::registryRecord("Miller, John"));
}

// An id that would name a path outside the post office is refused when the
// registry file would be written, and start-up ends.
void TestStartup::idThatIsNoFileName()
{
    TestPostOffice po;
    // One backslash and "evil". It has neither a dot nor a blank, so the id prompt lets it pass,
    // and the name is still asked for before the file name is refused.
    po.dialogs().expectInput(kIdPrompt, "\\evil");
    po.dialogs().expectInput(kNamePrompt, "Evil, Eve");
    po.dialogs().expectMessage("Error in Main ");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // The label stays empty: a name follows it when the scan of the registry files meets a bad
    // one, as in brokenRegistryFiles, and this error comes later.
    QVERIFY(po.dialogs().messages().at(0).endsWith("\r\rFileName: "));
    // Nothing at all may be left in the post office, neither a registry file nor a user directory.
    QCOMPARE(QDir(po.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestStartup::password_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("upper case accepted") << passwordFile("ABC") << "ABC" << true;
    QTest::newRow("blanks around the answer") << passwordFile("ABC") << " ABC " << true;
    QTest::newRow("lower case refused") << passwordFile("ABC") << "abc" << false;
    QTest::newRow("cancelled") << passwordFile("ABC") << "" << false;
    QTest::newRow("quoted fields") << QByteArray("\"83\",\"69\",\"67\",\"82\",\"69\",\"84\",\"32\",\"32\"\r\n")
                                   << "SECRET" << true;
    QTest::newRow("eight characters") << passwordFile("Geheim12") << "Geheim12" << true;
    // Blanks are code 32 only: a tab or a no-break space is part of the password.
    QTest::newRow("a tab before the answer") << passwordFile("ABC") << "\tABC" << false;
    QTest::newRow("a no-break space after the answer") << passwordFile("ABC") << QStringLiteral("ABC\u00A0") << false;
    QTest::newRow("a stored no-break space, left out") << passwordFile("ABC\xA0") << "ABC" << false;
    QTest::newRow("a stored no-break space, typed") << passwordFile("ABC\xA0") << QStringLiteral("ABC\u00A0") << true;
}

void TestStartup::password()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, answer);
    QFETCH(bool, accepted);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // A colleague of the same name, listed first: the notice must still go
    // to the account that was attacked.
    po.addUser("JMILLER", "Miller, John");
    po.writeFile("JOHN/pref.ymp", file);
    po.env().set("USR", "JOHN");
    po.dialogs().expectInput("Enter your password:", answer);
    // The order matters: the notice is sent first, then the person is told that the password was
    // wrong.
    if (!accepted) {
        po.dialogs().expectMessage("Mitteilung versendet.");
        po.dialogs().expectMessage("Password is incorrect");
    }
    RecordingWindows w(po.session());

    const auto result = startup::Main(po.session(), w);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // The password prompt is the first box of the run, as nothing in this post office gives the
    // registry scan a reason to complain.
    const ShownBox &prompt = po.dialogs().shown().at(0);
    QCOMPARE(prompt.title, QString("Parcelo"));
    // Hidden means that the typed characters are not shown on the screen.
    QVERIFY(prompt.hidden);
    QCOMPARE(result, accepted ? StartupResult::MainWindowShown : StartupResult::ProgramEnded);
    QCOMPARE(w.steps.contains("LoadMainWindow"), accepted);
    // A refused attempt leaves its notice in the attacked account's mailbox,
    // from the account itself; the attempted password is not in it.
    QCOMPARE(po.exists("JOHN/EMAIL001.YMS"), !accepted);
    QVERIFY(!po.exists("JMILLER/EMAIL001.YMS"));
    if (!accepted) {
        const QByteArray notice = po.readFile("JOHN/EMAIL001.YMS");
        // The fields are date, sender, subject and text. The sender is the id JOHN, not the
        // display name, which two accounts share here.
        QVERIFY(notice.startsWith("\"07-03-95\",\"JOHN\",\"Failed Log-in Attempt\",\"The password was attempted on "));
        // contains() is true for an empty text, so the cancelled row has to be let through before
        // the search. The answer is trimmed because start-up compares it trimmed.
        QVERIFY(answer.isEmpty() || !notice.contains(answer.trimmed().toLatin1()));
    }
}

void TestStartup::optionsReadBeforePasswordCheck()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // All flags off and scheme 4, unlike the start values, so it is plain whether the file was
    // read.
    po.writeFile("JOHN/Pref.yma", "\" 0\",\" 0\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 4\",\"\"\r\n");
    po.writeFile("JOHN/pref.ymp", passwordFile("X"));
    po.env().set("USR", "JOHN");
    po.dialogs().expectInput("Enter your password:", "wrong");
    po.dialogs().expectMessage("Mitteilung versendet.");
    po.dialogs().expectMessage("Password is incorrect");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    // The program has ended at the password, yet the options are in the session: the options
    // window loads before the password is asked for.
    QCOMPARE(po.session().ColorScheme, 4);
    QVERIFY(!po.session().FastMode);
    QVERIFY(!po.session().PopUpOption);
}

// The password and options files under a name that holds something else: a
// FIFO (which a plain open would wait on for good) or a link. The options
// fall back to the start values; a password that cannot be read ends the
// program through the error box, never logging in without it.
void TestStartup::userFileThatIsNoFile_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("entry"); // "fifo", "link" (to a valid file beside it) or "dangling link"
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("password file a FIFO") << "pref.ymp"
                                          << "fifo" << false;
    QTest::newRow("password file a link") << "pref.ymp"
                                          << "link" << false;
    QTest::newRow("password file a dangling link") << "pref.ymp"
                                                   << "dangling link" << false;
    QTest::newRow("options file a FIFO") << "Pref.yma"
                                         << "fifo" << true;
    QTest::newRow("options file a link") << "Pref.yma"
                                         << "link" << true;
}

void TestStartup::userFileThatIsNoFile()
{
    QFETCH(QString, file);
    QFETCH(QString, entry);
    QFETCH(bool, loggedIn);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // Valid files under other names, as targets for the links. Following a link would succeed, so
    // a failure can only come from refusing the link itself.
    po.writeFile("JOHN/password", passwordFile("X"));
    po.writeFile("JOHN/options", "\" 0\",\" 0\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 4\",\"\"\r\n");
    // Kept in a variable because the system calls below use its constData(), which must not
    // outlive the array.
    const QByteArray host = QFile::encodeName(po.hostPath("JOHN/" + file));
    // The link targets are relative and so are looked up in the link's own directory, JOHN, where
    // the two files lie.
    if (entry == u"fifo")
        QCOMPARE(::mkfifo(host.constData(), 0666), 0);
    else if (entry == u"link")
        QCOMPARE(::symlink(file == u"pref.ymp" ? "password" : "options", host.constData()), 0);
    else
        QCOMPARE(::symlink("nowhere", host.constData()), 0);
    po.env().set("USR", "JOHN");
    if (!loggedIn)
        po.dialogs().expectMessage("Error in Main ");
    RecordingWindows w(po.session());
    // Remembered before start-up, to be compared with the value afterwards; the linked options
    // file would set 4.
    const int colours = po.session().ColorScheme;

    ::alarm(10); // a FIFO opened the plain way would wait here for good
    // If start-up hung on the FIFO, the alarm would end the whole test process after ten seconds.
    // It is switched off right after the call, so that it cannot hit a later test.
    const auto result = startup::Main(po.session(), w);
    ::alarm(0);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(result, loggedIn ? StartupResult::MainWindowShown : StartupResult::ProgramEnded);
    QCOMPARE(w.steps.contains("LoadMainWindow"), loggedIn);
    // In the other case the box must be longer than its fixed wording, which shows that it carries
    // an actual error text.
    if (loggedIn)
        QCOMPARE(po.session().ColorScheme, colours); // the linked options were not taken
    else
        QVERIFY(po.dialogs().messages().at(0).size() > QStringLiteral("Error in Main \r\rFileName: ").size());
}

// One unreadable registry file is reported with its name; the others load
// and start-up goes on.
void TestStartup::brokenRegistryFiles()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addUser("ANNA", "Adams, Anna");
    // Three ways for a registry file to be unusable: no record in it, a directory under that name,
    // and a FIFO. Each costs one box and is then skipped.
    po.writeFile("EMPTY.USR", "");
    po.makeDirectory("FOLDER.USR");
    // A FIFO, which a plain open would wait on for good.
    QCOMPARE(::mkfifo(QFile::encodeName(po.hostPath("ZED.USR")).constData(), 0666), 0);
    po.env().set("USR", "JOHN");
    po.dialogs().expectMessage("Error in Main ");
    po.dialogs().expectMessage("Error in Main ");
    po.dialogs().expectMessage("Error in Main ");
    RecordingWindows w(po.session());

    ::alarm(10);
    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    ::alarm(0);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // The boxes come in the order of the file names: EMPTY, FOLDER, ZED.
    const QStringList boxes = po.dialogs().messages();
    QVERIFY2(boxes.at(0).endsWith("\r\rFileName: EMPTY.USR"), qPrintable(boxes.at(0)));
    QVERIFY2(boxes.at(1).endsWith("\r\rFileName: FOLDER.USR"), qPrintable(boxes.at(1)));
    QVERIFY2(boxes.at(2).endsWith("\r\rFileName: ZED.USR"), qPrintable(boxes.at(2)));
    // Anna and John. The skipped files leave no empty entries behind in the registry.
    QCOMPARE(w.registryLinesWhenFilled, 2);
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
}

// Broken registry files planted by the hundred: one box per kind of failure
// (the same system text), naming the first file and how many more failed
// alike; a kind of one file keeps the box as it always was. Start-up goes
// on with the readable files.
void TestStartup::plantedRegistryFiles_data()
{
    QTest::addColumn<int>("empty");  // empty files E0000.USR, E0001.USR, ...
    QTest::addColumn<int>("badIds"); // files ABADID0000.USR, ... whose name is no id
    QTest::addColumn<QStringList>("boxes");
    const QString pastEnd = QStringLiteral("Error in Main Input past end of file\r\rFileName: ");
    QTest::newRow("one") << 1 << 0 << QStringList{pastEnd + "E0000.USR"};
    QTest::newRow("two alike") << 2 << 0 << QStringList{pastEnd + "E0000.USR\r\r(und 1 weitere Datei)"};
    QTest::newRow("a thousand alike") << 1000 << 0 << QStringList{pastEnd + "E0000.USR\r\r(und 999 weitere Dateien)"};
    QTest::newRow("two kinds") << 500 << 300
                               << QStringList{"Error in Main Bad file name\r\rFileName: ABADID0000.USR\r\r(und 299 "
                                              "weitere Dateien)",
                                              pastEnd + "E0000.USR\r\r(und 499 weitere Dateien)"};
    QTest::newRow("a kind of one beside many") << 3 << 1
                                               << QStringList{"Error in Main Bad file name\r\rFileName: ABADID0000.USR",
                                                              pastEnd + "E0000.USR\r\r(und 2 weitere Dateien)"};
}

void TestStartup::plantedRegistryFiles()
{
    QFETCH(int, empty);
    QFETCH(int, badIds);
    QFETCH(QStringList, boxes);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addUser("ANNA", "Adams, Anna");
    for (int i = 0; i < empty; ++i)
        po.writeFile(QStringLiteral("E%1.USR").arg(i, 4, 10, QChar(u'0')), "");
    for (int i = 0; i < badIds; ++i)
        po.writeFile(QStringLiteral("ABADID%1.USR").arg(i, 4, 10, QChar(u'0')), "\"Planted\"\r\n");
    po.env().set("USR", "JOHN");
    for (const QString &box : boxes)
        po.dialogs().expectMessage(box);
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().messages(), boxes);
    for (const ShownBox &box : po.dialogs().shown())
        QCOMPARE(box.title, kProgramTitle);
    QCOMPARE(w.registryLinesWhenFilled, 2);
    QCOMPARE(po.session().CurrentUserName, QString("Miller, John"));
    QCOMPARE(w.steps.last(), QString("ShowMainWindow"));
}

void TestStartup::missingPostOffice()
{
    TestPostOffice po;
    // The directory is never created, so start-up fails when it turns to the post office.
    po.env().set("EMAH", "F:\\NOWHERE");
    po.env().set("USR", "JOHN");
    po.dialogs().expectMessage("Error in Main ");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QVERIFY(po.dialogs().messages().at(0).endsWith("\r\rFileName: "));
    // The error comes before the first window is touched, so not even the address book has been
    // loaded.
    QVERIFY(w.steps.isEmpty());
}

// A post office named on the command line that cannot be made current ends
// start-up before the password is asked: the registered user's password
// file in the registry's directory is never read in its place, and nothing
// is loaded, read or written.
void TestStartup::commandLinePostOfficeMissing()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("JOHN/pref.ymp", passwordFile("ABC"));
    po.writeFile("JOHN/Pref.yma", "\" 0\",\" 0\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 4\",\"\"\r\n");
    po.env().setCommandLine("JOHN F:\\NOWHERE");
    po.dialogs().expectMessage("Error in Main ");
    RecordingWindows w(po.session());
    const auto before = po.snapshot();

    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().shown().size(), 1);
    QVERIFY(!w.steps.contains("LoadOptionsWindow"));
    QVERIFY(!w.steps.contains("LoadMainWindow"));
    QCOMPARE(po.session().ColorScheme, 0);
    QCOMPARE(po.snapshot(), before);
}

void TestStartup::failedLoginNotice()
{
    TestPostOffice po;
    // A day above 12 and a year that differs from it make the order of the date readable in the
    // result: 20-12-26 is day, month, year. The one-digit hour, minute and second show the filling
    // with zeros.
    po.clock().set(QDateTime(QDate(2026, 12, 20), QTime(9, 5, 7)));
    // The last entry has no "=" and must be carried over as it stands.
    po.env() = platform::FixedEnvironment({"PATH=/usr/bin", "USR=JOHN", "NOEQUALS"});
    po.env().setHostName("PC-EMPFANG");
    const QString notice = startup::FailedLoginNotice(po.session());
    QStringList lines = notice.split("\r\n");
    // Splitting behind the final line break yields one empty piece; it has to go before the lines
    // are counted.
    QCOMPARE(lines.takeLast(), QString()); // the last line ends with a line break too
    // Four heading lines, twenty lines for the environment table and one for the host name.
    QCOMPARE(lines.size(), 25);
    QCOMPARE(lines.at(0), QString("The password was attempted on 20-12-26 at 09:05:07"));
    QCOMPARE(lines.at(1), QString());
    QCOMPARE(lines.at(2), QString("This is the offending machine's environment string table:"));
    QCOMPARE(lines.at(3), QString());
    QCOMPARE(lines.mid(4, 3), QStringList({"PATH=/usr/bin", "USR=JOHN", "NOEQUALS"}));
    QCOMPARE(lines.mid(7, 17), QStringList(17, QString()));
    QCOMPARE(lines.at(24), QString("Host name: PC-EMPFANG"));
}

// Only variables that tell the workstation, the user and the program's
// settings show their values; every other value, whatever its name, is
// hidden (the notice is readable by every user of the share).
void TestStartup::noticeHidesSecrets_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("written");
    QTest::newRow("password") << "DB_PASSWORD=hunter2"
                              << "DB_PASSWORD=***";
    QTest::newRow("a password under another name") << "MYSQL_PWD=geheim"
                                                   << "MYSQL_PWD=***";
    QTest::newRow("a URL with credentials") << "DATABASE_URL=postgres://u:pw@h/db"
                                            << "DATABASE_URL=***";
    QTest::newRow("a proxy with credentials") << "HTTP_PROXY=http://jo:pw@proxy:3128"
                                              << "HTTP_PROXY=***";
    QTest::newRow("a token") << "GITHUB_PAT=ghp_x"
                             << "GITHUB_PAT=***";
    QTest::newRow("a bind password") << "LDAP_BIND_PW=x"
                                     << "LDAP_BIND_PW=***";
    QTest::newRow("session bus") << "DBUS_SESSION_BUS_ADDRESS=unix:path"
                                 << "DBUS_SESSION_BUS_ADDRESS=***";
    // An empty value is masked too, so the notice does not tell that the variable was empty.
    QTest::newRow("empty secret") << "PASS="
                                  << "PASS=***";
    QTest::newRow("the user") << "USER=jo"
                              << "USER=jo";
    // The names that may show their values are compared without regard to case, and the entry is
    // written in its own spelling.
    QTest::newRow("a setting of the program, any case") << "emah=P:\\"
                                                        << "emah=P:\\";
    QTest::newRow("the display") << "DISPLAY=:0"
                                 << "DISPLAY=:0";
    QTest::newRow("the home directory") << "HOME=/home/jo"
                                        << "HOME=/home/jo";
    // Without "=" there is no value to hide, so the entry stays whole and no "=***" is added.
    QTest::newRow("no value at all") << "NOEQUALS"
                                     << "NOEQUALS";
}

void TestStartup::noticeHidesSecrets()
{
    QFETCH(QString, entry);
    TestPostOffice po;
    po.env() = platform::FixedEnvironment({entry});
    // Index 4 is the first line of the environment table, behind the four heading lines; the entry
    // under test is the only one.
    QTEST(startup::FailedLoginNotice(po.session()).split("\r\n").at(4), "written");
}

// However the post office is named, start-up reads the options and the
// password from the directory that the main window then lists. Every
// candidate directory below holds John, registered, with a password, a colour
// scheme and a message of its own, so reading any other directory than the
// one listed shows: the password asked for is refused, or the scheme or the
// listed message is another directory's. %ROOT% stands for the host
// directory of drive F.
void TestStartup::postOfficeNamedAnyWay_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("postOffice");

    QTest::newRow("EMAH") << QStringList{"EMAH=F:\\MAIL", "USR=JOHN"} << ""
                          << "F:\\MAIL";
    // The command line names a directory on C, but nothing makes C the current drive, so start-up
    // stays with F:\. Compare the row that adds the drive as a third word.
    QTest::newRow("command line on a drive that is not current") << QStringList{"EMAH=F:\\"} << "JOHN C:\\"
                                                                 << "F:\\";
    QTest::newRow("command line on the start drive") << QStringList{} << "JOHN F:\\MAIL"
                                                     << "F:\\MAIL";
    QTest::newRow("command line with its drive") << QStringList{} << "JOHN C:\\ C"
                                                 << "C:\\";
    // A host path is turned into its DOS form: ROOT/MAIL lies below drive F's directory and
    // becomes F:\MAIL.
    QTest::newRow("command line as a native path") << QStringList{} << "JOHN %ROOT%/MAIL"
                                                   << "F:\\MAIL";
    // drive-q lies inside F's host directory, yet the path must come out as Q:\MAIL, the drive
    // that belongs to it, and not as a directory of F.
    QTest::newRow("native path with its drive") << QStringList{} << "JOHN %ROOT%/drive-q/MAIL Q"
                                                << "Q:\\MAIL";
    QTest::newRow("EMAH as a native path on another drive") << QStringList{"EMAH=%ROOT%/drive-q/MAIL", "USR=JOHN"} << ""
                                                            << "Q:\\MAIL";
    // EMAH has made Q the current drive, so the command line's directory on F is not the one in
    // use. Without EMAH the same command line leads to F:\MAIL, two rows of this kind further up.
    QTest::newRow("EMAH on another drive, command line on the start drive")
        << QStringList{"EMAH=Q:\\MAIL"} << "JOHN F:\\MAIL"
        << "Q:\\MAIL";
    // The same with HomeDrive set: EMAF makes it F from EMAH, so the directory on Q does not take
    // over.
    QTest::newRow("EMAH with EMAF, command line on another drive")
        << QStringList{"EMAH=F:\\", "EMAF=yes"} << "JOHN Q:\\MAIL"
        << "F:\\";
}

void TestStartup::postOfficeNamedAnyWay()
{
    QFETCH(QStringList, environment);
    QFETCH(QString, commandLine);
    QFETCH(QString, postOffice);

    struct Candidate
    {
        QString dir;  // DOS form
        // Ends in a slash, or is empty for the root, so that file names can be appended directly.
        QString host; // below drive F's host directory
        QByteArray password;
        int scheme;
        QString message;
    };
    const QList<Candidate> candidates{
        {"F:\\", "", "ROOTF", 1, "EMAIL001.YMM"},
        {"F:\\MAIL", "MAIL/", "MAILF", 2, "EMAIL002.YMM"},
        {"C:\\", "drive-c/", "ROOTC", 3, "EMAIL003.YMM"},
        {"Q:\\MAIL", "drive-q/MAIL/", "MAILQ", 4, "EMAIL004.YMM"},
    };
    // Drive F is the start drive; C and Q are further drives, kept in drive-c and drive-q below
    // F's host directory.
    TestPostOffice po(u'F', {u'C', u'Q'});
    // Points into the candidates list, which is const and lives until the end of the test, so the
    // pointer stays valid.
    const Candidate *used = nullptr;
    for (const Candidate &c : candidates) {
        po.writeFile(c.host + "JOHN.USR", TestPostOffice::registryRecord("Miller, John"));
        po.writeFile(c.host + "JOHN/pref.ymp", passwordFile(c.password));
        po.writeFile(c.host + "JOHN/Pref.yma",
                     QStringLiteral("\" 0\",\"-1\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" %1\",\"\"\r\n")
                         .arg(c.scheme)
                         .toLatin1());
        po.addMessage(c.host + "JOHN", c.message, "07-03-95", "JOHN", "Hallo", "Text");
        if (c.dir == postOffice)
            used = &c;
    }
    // Stops a row whose expected directory matches no candidate, before used is followed below.
    QVERIFY(used);
    // The host directory is known only at run time, so the rows carry the placeholder and it is
    // filled in here.
    for (const QString &e : environment)
        po.env().set(e.section('=', 0, 0), e.section('=', 1).replace("%ROOT%", po.root()));
    // replace() changes the string it is called on, hence the copy.
    po.env().setCommandLine(QString(commandLine).replace("%ROOT%", po.root()));
    po.dialogs().expectInput("Enter your password:", QString::fromLatin1(used->password));
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.session().ColorScheme, used->scheme);
    // Exactly one message: the list must come from the same directory that gave the password and
    // the scheme.
    QCOMPARE(w.listed, QStringList{used->message});
    QCOMPARE(po.session().PostOfficeDir, postOffice);
}

void TestStartup::idOfDotsOnly_data()
{
    QTest::addColumn<QString>("usr");
    QTest::newRow("..") << "..";
    QTest::newRow(".") << ".";
}

// An id of dots names the post office or the directory above it; start-up
// refuses it before anything is read or written there.
void TestStartup::idOfDotsOnly()
{
    QFETCH(QString, usr);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // The id ".." plus ".USR" gives "...USR": a registry file that would make this id look
    // registered if it were accepted.
    po.writeFile("...USR", TestPostOffice::registryRecord("Oben, Ganz"));
    po.env().set("USR", usr);
    // The registry file of dots is left out of the list, with its box.
    po.dialogs().expectMessage("Error in Main Bad file name\r\rFileName: ...USR");
    // The second box is for the id taken from USR itself. It names no file, since the scan is over
    // by then.
    po.dialogs().expectMessage("Error in Main Bad file name\r\rFileName: ");
    RecordingWindows w(po.session());
    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // Only John is left. The windows were filled before the id was refused, but the program ends
    // without a main window.
    QCOMPARE(w.registryLinesWhenFilled, 1);
}

void TestStartup::quoteInARegisteredName()
{
    TestPostOffice po;
    po.env().setCommandLine("JDOE");
    // The registry file puts the name between quotation marks, so marks inside it would end the
    // field early. They are stored as apostrophes, and the session takes the same form, so that
    // the two agree.
    po.dialogs().expectInput(kNamePrompt, "Doe, \"Jay\"");
    RecordingWindows w(po.session());
    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QCOMPARE(po.readFile("JDOE.USR"), QByteArray("\"Doe, 'Jay'\"\r\n"));
    QCOMPARE(po.session().CurrentUserName, QString("Doe, 'Jay'"));
}

// Waiting mail is looked for in the start directory, where the registry was
// read, whatever directory the command line names.
void TestStartup::waitingMailInTheStartDirectory()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "JOHN", "Hallo", "Text");
    // John has a directory here but neither mail nor a registry file, so the waiting mail found
    // below can only come from the start directory.
    po.makeDirectory("MAIL/JOHN");
    po.env().setCommandLine("JOHN F:\\MAIL");
    RecordingWindows w(po.session());
    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QVERIFY(po.session().MailWaiting);
    QCOMPARE(po.session().PostOfficeDir, QString("F:\\MAIL"));
    // John was found in the start directory's registry, so he is not registered a second time
    // where the command line points.
    QVERIFY(!po.exists("MAIL/JOHN.USR"));
}

void TestStartup::lowResourceModeLoadsNothingAhead()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // The first field, fast mode, is off, which is the low-resource mode of this test.
    po.writeFile("JOHN/Pref.yma", "\" 0\",\"-1\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 0\",\"\"\r\n");
    po.env().set("USR", "JOHN");
    RecordingWindows w(po.session());
    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    // UnloadOptionsWindow takes the place of PreloadWindows: with fast mode off the options window
    // is dropped again once it has been read.
    QCOMPARE(w.steps, QStringList({"LoadAddressBook", "FillAddressBook", "LoadOptionsWindow", "UnloadOptionsWindow"}) +
                          kMainWindowSteps);
}

// A name that the lookup by name finds already is refused at registration,
// as the registry file would hold it: every message for a name goes to the
// first entry of that name. answers: typed at the name prompt in order.
void TestStartup::registrationOfATakenName_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QStringList>("refused"); // the names the boxes show
    QTest::addColumn<QString>("stored");      // empty: the program ends

    QTest::newRow("same name") << QStringList{"Miller, John", "Miller, Jon"} << QStringList{"Miller, John"}
                               << "Miller, Jon";
    // The box shows the name trimmed but in the case it was typed in; only the comparison ignores
    // case.
    QTest::newRow("other case, blanks around")
        << QStringList{"  MILLER, JOHN  ", "Doe, Jane"} << QStringList{"MILLER, JOHN"} << "Doe, Jane";
    QTest::newRow("umlaut in other case") << QStringList{QStringLiteral("MÜLLER, JÖRG"), "Doe, Jane"}
                                          << QStringList{QStringLiteral("MÜLLER, JÖRG")} << "Doe, Jane";
    // The name is cut before it is looked up. All 22 typed characters would be free, but the first
    // 20 are ABC's name.
    QTest::newRow("taken once cut to 20") << QStringList{"Abcdefghij, Klmnopqrst", "Abcdefghij, Klmno"}
                                          << QStringList{"Abcdefghij, Klmnopqr"} << "Abcdefghij, Klmno";
    // Quotation marks are turned into apostrophes before the lookup, which makes this JAY's name.
    // "Doe, Jay" without marks is a different name and is free.
    QTest::newRow("taken once its quotes are apostrophes")
        << QStringList{"Doe, \"Jay\"", "Doe, Jay"} << QStringList{"Doe, 'Jay'"} << "Doe, Jay";
    QTest::newRow("refused twice") << QStringList{"Miller, John", "miller, john", "Miller, J."}
                                   << QStringList{"Miller, John", "miller, john"} << "Miller, J.";
    QTest::newRow("refused, then cancelled") << QStringList{"Miller, John", ""} << QStringList{"Miller, John"} << "";
    // The whole name is compared, so "Miller" is free beside "Miller, John".
    QTest::newRow("a name that begins like one taken") << QStringList{"Miller"} << QStringList{} << "Miller";
    // The registered name is not cut for the comparison: these 20 characters are how LONG's entry
    // begins, but the entry goes on and so differs.
    QTest::newRow("the long name's first 20 are free")
        << QStringList{"Abercrombie-Fitzgera"} << QStringList{} << "Abercrombie-Fitzgera";
}

void TestStartup::registrationOfATakenName()
{
    QFETCH(QStringList, answers);
    QFETCH(QStringList, refused);
    QFETCH(QString, stored);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.addUser("JMUE", QStringLiteral("Müller, Jörg"));
    po.addUser("ABC", "Abcdefghij, Klmnopqr");
    po.addUser("JAY", "Doe, 'Jay'");
    po.addUser("LONG", "Abercrombie-Fitzgerald, Maximilian");
    po.env().setCommandLine("JDOE");
    // Every row has one answer more than refusals. Each refusal shows its box and then asks again,
    // and the last answer is either accepted or cancels.
    for (qsizetype i = 0; i < answers.size(); ++i) {
        po.dialogs().expectInput(kNamePrompt, answers.at(i));
        if (i < refused.size())
            po.dialogs().expectMessage(QStringLiteral("Name bereits vergeben: ") + refused.at(i));
    }
    RecordingWindows w(po.session());

    const auto result = startup::Main(po.session(), w);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    // expectMessage is also content with the beginning of a text, as other tests here show, so the
    // full texts are collected and compared separately. Input prompts are skipped.
    QStringList boxes;
    for (const ShownBox &b : po.dialogs().shown()) {
        if (b.kind != ShownBox::Message)
            continue;
        boxes << b.text;
        QCOMPARE(b.title, QString("Email"));
        QCOMPARE(b.buttons, MsgButtons::Ok);
    }
    QStringList expectedBoxes;
    for (const QString &name : refused)
        expectedBoxes << QStringLiteral("Name bereits vergeben: ") + name;
    QCOMPARE(boxes, expectedBoxes);
    if (stored.isEmpty()) {
        // Cancelling after a refusal ends as cancelling at once does: one beep and no registry
        // file.
        QCOMPARE(result, StartupResult::ProgramEnded);
        QCOMPARE(po.dialogs().beeps(), 1);
        QVERIFY(!po.exists("JDOE.USR"));
        return;
    }
    QCOMPARE(result, StartupResult::MainWindowShown);
    QCOMPARE(po.readFile("JDOE.USR"), TestPostOffice::registryRecord(stored));
    QCOMPARE(po.session().CurrentUserName, stored);
}

// A user whose own registry file names nobody is registered again at the next
// log-in: the file is replaced, the directory and its mail stay, and no
// other file changes.
void TestStartup::registrationAgain_data()
{
    QTest::addColumn<QByteArray>("ownFile");
    // A file that can be read but holds an empty name passes the scan silently; one without a
    // complete record gets the scan's box first. Both lead to the name prompt.
    QTest::addColumn<bool>("reported"); // the scan's box for a file it cannot use

    QTest::newRow("empty name") << QByteArray("\"\"\r\n") << false;
    QTest::newRow("only blanks") << QByteArray("\"  \"\r\n") << false;
    QTest::newRow("empty file") << QByteArray() << true;
    // The closing quotation mark is missing, as after a write that was broken off.
    QTest::newRow("half written") << QByteArray("\"Doe, J") << true;
}

void TestStartup::registrationAgain()
{
    QFETCH(QByteArray, ownFile);
    QFETCH(bool, reported);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // The file is in lower case while USR says JDOE. The new registration has to replace this very
    // file; a second one named JDOE.USR would give the id two entries.
    po.writeFile("jdoe.USR", ownFile);
    // Nameless as well, but not the user who logs in, so it must stay untouched.
    po.writeFile("ANNA.USR", "\"\"\r\n");
    po.addMessage("jdoe", "EMAIL001.YMM", "07-03-95", "JOHN", "Hallo", "Text");
    po.env().set("USR", "JDOE");
    if (reported)
        po.dialogs().expectMessage("Error in Main ");
    po.dialogs().expectInput(kNamePrompt, "Doe, Jane");
    RecordingWindows w(po.session());

    QCOMPARE(startup::Main(po.session(), w), StartupResult::MainWindowShown);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    if (reported)
        QVERIFY(po.dialogs().messages().at(0).endsWith("\r\rFileName: jdoe.USR"));
    QCOMPARE(po.session().CurrentUserName, QString("Doe, Jane"));
    QCOMPARE(po.readFile("jdoe.USR"), TestPostOffice::registryRecord("Doe, Jane"));
    QCOMPARE(po.readFile("ANNA.USR"), QByteArray("\"\"\r\n"));
    // The message that was there before the new registration is still found.
    QCOMPARE(w.listed, QStringList{"EMAIL001.YMM"});
    // Shows that no second registry file and no leftover of the replacement exist. QDir sorts
    // without regard to case by default, hence jdoe before JOHN.
    QCOMPARE(QDir(po.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"ANNA.USR", "jdoe", "jdoe.USR", "JOHN", "JOHN.USR"}));
}

// Replacing a registry file that names nobody fails on a full disk: the box
// shows the system's text, start-up ends, and the old file is left as it was,
// with nothing beside it.
void TestStartup::registrationAgainOnFullDisk()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    po.writeFile("jdoe.USR", "\"\"\r\n");
    po.env().set("USR", "JDOE");
    po.dialogs().expectInput(kNamePrompt, "Doe, Jane");
    // Built with the program's own function from the system's text for ENOSPC, so the test does
    // not depend on the wording or language of the system. The file name part is empty.
    const QString expected = startup::StartupErrorText(platform::SystemError::fromErrno(ENOSPC).text(), QString());
    po.dialogs().expectMessage(expected);
    RecordingWindows w(po.session());

    // Set last, after the test's own files are in place, so that the write which meets the full
    // disk is the one start-up makes.
    po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Write, ENOSPC});

    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(po.dialogs().messages(), QStringList{expected});
    // The old record survives because a failed write must not have touched the file it was to
    // replace.
    QCOMPARE(po.readFile("jdoe.USR"), QByteArray("\"\"\r\n"));
    // Hidden entries are listed too, as a temporary file left behind might have a name that begins
    // with a dot.
    QCOMPARE(QDir(po.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList({"jdoe.USR", "JOHN", "JOHN.USR"}));
}

// No GUI application is needed, because windows and dialogs are both replaced by recorders.
QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"

// An id that begins with "-" reads as an option ("parcelo --help" had
// registered a user "--help"): from wherever it comes, it is refused as an id
// no file may be named after, before anything is written or asked.
void TestStartup::idThatReadsAsAnOption_data()
{
    QTest::addColumn<QString>("commandLine");
    QTest::addColumn<QString>("usr");
    QTest::addColumn<QString>("typed");  // at the id prompt
    QTest::addColumn<QString>("picked"); // in the log-in dialog

    QTest::newRow("--help on the command line") << "--help"
                                                << ""
                                                << ""
                                                << "";
    QTest::newRow("-x with a post office") << "-x F:\\"
                                           << ""
                                           << ""
                                           << "";
    QTest::newRow("from USR") << ""
                              << "-JOHN"
                              << ""
                              << "";
    QTest::newRow("typed at the prompt") << ""
                                         << ""
                                         << " --version "
                                         << "";
    QTest::newRow("picked in the log-in dialog") << ""
                                                 << ""
                                                 << ""
                                                 << "-ZED";
}

void TestStartup::idThatReadsAsAnOption()
{
    QFETCH(QString, commandLine);
    QFETCH(QString, usr);
    QFETCH(QString, typed);
    QFETCH(QString, picked);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    // A planted registration: found by the scan, still no id to log in as.
    po.addUser("-ZED", "Planted, Zed");
    po.env().setCommandLine(commandLine);
    if (!usr.isEmpty())
        po.env().set("USR", usr);
    if (!typed.isEmpty())
        po.dialogs().expectInput(kIdPrompt, typed);
    po.dialogs().expectMessage("Error in Main Bad file name\r\rFileName: ");
    RecordingWindows w(po.session());
    w.loginId = picked;
    w.loginName = picked.isEmpty() ? QString() : QStringLiteral("Planted, Zed");

    const QStringList before = QDir(po.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    QCOMPARE(startup::Main(po.session(), w), StartupResult::ProgramEnded);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(QDir(po.root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    QVERIFY(!w.steps.contains("LoadOptionsWindow"));
}

// Where the log-in removes blanks (the id prompt, the name prompt, the
// password), it removes code 32 only, as the other copies do. Any other white
// space in a typed id, a tab, a no-break space (AltGr+Space on a German
// keyboard) or another Unicode space that nobody sees, is refused as a blank
// is and the prompt comes again: it would make an id that looks like another.
void TestStartup::whiteSpaceAtThePrompts_data()
{
    QTest::addColumn<QStringList>("ids"); // answers at the id prompt, in order
    QTest::addColumn<QString>("name");    // typed at the name prompt
    QTest::addColumn<QString>("id");      // the id logged in
    QTest::addColumn<QString>("storedName");

    // Only blanks (code 32) are removed at the ends of an answer; any other
    // white space in an id makes the prompt ask again.
    const QString nbsp = QStringLiteral("\u00A0");
    QTest::newRow("blanks around the id and the name") << QStringList{"  jdoe "} << " Doe, Jane  "
                                                       << "jdoe"
                                                       << "Doe, Jane";
    QTest::newRow("a tab or a no-break space around the id is asked again")
        << QStringList{"\tjdoe", "jdoe" + nbsp, QStringLiteral("\u2003jdoe\u3000"), "jdoe"} << "Doe, Jane"
        << "jdoe"
        << "Doe, Jane";
    QTest::newRow("a white space inside the id is a blank")
        << QStringList{"j" + nbsp + "doe", "j\tdoe", QStringLiteral("j\u2002doe"), "jdoe"} << "Doe, Jane"
        << "jdoe"
        << "Doe, Jane";
    QTest::newRow("no-break spaces around the name stay")
        << QStringList{"jdoe"} << nbsp + "Doe, Jane" + nbsp << "jdoe" << nbsp + "Doe, Jane" + nbsp;
    QTest::newRow("white space inside the name stays") << QStringList{"jdoe"} << "Doe," + nbsp + "Jane"
                                                       << "jdoe"
                                                       << "Doe," + nbsp + "Jane";
    QTest::newRow("only blanks at the name prompt end") << QStringList{"jdoe"} << "   "
                                                        << "jdoe"
                                                        << "";
    QTest::newRow("only blanks at the id prompt end") << QStringList{"  "} << ""
                                                      << ""
                                                      << "";
}

void TestStartup::whiteSpaceAtThePrompts()
{
    QFETCH(QStringList, ids);
    QFETCH(QString, name);
    QFETCH(QString, id);
    QFETCH(QString, storedName);
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    for (const QString &a : ids)
        po.dialogs().expectInput(kIdPrompt, a);
    if (!name.isEmpty())
        po.dialogs().expectInput(kNamePrompt, name);
    RecordingWindows w(po.session());

    const auto result = startup::Main(po.session(), w);
    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    if (storedName.isEmpty()) {
        QCOMPARE(result, StartupResult::ProgramEnded);
        QCOMPARE(QDir(po.root()).entryList(QDir::Files), QStringList{"JOHN.USR"});
        return;
    }
    QCOMPARE(result, StartupResult::MainWindowShown);
    QCOMPARE(po.session().CurrentUserId, id);
    QCOMPARE(po.session().CurrentUserName, storedName);
    if (!name.isEmpty())
        QCOMPARE(po.readFile(id + ".USR"), TestPostOffice::registryRecord(storedName));
    QCOMPARE(QDir(po.root()).entryList(QDir::Files).size(), name.isEmpty() ? 1 : 2);
}
