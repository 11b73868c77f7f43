// The program's entry: wires the real outside world (drives, Qt dialogs,
// clock, environment, program launcher, printer) into one Session and runs
// start-up. PARCELO_DRIVES maps drive letters onto host directories, for
// example "F=/srv/post;H=/home/jo".
#include "app/ProgramWindows.h"
#include "platform/GuiDialogs.h"
#include "platform/GuiPrinter.h"
#include "session/Session.h"
#include "startup/Startup.h"

#include <QApplication>
#include <QDir>
#include <QStandardPaths>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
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

    // Without a default printer a printout becomes a PDF in the documents.
    parcelo::platform::GuiPrinter printer(clock, QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));

    parcelo::Session session(parcelo::platform::Services{fs, dialogs, clock, env, &launcher, &printer});
    parcelo::ProgramWindows windows(session);
    if (parcelo::startup::Main(session, windows) != parcelo::startup::StartupResult::MainWindowShown)
        return 0;
    return app.exec();
}
