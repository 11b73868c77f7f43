// SPDX-License-Identifier: MIT
// The about box, help and the bulletin board. The bulletin board is a small
// program built with the tests that records its arguments and working
// directory, started by the real launcher; help runs against the recording
// launcher, whose search path is a table.
#include "mainwindow/Launchers.h"
#include "mainwindow/MailBoxFixture.h"
#include "platform/Launcher.h"
#include "platform/SystemError.h"

#include <QAction>
#include <QFile>
#include <QTextBrowser>
#include <cerrno>

using namespace parcelo;
using parcelo::platform::SystemError;
using parcelo::test::MailBoxFixture;

namespace {

// The real launcher, counting the starts it is asked for.
class CountingLauncher : public platform::ProcessLauncher
{
public:
    // Counts before it hands over, so a start the system refuses is counted too. That lets
    // bulletinBoardNotStarted tell a program turned down beforehand (0) from one that failed to
    // start (1).
    void start(const QString &program, const QStringList &arguments, const QString &workingDirectory) override
    {
        ++starts;
        ProcessLauncher::start(program, arguments, workingDirectory);
    }
    int starts = 0;
};

// Breaks off in mid-sentence because expectMessage is content with the beginning of a box.
const QString kMissingBox = QStringLiteral("A copy of the Tavla Board program needs to be installed in your Parcelo "
                                           "directory. Tavla Board can be");

// Puts a copy of the test program into the post office under the given name. The copy carries over
// the contents alone, so the permissions are set afterwards; without the execute bit the same file
// serves as the "no execute bit" case.
void installDriver(MailBoxFixture &f, const QString &relative, bool executable = true)
{
    QFile driver(QStringLiteral(PARCELO_BULLETIN_BOARD_DRIVER));
    QVERIFY(driver.open(QIODevice::ReadOnly));
    f.po.writeFile(relative, driver.readAll());
    QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        perms |= QFile::ExeOwner;
    QVERIFY(QFile::setPermissions(f.po.hostPath(relative), perms));
}

bool minimized(const MailBox &mb)
{
    // A window state is a set of flags, so the bit is tested rather than the whole value compared.
    return mb.windowState() & Qt::WindowMinimized;
}

// Gives null as long as no help window has been made, which is how the tests tell the built-in
// help from an outside viewer.
HelpWindow *helpWindow(MailBox &mb)
{
    return mb.findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Each test sets f.s().sys.launcher before it triggers a command, and the launcher object lives on
// the test's stack beside the fixture. CountingLauncher really starts processes; RecordingLauncher
// notes program, arguments and working directory, and finds only what its tables name.
class TestLaunchers : public QObject
{
    Q_OBJECT
private slots:
    void aboutBox();
    void bulletinBoardStarted_data();
    void bulletinBoardStarted();
    void bulletinBoardNotStarted_data();
    void bulletinBoardNotStarted();
    void helpViewer_data();
    void helpViewer();
    void programHelp_data();
    void programHelp();
    void helpViewerFails();
};

void TestLaunchers::aboutBox()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    // Announces the beginning of the text; the checks below then look at the box as it was shown,
    // for the remaining text, the title and the line ends.
    f.po.dialogs().expectMessage(QStringLiteral("Parcelo ( Deutsche Version ) Version 2.83, 9. January 1994\r\n\r\n"));
    mb.HelpAbout->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    const auto box = f.po.dialogs().shown().at(0);
    QCOMPARE(box.title, QStringLiteral("Über Parcelo"));
    QCOMPARE(box.buttons, platform::MsgButtons::Ok);
    QCOMPARE(box.icon, platform::MsgIcon::None);
    QVERIFY(box.text.contains(QStringLiteral(" (Please conduct all correspondence in English)\r\n\r\n")));
    // Every line break is CR LF.
    QCOMPARE(box.text.count(u'\n'), box.text.count(QStringLiteral("\r\n")));
    // Together the two counts rule out a lone LF and a lone CR: "a\r\n\r\n" has two of each and
    // two pairs, and one more bare "\n" would make it three against two.
    QCOMPARE(box.text.count(u'\r'), box.text.count(QStringLiteral("\r\n")));
}

void TestLaunchers::bulletinBoardStarted_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("postOffice"); // below the drive's root; empty: the root
    QTest::newRow("MAYER at the root") << "MAYER"
                                       << "";
    QTest::newRow("post office in a directory") << "JOHN"
                                                << "MAIL";
    // One argument, as it is: a shell would split it and expand $(...).
    QTest::newRow("blank and shell characters") << "A B;$(X)"
                                                << "";
}

