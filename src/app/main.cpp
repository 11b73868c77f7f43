// The program's entry: wires the real outside world (drives, Qt dialogs,
// clock, environment, program launcher, printer) into one Session and runs
// start-up. PARCELO_DRIVES maps drive letters onto host directories, for
// example "F=/srv/post;H=/home/jo". PARCELO_EXIT_WHEN_SHOWN=1 is for the
// start-up measurement (bench/startup_vs_bare.sh): the program ends at once
// when its main window has been shown, and does nothing else differently.
#include "app/ProgramWindows.h"
#include "mainwindow/MailBox.h"
#include "platform/GuiDialogs.h"
#include "platform/GuiPrinter.h"
#include "session/Session.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QWindow>

#include <cstdio>
#include <cstdlib>

namespace {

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
    QApplication app(argc, argv);
    const bool exitWhenShown = qEnvironmentVariable("PARCELO_EXIT_WHEN_SHOWN") == u"1";
    QApplication::setApplicationName(QStringLiteral("Parcelo"));
    // The program ends when its main window closes or its exit command is
    // chosen; hidden windows such as the address book do not keep it alive.
    QApplication::setQuitOnLastWindowClosed(false);
    parcelo::platform::installGermanTranslations();

    QStringList args = QApplication::arguments();
    args.removeFirst();
    parcelo::platform::SystemEnvironment env(args);
    parcelo::platform::FileSystem fs(
        parcelo::platform::FileSystem::drivesFromSetting(qEnvironmentVariable("PARCELO_DRIVES")), QDir::currentPath());
    parcelo::platform::GuiDialogs dialogs;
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
