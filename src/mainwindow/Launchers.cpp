// SPDX-License-Identifier: MIT
// The about box, help and the bulletin board. The post office is untrusted:
// the bulletin-board program is only the entry that the directory listing
// returns as exactly "TAVLA.EXE", it gets one argument and no shell, and a
// file under that name that cannot be run is reported, never worked around.
#include "mainwindow/Launchers.h"

#include "dialogs/Controls.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"

#include <QFile>

#include <QKeyEvent>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <cerrno>

namespace parcelo {

using platform::ErrorKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::SystemError;

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kBulletinBoard = QStringLiteral("TAVLA.EXE");
const QString kHelpFile = QStringLiteral("quoran_f.hlp");
const QString kProgramHelp = QStringLiteral(":/help/Hilfe.html");

QString inDirectory(const QString &dir, const QString &name)
{
    return dir.endsWith(u'\\') ? dir + name : dir + u'\\' + name;
}

platform::Launcher &launcherOf(Session &s)
{
    if (!s.sys.launcher)
        throw SystemError(ErrorKind::Other, QStringLiteral("Auf diesem Rechner kann kein Programm gestartet werden."));
    return *s.sys.launcher;
}

// The help file's host path: the post office first (one listing, any letter
// case), then the search path; empty when it is nowhere.
QString findHelpFile(Session &s)
{
    const QStringList here =
        s.sys.fs.list(inDirectory(s.PostOfficeDir, kHelpFile), platform::FileSystem::EntryKind::Files);
    if (!here.isEmpty())
        return s.sys.fs.hostPath(inDirectory(s.PostOfficeDir, here.first()));
    return s.sys.launcher ? s.sys.launcher->findOnSearchPath(kHelpFile) : QString();
}

// The viewers that read Windows help files, as they are installed.
QString findHelpViewer(const platform::Launcher &launcher)
{
    for (const QString &name : {QStringLiteral("winhelp"), QStringLiteral("winhelp.exe")}) {
        const QString path = launcher.findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

} // namespace

QString ProgramVersion()
{
    return QStringLiteral("2.83");
}

QString AboutText()
{
    return QStringLiteral("Parcelo ( Deutsche Version ) Version ") + ProgramVersion() +
           QStringLiteral(", 9. January 1994") + kCrLf + kCrLf +
           QStringLiteral("Written and maintained by the Parcelo developers") +
           QStringLiteral(" (Please conduct all correspondence in English)") + kCrLf + kCrLf +
           QStringLiteral("Questions and reports: your Parcelo administrator,") + kCrLf +
           QStringLiteral("who keeps the post-office directory of your network.");
}

void HelpAbout(Session &s)
{
    s.sys.dialogs.messageBox(AboutText(), QStringLiteral("Über Parcelo"), MsgButtons::Ok, MsgIcon::None);
}

void ViewBB(Session &s, MailBox &mb)
{
    try {
        const QStringList names = s.sys.fs.list(inDirectory(s.PostOfficeDir, QStringLiteral("*.exe")));
        for (const QString &name : names) {
            if (name != kBulletinBoard)
                continue;
            // Anyone who writes the share could point a link at any program
            // of this workstation: the post office's own file or nothing.
            if (s.sys.fs.isSymbolicLink(inDirectory(s.PostOfficeDir, name)))
                throw SystemError::fromErrno(ELOOP);
            launcherOf(s).start(s.sys.fs.hostPath(inDirectory(s.PostOfficeDir, name)),
                                {QStringLiteral("KVX") + s.CurrentUserId}, s.sys.fs.hostPath(s.PostOfficeDir));
            mb.showMinimized();
            return;
        }
        s.sys.dialogs.messageBox(QStringLiteral("A copy of the Tavla Board program needs to be installed in") +
                                     QStringLiteral(" your Parcelo directory. Tavla Board can be") +
                                     QStringLiteral(" obtained from the administrator of your network.") +
                                     QStringLiteral("\r\r") +
                                     QStringLiteral("With Tavla Board the users of Parcelo post and browse "
                                                    "public messages."),
                                 kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    } catch (const SystemError &e) {
        s.sys.dialogs.messageBox(QStringLiteral("Error in ViewBB: ") + e.text(), kProgramTitle, MsgButtons::Ok,
                                 MsgIcon::None);
    }
}

void HelpIndex(Session &s, MailBox &mb)
{
    HourglassPointer hourglass(&mb);
    try {
        const QString helpFile = findHelpFile(s);
        const QString viewer = helpFile.isEmpty() || !s.sys.launcher ? QString() : findHelpViewer(*s.sys.launcher);
        if (!viewer.isEmpty()) {
            s.sys.launcher->start(viewer, {helpFile}, s.sys.fs.hostPath(s.PostOfficeDir));
            return;
        }
        hourglass.done();
        ShowProgramHelp(mb);
    } catch (const SystemError &e) {
        hourglass.done();
        s.sys.dialogs.messageBox(QStringLiteral("Error in HelpIndex: ") + e.text(), kProgramTitle, MsgButtons::Ok,
                                 MsgIcon::None);
    }
}

HelpWindow::HelpWindow(QWidget *mainWindow, const QString &html) : QWidget(mainWindow, Qt::Window)
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Hilfe zu Parcelo"));
    NameWindowForScreenReaders(this);
    HelpText = new QTextBrowser(this);
    HelpText->setObjectName(QStringLiteral("HelpText"));
    HelpText->setAccessibleName(QStringLiteral("Hilfe"));
    HelpText->setAccessibleDescription(QStringLiteral("Die Hilfe zu Parcelo; Esc schließt das Fenster"));
    HelpText->setOpenLinks(false);
    HelpText->setHtml(html);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(HelpText);
    resize(platform::twipsSize(7200, 6600));
    CenterOnScreen(this);
}

// Read with the keyboard, closed with it too: Escape, which the text passes on.
void HelpWindow::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        close();
    else
        QWidget::keyPressEvent(event);
}

HelpWindow *ShowProgramHelp(QWidget &mainWindow)
{
    auto *window = mainWindow.findChild<HelpWindow *>(QString(), Qt::FindDirectChildrenOnly);
    if (!window) {
        QFile file(kProgramHelp);
        if (!file.open(QIODevice::ReadOnly))
            throw SystemError(ErrorKind::FileNotFound, file.errorString());
        window = new HelpWindow(&mainWindow, QString::fromUtf8(file.readAll()));
    }
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace parcelo