// Starts the driver for real and reads back the record it leaves. The command must also minimize
// the main window, which is why the window is shown at normal size first.
void TestLaunchers::bulletinBoardStarted()
{
    QFETCH(QString, userId);
    QFETCH(QString, postOffice);
    MailBoxFixture f;
    CountingLauncher launcher;
    f.s().sys.launcher = &launcher;
    f.s().CurrentUserId = userId;
    if (!postOffice.isEmpty()) {
        f.po.makeDirectory(postOffice);
        // The fixture's post office is drive F:, so the row with MAIL works in F:\MAIL, which is
        // the directory MAIL below the fixture's root on the host.
        f.s().PostOfficeDir = QStringLiteral("F:\\") + postOffice;
    }
    const QString dir = postOffice.isEmpty() ? QString() : postOffice + u'/';
    installDriver(f, dir + QStringLiteral("TAVLA.EXE"));
    f.po.writeFile(dir + QStringLiteral("OTHER.EXE"), "not run");
    MailBox &mb = f.open();
    mb.showNormal();

    mb.ViewBB->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(launcher.starts, 1);
    QVERIFY(minimized(mb));
    // The start does not wait for the program, so its record appears some time later; the wait
    // ends as soon as the file is there.
    QTRY_VERIFY_WITH_TIMEOUT(f.po.exists(dir + QStringLiteral("TAVLA.RUN")), 10000);
    const QString record = QString::fromUtf8(f.po.readFile(dir + QStringLiteral("TAVLA.RUN")));
    // The user id is glued to "KVX" as a single argument: MAYER gives "arg:KVXMAYER". The second
    // line shows that the program runs in the post office directory, not in that of the test.
    QCOMPARE(record, QStringLiteral("arg:KVX") + userId + QStringLiteral("\ncwd:") + f.po.hostPath(postOffice) + u'\n');
}

// The starts column says where a case is turned down: 0 means before the launcher was asked, 1
// means the launcher was asked and failed.
void TestLaunchers::bulletinBoardNotStarted_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<bool>("withLauncher");
    QTest::addColumn<int>("starts");
    QTest::addColumn<QString>("box"); // the box's text, or its beginning
    const QString error = QStringLiteral("Error in ViewBB: ");
    QTest::newRow("none there") << "none" << true << 0 << kMissingBox;
    // The program's name is matched with its case, so this file counts as not there and gives the
    // same box as an empty post office.
    QTest::newRow("lower-case tavla.exe") << "lower" << true << 0 << kMissingBox;
    QTest::newRow("a directory") << "directory" << true << 1 << error + SystemError::fromErrno(EISDIR).text();
    QTest::newRow("no execute bit") << "noexec" << true << 1 << error + SystemError::fromErrno(EACCES).text();
    // A link is never followed, wherever it leads.
    QTest::newRow("dangling link") << "dangling" << true << 0 << error + SystemError::fromErrno(ELOOP).text();
    QTest::newRow("link to a program outside")
        << "outside" << true << 0 << error + SystemError::fromErrno(ELOOP).text();
    // Executable, but no program the system can run: QProcess's own text.
    QTest::newRow("not a program") << "garbage" << true << 1 << error;
    QTest::newRow("no launcher") << "driver" << false << 0 << error;
}

