// SPDX-License-Identifier: MIT
// The attachment viewer; see ViewAttachForm.h. Positions and sizes are in
// twips; the lists have no frame of their own, the window paints the frames
// around its three control groups and the lists. The two invisible labels
// Label4 and Label5 only mark the bottom edges of the two upper frames.
#include "dialogs/ViewAttachForm.h"

#include "dialogs/Controls.h"
#include "dialogs/CopyProgress.h"
#include "dialogs/FileLists.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Attachment.h"
#include "store/PostOffice.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

namespace parcelo {

using platform::ErrorKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

const QString ViewAttachForm::kAttachPattern = QStringLiteral(
    "*.a*;*.b*;*.c*;*.d*;*.e*;*.f*;*.g*;*.h*;*.i*;*.j*;*.k*;*.l*;*.m*;*.n*;*.o*;*.p*;*.q*;*.r*;*.s*;*.t*;*.u*;*.v*;"
    "*.w*;*.x*;*.z*");

namespace {

constexpr int kWidth = 5685;
constexpr int kHeight = 4710;
constexpr int kLeft = 240;

// The colour table, by the colour each column applies to.
const SchemeNumbers kWindowColours{{}, 15, 4, 2, 1};
const SchemeNumbers kListBackgrounds{{}, 15, 12, 10, 9};
const SchemeNumbers kListTexts{{}, {}, {}, {}, 15};
const SchemeNumbers kLabelTexts{{}, 0, {}, {}, 15};

// A directory and a name in it, without a doubled backslash at a root.
QString inDirectory(const QString &dir, const QString &name)
{
    return dir.endsWith(u'\\') ? dir + name : dir + u'\\' + name;
}

// A sheet with a paper clip: the files that came with the messages.
QIcon viewerIcon()
{
    return PaletteIcon([](QPainter &p) {
        p.setPen(PaletteColor(0));
        p.setBrush(PaletteColor(15));
        p.drawRect(6, 3, 20, 26);
        p.setPen(PaletteColor(1));
        for (int y = 10; y <= 24; y += 4)
            p.drawLine(9, y, 22, y);
        p.setPen(PaletteColor(8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(19, 1, 5, 12);
        p.drawRect(21, 3, 1, 8);
    });
}

ViewAttachForm *viewerOf(const Session &s)
{
    return s.windows ? s.windows->viewAttachForm : nullptr;
}

} // namespace

ViewAttachForm::ViewAttachForm(Session &s) : QWidget(nullptr, platform::windowFlags(Qt::Window, kViewerFrame)), m_s(s)
{
    SetWindowFrame(this, kViewerFrame);
    setObjectName(QStringLiteral("ViewAttachForm"));
    setWindowTitle(QStringLiteral("Dateiverbindungen"));
    NameWindowForScreenReaders(this);
    setWindowIcon(viewerIcon());
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(kWidth, kHeight));

    // Created in focus order: Command1, DeleteButton, MoveButton, AttachFile,
    // MoveDir, MoveDrive.
    Command1 = MakeButton(this, "Command1", QStringLiteral("OK"), TabStop::Yes);
    platform::placeTwips(Command1, 3840, 4080, 1572, 372);
    DeleteButton = MakeButton(this, "DeleteButton", QStringLiteral("Lösche Datei"), TabStop::Yes);
    platform::placeTwips(DeleteButton, 2040, 4080, 1572, 372);
    MoveButton = MakeButton(this, "MoveButton", QStringLiteral("Verschiebe Datei"), TabStop::Yes);
    platform::placeTwips(MoveButton, 240, 4080, 1572, 372);
    AttachFile = new FileList(this, m_s.sys.fs, "AttachFile");
    StyleField(AttachFile, "AttachFile", kCyan, kBlack);
    platform::placeTwips(AttachFile, 240, 540, 2172, 2520);
    MoveDir = new DirList(this, m_s.sys.fs, "MoveDir");
    StyleField(MoveDir, "MoveDir", kCyan, kBlack);
    platform::placeTwips(MoveDir, 2880, 960, 2532, 1968);
    MoveDrive = new DriveList(this, m_s.sys.fs, "MoveDrive");
    StyleField(MoveDrive, "MoveDrive", kCyan, kBlack);
    // A closed drop-down paints its face in the button colours.
    SetColour(MoveDrive, QPalette::Button, kCyan);
    SetColour(MoveDrive, QPalette::ButtonText, kBlack);
    platform::placeTwips(MoveDrive, 2880, 540, 2532, 288);
    setTabOrder(Command1, DeleteButton);
    setTabOrder(DeleteButton, MoveButton);
    setTabOrder(MoveButton, AttachFile);
    setTabOrder(AttachFile, MoveDir);
    setTabOrder(MoveDir, MoveDrive);
    MoveButton->setEnabled(false);
    DeleteButton->setEnabled(false);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Verbundene Dateien:"));
    platform::placeTwips(Label1, 240, 240, 2172, 252);
    NameByLabel(AttachFile, Label1);
    AttachFile->setAccessibleDescription(QStringLiteral("Die Dateien, die Ihnen gesendet wurden"));
    Label4 = MakeLabel(this, "Label4", QString());
    platform::placeTwips(Label4, 240, 3120, 2172, 132);
    Label4->hide();
    Label2 = MakeLabel(this, "Label2", QStringLiteral("Verschiebe Datei nach:"));
    platform::placeTwips(Label2, 2880, 240, 2532, 252);
    // The label stands over both target lists, next to the drive list.
    NameByLabel(MoveDrive, Label2);
    MoveDrive->setAccessibleDescription(QStringLiteral("Ziellaufwerk"));
    MoveDir->setAccessibleName(QStringLiteral("Zielverzeichnis"));
    Label5 = MakeLabel(this, "Label5", QString());
    platform::placeTwips(Label5, 2880, 3120, 2532, 132);
    Label5->hide();
    Label3 = MakeLabel(this, "Label3", QString());
    platform::placeTwips(Label3, 240, 3540, 5172, 252);

    AttachFile->setPattern(kAttachPattern);

    connect(AttachFile, &FileList::fileClicked, this, &ViewAttachForm::AttachFileClick);
    connect(DeleteButton, &QPushButton::clicked, this, &ViewAttachForm::DeleteButtonClick);
    connect(MoveButton, &QPushButton::clicked, this, &ViewAttachForm::MoveButtonClick);
    connect(Command1, &QPushButton::clicked, this, &ViewAttachForm::Command1Click);
    connect(MoveDrive, &DriveList::driveChanged, this, &ViewAttachForm::MoveDriveChange);
    connect(MoveDrive, &DriveList::keyPressed, this, &ViewAttachForm::MoveDriveKey);
    connect(MoveDir, &DirList::pathChanged, this, &ViewAttachForm::MoveDirChange);
    // A directory chosen in the list that cannot be read: the list stays
    // where it was, and the user learns why.
    connect(MoveDir, &DirList::readFailed, this, [this](const QString &text) { showError(text); });

    // 1.1: the colours of the scheme.
    applyColorScheme();
    // 1.2: an error of the load is passed over, and so is each below. Only
    // the home drive is made current: the target's drive list starts from
    // each drive's own current directory, which the load leaves alone, and
    // the user's directory is shown by its full path (OpenViewAttachForUser).
    try {
        store::MakeHomeDriveCurrent(m_s);
    } catch (const SystemError &) {
    }
    // 1.3: at the left edge of the screen, centred from top to bottom with
    // its frame.
    CenterOnScreenVertically(this, kLeft);
    // 1.4: the target C:\, the root of that drive whichever drive is current.
    // The drive rule is not run here: a drive C: that cannot be read gets no
    // box while the window is built, only an empty target.
    {
        const QSignalBlocker quiet(MoveDrive);
        MoveDrive->setDrive(QStringLiteral("c:"));
    }
    try {
        MoveDir->setPath(QString(MoveDrive->drive()) + QStringLiteral(":\\"));
    } catch (const SystemError &) {
    }
    MoveDirChange();
}

ViewAttachForm::~ViewAttachForm()
{
    if (m_s.windows && m_s.windows->viewAttachForm == this)
        m_s.windows->viewAttachForm = nullptr;
}

void ViewAttachForm::applyColorScheme()
{
    const QList<QWidget *> lists{AttachFile, MoveDir, MoveDrive};
    ApplyColourTable(m_s.ColorScheme, {
                                          {{this}, QPalette::Window, kWindowColours},
                                          {lists, QPalette::Base, kListBackgrounds},
                                          {{MoveDrive}, QPalette::Button, kListBackgrounds},
                                          {lists, QPalette::Text, kListTexts},
                                          {{MoveDrive}, QPalette::ButtonText, kListTexts},
                                          {{Label1, Label2, Label3}, QPalette::WindowText, kLabelTexts},
                                      });
}

void ViewAttachForm::setCommandsEnabled(bool enabled)
{
    MoveButton->setEnabled(enabled);
    DeleteButton->setEnabled(enabled);
}

void ViewAttachForm::showError(const QString &text)
{
    m_s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
}

void ViewAttachForm::ShowDirectory(const QString &dosPath)
{
    m_userDir = m_s.sys.fs.absolute(dosPath);
    setCommandsEnabled(false);
    AttachFile->setPath(m_userDir);
}

void ViewAttachForm::AttachFileClick()
{
    setCommandsEnabled(AttachFile->count() > 0);
}

void ViewAttachForm::DeleteButtonClick()
{
    const QString name = AttachFile->fileName();
    if (m_busy || name.isEmpty())
        return;
    m_busy = true;
    const int p = AttachFile->selectedIndex();
    const QString source = inDirectory(AttachFile->path(), name);
    const QString errorPrefix = QStringLiteral("Error in ViewAttach Delete: ");
    try {
        if (!m_s.NoConfirmOption &&
            m_s.sys.dialogs.messageBox(QStringLiteral("Lösche ") + name + u'?', QStringLiteral("Lösche Datei"),
                                       MsgButtons::YesNo, MsgIcon::Question) != MsgResult::Yes) {
            commandDone();
            return;
        }
        m_s.sys.fs.remove(source);
    } catch (const SystemError &e) {
        showError(errorPrefix + e.text());
    }
    refresh(p, errorPrefix);
    commandDone();
}

void ViewAttachForm::MoveButtonClick()
{
    const QString name = AttachFile->fileName();
    if (m_busy || name.isEmpty())
        return;
    m_busy = true;
    HourglassPointer hourglass(this);
    const int p = AttachFile->selectedIndex();
    const QString source = inDirectory(AttachFile->path(), name);
    const QString targetDir = MoveDir->path();
    const QString target = inDirectory(targetDir, name);
    if (!m_s.NoConfirmOption &&
        m_s.sys.dialogs.messageBox(QStringLiteral("Move ") + name + QStringLiteral(" to ") + targetDir + u'?',
                                   QStringLiteral("Move File"), MsgButtons::YesNo,
                                   MsgIcon::Question) != MsgResult::Yes) {
        commandDone();
        return;
    }
    // CopyFile refuses a copy onto the source itself (a move into the
    // directory the file is in): the source is removed only once the whole
    // copy is in place elsewhere. Its progress display closes before a
    // failure's box.
    CopyProgressDialog progress(this, QStringLiteral("Verschiebe ") + name);
    const store::Outcome copied = store::CopyFile(m_s, source, target, progress.callback());
    if (!copied.isDone())
        m_s.sys.dialogs.messageBox(QStringLiteral("Error in CopyFile: ") + copied.text(), kProgramTitle, MsgButtons::Ok,
                                   MsgIcon::None);
    // A source that cannot be removed leaves the file in both places: that
    // is no move, and the report would say it was.
    if (copied.isDone()) {
        try {
            m_s.sys.fs.remove(source);
            m_s.sys.dialogs.messageBox(source + QStringLiteral(" wurde verschoben nach ") + target, kProgramTitle,
                                       MsgButtons::Ok, MsgIcon::None);
        } catch (const SystemError &e) {
            showError(QStringLiteral("ErrorIn ViewAttachForm ") + e.text());
        }
    }
    refresh(p, QStringLiteral("ErrorIn ViewAttachForm "));
    commandDone();
}

void ViewAttachForm::commandDone()
{
    m_busy = false;
    if (m_unloadWhenDone)
        deleteLater();
}

void ViewAttachForm::refresh(int p, const QString &errorPrefix)
{
    // The list reads its directory anew at every setting of its path.
    try {
        AttachFile->setPath(m_userDir);
    } catch (const SystemError &e) {
        showError(errorPrefix + e.text());
    }
    const int n = AttachFile->count();
    if (n == 0) {
        setCommandsEnabled(false);
        return;
    }
    AttachFile->selectFile(p <= 0 ? 0 : std::min(p, n - 1));
    AttachFile->setFocus();
}

void ViewAttachForm::Command1Click()
{
    setCommandsEnabled(false);
    CloseViewAttach(m_s);
}

void ViewAttachForm::MoveDriveChange()
{
    try {
        MoveDir->setPath(m_s.sys.fs.currentDirectory(MoveDrive->drive()));
    } catch (const SystemError &e) {
        m_s.sys.dialogs.beep();
        m_s.sys.dialogs.messageBox(e.text(), kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        // Back to the drive the target directory is on, which stays shown.
        const QSignalBlocker quiet(MoveDrive);
        MoveDrive->setDrive(MoveDir->path());
    }
}

void ViewAttachForm::MoveDirChange()
{
    Label3->setText(QStringLiteral("Zielpfad: = ") + MoveDir->path());
}

void ViewAttachForm::MoveDriveKey(int key)
{
    // The drive list selects the highlighted drive on Enter itself (and one
    // by its letter); every key then hands the focus on to the directories.
    Q_UNUSED(key);
    MoveDir->setFocus();
}

void ViewAttachForm::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    DrawRaisedGroupFrame(m_s, Label1, Label4, painter);
    DrawRaisedGroupFrame(m_s, Label2, Label5, painter);
    DrawRaisedGroupFrame(m_s, MoveButton, Command1, painter);
    DrawSunkenBorder(m_s, AttachFile, painter);
    DrawSunkenBorder(m_s, MoveDrive, painter);
    DrawSunkenBorder(m_s, MoveDir, painter);
}

void ViewAttachForm::closeEvent(QCloseEvent *event)
{
    // The window has no close box; a window manager's close is the OK.
    event->ignore();
    Command1Click();
}

// --- life cycle and what the main window asks of the viewer (WindowSet.h) ---------

ViewAttachForm &LoadViewAttach(Session &s)
{
    Q_ASSERT(s.windows);
    if (!s.windows->viewAttachForm)
        s.windows->viewAttachForm = new ViewAttachForm(s);
    return *s.windows->viewAttachForm;
}

void UnloadViewAttach(Session &s)
{
    ViewAttachForm *window = viewerOf(s);
    if (!window)
        return;
    window->hide();
    s.windows->viewAttachForm = nullptr;
    // Not under a command that runs (in one of its boxes): it ends first.
    if (window->Busy())
        window->UnloadWhenDone();
    else
        window->deleteLater();
}

void CloseViewAttach(Session &s)
{
    ViewAttachForm *window = viewerOf(s);
    if (!window)
        return;
    window->hide();
    if (!s.FastMode)
        UnloadViewAttach(s);
}

void OpenViewAttachForUser(Session &s)
{
    HourglassPointer hourglass(MainWindowOf(s));
    // The user's directory below the post office, and which way the path was
    // put together, for the error box.
    QString path;
    int route = 0;
    if (s.PostOfficeDir == u"\\") {
        path = s.PostOfficeDir + s.CurrentUserId;
        route = 1;
    } else {
        path = s.PostOfficeDir + u'\\' + s.CurrentUserId;
        route = 2;
    }
    if (path.contains(QLatin1String("\\\\"))) {
        path = s.PostOfficeDir + s.CurrentUserId;
        route += 2;
    }
    try {
        ViewAttachForm &viewer = LoadViewAttach(s);
        viewer.setWindowState(viewer.windowState() & ~Qt::WindowMinimized);
        viewer.show();
        viewer.raise();
        viewer.activateWindow();
        viewer.ShowDirectory(path);
    } catch (const SystemError &e) {
        QString text = QStringLiteral("Error in FileAttached: ") + e.text();
        if (e.kind() == ErrorKind::PathNotFound || e.kind() == ErrorKind::FileNotFound)
            text += QStringLiteral("\r\rCan't find path: ") + path;
        text += QStringLiteral("\r\rThe route through algorithm was: ") + QString::number(route);
        s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    }
}

bool ViewAttachVisible(const Session &s)
{
    const ViewAttachForm *window = viewerOf(s);
    return window && window->isVisible();
}

void HideViewAttach(Session &s)
{
    if (ViewAttachForm *window = viewerOf(s))
        window->hide();
}

void ShowViewAttach(Session &s)
{
    if (ViewAttachForm *window = viewerOf(s)) {
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
        window->show();
    }
}

} // namespace parcelo
