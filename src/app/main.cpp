// SPDX-License-Identifier: MIT
// The program's entry: wires the real outside world (drives, Qt dialogs,
// clock, environment, program launcher, printer) into one Session and runs
// start-up. PARCELO_DRIVES maps drive letters onto host directories, for
// example "F=/srv/post;H=/home/jo"; a malformed entry ends the program at
// once, with a box and a line on standard error. PARCELO_EXIT_WHEN_SHOWN=1 is
// for the start-up measurement (bench/startup_vs_bare.sh): the program ends
// at once when its main window has been shown, and does nothing else
// differently.
//
// Before any window: --help and --version print to standard output and end,
// so that neither becomes a user id; and a program that finds no display
// says so in one line and ends with status 1, instead of Qt's abort.
#include "app/ProgramWindows.h"
#include "mainwindow/Launchers.h"
#include "mainwindow/MailBox.h"
#include "platform/GuiDialogs.h"
#include "platform/GuiPrinter.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace {

// The settings in brief; the manual page says the rest.
const char kUsage[] = "Usage: parcelo [USERID [POSTOFFICE [DRIVE]]]\n"
                      "Electronic mail through a post-office directory on a shared drive.\n"
                      "\n"
                      "  USERID      the user to log in at once (else USR, else the log-in dialog)\n"
                      "  POSTOFFICE  the directory mail is read and sent in, e.g. P:\\MAIL\n"
                      "  DRIVE       the home drive, a letter (as with EMAF)\n"
                      "\n"
                      "Settings, from the environment:\n"
                      "  EMAH            the post office with its drive, e.g. P:\\ (else the start directory)\n"
                      "  EMAF=YES        EMAH's drive is the home drive\n"
                      "  EMAT=YES        look for new mail every 60 seconds instead of every 5\n"
                      "  USR             the user id when the command line gives none\n"
                      "  EMAS=YES        the user's own name stays in the address book\n"
                      "  EMAW=YES        (in capitals) the editor offers sending to the outgoing directory\n"
                      "  PARCELO_DRIVES  the drives behind DOS paths, e.g. F=/srv/post;H=/home/jo\n"
                      "  PARCELO_GATEWAY_USER  the gateway's user id: answers to its messages go out\n"
                      "\n"
                      "  -h, --help  show this text and end\n"
                      "  --version   show the version and end\n"
                      "See parcelo(1).\n";

// What Qt says while QApplication starts, held back: when the window system
// cannot be reached, Qt ends the program with qFatal ("... Reinstalling the
// application may fix this problem") after a warning or two of its platform
// plugin. Qt's own attempt is the test of whether there is a display, for
// whichever platform it picks (xcb, wayland, offscreen), so the program asks
// nothing of the display itself; it only turns that end into one line and
// status 1. On success the held messages go on to the usual handler.
struct HeldMessage
{
    QtMsgType type;
    QByteArray category, file, function;
    int line;
    QString text;
};
std::vector<HeldMessage> g_held;
QtMessageHandler g_previousHandler = nullptr;

void holdStartMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        g_held.push_back({type, context.category, context.file, context.function, context.line, text});
        return;
    }
    QString reason;
    const bool xcb = qEnvironmentVariable("QT_QPA_PLATFORM").isEmpty() ||
                     qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb"));
    if (xcb && qEnvironmentVariable("DISPLAY").isEmpty() && qEnvironmentVariable("WAYLAND_DISPLAY").isEmpty())
        reason = QStringLiteral("DISPLAY is not set");
    for (const HeldMessage &m : g_held) {
        if (reason.isEmpty() && m.category.startsWith("qt.qpa"))
            reason = m.text.simplified();
    }
    if (reason.isEmpty())
        reason = QStringLiteral("the window system could not be started");
    const QByteArray line = "parcelo: no display: " + reason.toLocal8Bit() + '\n';
    std::fflush(nullptr);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.constData(), size_t(line.size()));
    std::_Exit(1);
}

void passHeldMessagesOn()
{
    qInstallMessageHandler(g_previousHandler);
    for (const HeldMessage &m : g_held) {
        const QMessageLogContext context(m.file.isEmpty() ? nullptr : m.file.constData(), m.line,
                                         m.function.isEmpty() ? nullptr : m.function.constData(),
                                         m.category.isEmpty() ? "default" : m.category.constData());
        if (g_previousHandler)
            g_previousHandler(m.type, context, m.text);
    }
    g_held.clear();
}

// The window counts as shown at the first word of the window system about
// it: the window manager has taken it (it reports the window's state, for
// the minimized main window its being an icon) or the window is exposed.
class ExitWhenShown : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowStateChange ||
            (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())) {
            std::fflush(nullptr);
            std::_Exit(0);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(kUsage, stdout);
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("parcelo %s\n", qPrintable(parcelo::ProgramVersion()));
            return std::fflush(stdout) == 0 ? 0 : 1;
        }
    }

    g_previousHandler = qInstallMessageHandler(holdStartMessage);
    QApplication app(argc, argv);
    passHeldMessagesOn();
    const bool exitWhenShown = qEnvironmentVariable("PARCELO_EXIT_WHEN_SHOWN") == u"1";
    QApplication::setApplicationName(QStringLiteral("Parcelo"));
    QGuiApplication::setDesktopFileName(QStringLiteral(PARCELO_APP_ID));
    // The program ends when its main window closes or its exit command is
    // chosen; hidden windows such as the address book do not keep it alive.
    QApplication::setQuitOnLastWindowClosed(false);
    parcelo::platform::installGermanTranslations();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    parcelo::platform::SystemEnvironment env(args);
    parcelo::platform::GuiDialogs dialogs;
    parcelo::platform::DriveTable drives;
    try {
        drives = parcelo::platform::FileSystem::drivesFromSetting(qEnvironmentVariable("PARCELO_DRIVES"));
    } catch (const parcelo::platform::SystemError &e) {
        // Ends as a failed start-up ends: its box, and nothing else runs.
        std::fprintf(stderr, "parcelo: %s\n", e.text().toLocal8Bit().constData());
        dialogs.messageBox(parcelo::startup::StartupErrorText(e.text(), QString()), parcelo::kProgramTitle,
                           parcelo::platform::MsgButtons::Ok, parcelo::platform::MsgIcon::None);
        return 1;
    }
    parcelo::platform::FileSystem fs(std::move(drives), QDir::currentPath());
    parcelo::platform::SystemClock clock;
    parcelo::platform::ProcessLauncher launcher;

    // Without a default printer a printout becomes a PDF in the documents,
    // written through drives of its own (C: the host's root), whatever drives
    // the post office is reached by.
    parcelo::platform::FileSystem documents({{u'C', QStringLiteral("/")}}, QDir::rootPath());
    parcelo::platform::GuiPrinter printer(clock, documents,
                                          QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    parcelo::Session session(parcelo::platform::Services{fs, dialogs, clock, env, &launcher, &printer});
    parcelo::ProgramWindows windows(session);
    if (parcelo::startup::Main(session, windows) != parcelo::startup::StartupResult::MainWindowShown)
        return 0;
    ExitWhenShown exitFilter;
    if (exitWhenShown)
        windows.windows().mailBox->windowHandle()->installEventFilter(&exitFilter);
    return app.exec();
}