// Prepares one obstacle, triggers the command and checks that a box appears, that the window is
// not minimized and that nothing has run. The setup "none" matches no branch below and leaves the
// post office without the program.
void TestLaunchers::bulletinBoardNotStarted()
{
    QFETCH(QString, setup);
    QFETCH(bool, withLauncher);
    QFETCH(int, starts);
    QFETCH(QString, box);
    MailBoxFixture f;
    CountingLauncher launcher;
    if (withLauncher)
        f.s().sys.launcher = &launcher;
    if (setup == "lower")
        installDriver(f, QStringLiteral("tavla.exe"));
    else if (setup == "driver")
        installDriver(f, QStringLiteral("TAVLA.EXE"));
    else if (setup == "directory")
        f.po.makeDirectory(QStringLiteral("TAVLA.EXE"));
    else if (setup == "noexec")
        installDriver(f, QStringLiteral("TAVLA.EXE"), false);
    else if (setup == "dangling")
        QVERIFY(QFile::link(f.po.hostPath(QStringLiteral("GONE.EXE")), f.po.hostPath(QStringLiteral("TAVLA.EXE"))));
    else if (setup == "outside")
        QVERIFY(QFile::link(QStringLiteral(PARCELO_BULLETIN_BOARD_DRIVER), f.po.hostPath(QStringLiteral("TAVLA.EXE"))));
    else if (setup == "garbage") {
        f.po.writeFile(QStringLiteral("TAVLA.EXE"), "\x01\x02 no program");
        // The execute bit is set on purpose, so that the start fails on the contents and not, as
        // in "noexec", on the permission.
        QVERIFY(QFile::setPermissions(f.po.hostPath(QStringLiteral("TAVLA.EXE")),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    MailBox &mb = f.open();
    mb.showNormal();

    f.po.dialogs().expectMessage(box);
    mb.ViewBB->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    const auto shown = f.po.dialogs().shown().at(0);
    QCOMPARE(shown.title, kProgramTitle);
    // These rows cannot name the system's text in advance, so it is enough that something follows
    // the prefix.
    if (box == QStringLiteral("Error in ViewBB: "))
        QVERIFY2(shown.text.size() > box.size(), "the system's text is missing");
    QCOMPARE(launcher.starts, starts);
    QVERIFY(!minimized(mb));
    // A program started by mistake would write its record with a delay; without this pause the
    // next check could pass too early.
    QTest::qWait(200);
    QVERIFY(!f.po.exists(QStringLiteral("TAVLA.RUN")));
}

void TestLaunchers::helpViewer_data()
{
    QTest::addColumn<QString>("where"); // "post office" or "search path"
    QTest::addColumn<QString>("viewerName");
    QTest::newRow("in the post office, other case") << "post office"
                                                    << "winhelp";
    QTest::newRow("on the search path") << "search path"
                                        << "winhelp.exe";
}

// With both a viewer and a help file found, help is handed to the viewer and no window of the
// program's own is made. Each row installs the viewer under a different name, so both names have
// to be tried.
void TestLaunchers::helpViewer()
{
    QFETCH(QString, where);
    QFETCH(QString, viewerName);
    MailBoxFixture f;
    platform::RecordingLauncher launcher;
    launcher.installed = {{viewerName, QStringLiteral("/opt/viewer/") + viewerName}};
    QString helpFile = QStringLiteral("/usr/share/help/quoran_f.hlp");
    if (where == "post office") {
        f.po.writeFile(QStringLiteral("QUORAN_F.HLP"), "help");
        helpFile = f.po.hostPath(QStringLiteral("QUORAN_F.HLP"));
    }
    // Filled in both rows, so the first row also shows that the post office's own help file, found
    // despite its upper-case name, goes before the one on the search path.
    launcher.searchPathFiles = {{QStringLiteral("quoran_f.hlp"), QStringLiteral("/usr/share/help/quoran_f.hlp")}};
    f.s().sys.launcher = &launcher;
    MailBox &mb = f.open();

    mb.HelpIndex->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(launcher.starts.size(), 1);
    QCOMPARE(launcher.starts.at(0).program, QStringLiteral("/opt/viewer/") + viewerName);
    QCOMPARE(launcher.starts.at(0).arguments, QStringList{helpFile});
    QCOMPARE(launcher.starts.at(0).workingDirectory, f.po.root());
    QVERIFY(!helpWindow(mb));
}

void TestLaunchers::programHelp_data()
{
    QTest::addColumn<bool>("helpFile");
    QTest::addColumn<bool>("viewer");
    QTest::addColumn<bool>("withLauncher");
    QTest::newRow("neither") << false << false << true;
    QTest::newRow("help file, no viewer") << true << false << true;
    QTest::newRow("viewer, no help file") << false << true << true;
    QTest::newRow("no launcher") << true << true << false;
}

// If the help file, the viewer or the launcher is missing, the program shows its built-in help
// window instead, without a box and without trying to start anything.
void TestLaunchers::programHelp()
{
    QFETCH(bool, helpFile);
    QFETCH(bool, viewer);
    QFETCH(bool, withLauncher);
    MailBoxFixture f;
    platform::RecordingLauncher launcher;
    if (viewer)
        launcher.installed = {{QStringLiteral("winhelp"), QStringLiteral("/usr/bin/winhelp")}};
    if (helpFile)
        f.po.writeFile(QStringLiteral("quoran_f.hlp"), "help");
    if (withLauncher)
        f.s().sys.launcher = &launcher;
    MailBox &mb = f.open();

    mb.HelpIndex->trigger();
    mb.HelpIndex->trigger(); // the same window again, not a second one
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(launcher.starts.isEmpty());
    QCOMPARE(mb.findChildren<HelpWindow *>().size(), 1);
    HelpWindow *help = helpWindow(mb);
    QVERIFY(help->isVisible());
    const QString text = help->HelpText->toPlainText();
    // The topics are plain UTF-8 strings because QVERIFY2 takes its message as const char *; a
    // missing topic is then named in the test's output.
    for (const char *topic : {"Lesen", "Schreiben", "Antworten", "Verteilerlisten", "Angehängte Dateien", "Optionen"})
        QVERIFY2(text.contains(QString::fromUtf8(topic)), topic);
    // The key goes to the text widget and not to the window, since that is where the focus is when
    // somebody reads.
    QTest::keyClick(help->HelpText, Qt::Key_Escape);
    QVERIFY(!help->isVisible());
}

// A viewer that is found but fails to start ends in an error box; the built-in window stands in
// for a missing viewer, not for a failing one. The failed attempt is still in the launcher's
// record.
void TestLaunchers::helpViewerFails()
{
    MailBoxFixture f;
    platform::RecordingLauncher launcher;
    launcher.installed = {{QStringLiteral("winhelp"), QStringLiteral("/usr/bin/winhelp")}};
    launcher.failNext = SystemError::fromErrno(EACCES);
    f.po.writeFile(QStringLiteral("quoran_f.hlp"), "help");
    f.s().sys.launcher = &launcher;
    MailBox &mb = f.open();

    f.po.dialogs().expectMessage(QStringLiteral("Error in HelpIndex: ") + SystemError::fromErrno(EACCES).text());
    mb.HelpIndex->trigger();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(launcher.starts.size(), 1);
    QVERIFY(!helpWindow(mb));
}

QTEST_MAIN(TestLaunchers)
#include "tst_launchers.moc"
