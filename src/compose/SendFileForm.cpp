// SPDX-License-Identifier: MIT
// The attach-file dialog; see SendFileForm.h. Positions and sizes are in
// twips; the lists and the pattern field have no frame of their own, the
// dialog paints the frames around its two control groups and around each of
// them. The rules are numbered as the dialog runs them.
#include "compose/SendFileForm.h"

#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "dialogs/Controls.h"
#include "dialogs/CopyProgress.h"
#include "dialogs/FileLists.h"
#include "dialogs/Modal.h"
#include "dialogs/WindowHelpers.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Attachment.h"
#include "store/PostOffice.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <exception>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::SystemError;

namespace {

const WindowsFont kPatternFont{QStringLiteral("Courier"), 12, true};

// The dialog's icon: a sheet of paper held by a paper clip, in the 16
// palette colours, without antialiasing.
QIcon sendFileIcon()
{
    return PaletteIcon([](QPainter &p) {
        p.setPen(PaletteColor(0));
        p.setBrush(PaletteColor(15));
        p.drawRect(6, 4, 20, 26);
        p.setPen(PaletteColor(1));
        for (int y = 12; y < 28; y += 4)
            p.drawLine(9, y, 23, y);
        p.setPen(PaletteColor(8));
        p.setBrush(Qt::NoBrush);
        p.drawRect(18, 1, 5, 12);
        p.drawRect(20, 3, 1, 7);
    });
}

QString withoutTrailingBlanks(QString text)
{
    while (text.endsWith(u' '))
        text.chop(1);
    return text;
}

void showBox(Session &s, const QString &text, const QString &title, MsgIcon icon = MsgIcon::None)
{
    s.sys.dialogs.messageBox(text, title, MsgButtons::Ok, icon);
}

const QString kAttachmentTitle = QStringLiteral("Verbundene Datei");

// One copy of the file to one recipient: the one `recipientId` or `recipient`
// names, else the entry picked in the address book (a cancel sends nothing),
// whose name goes into the editor's MsgTo unless the reply window sends.
// Then into the post office, SendAttachment, and the box of its outcome; the
// confirmation is left out in DistributionMode, except from the reply
// window, whose file goes to one person whatever the editor is doing.
// Returns whether the file was delivered.
bool sendAttachment(Session &s, const QString &fullPath, const QString &recipient, const QString &recipientId,
                    const store::CopyProgress &progress, AttachCaller caller)
{
    // A name the transfer refuses is refused before anyone is asked.
    const QString fileName = store::AttachmentFileName(fullPath);
    if (!store::IsSendableFileName(fileName)) {
        showBox(s, store::NotSendableFileText(fileName), kAttachmentTitle, MsgIcon::Exclamation);
        return false;
    }
    bool picked = false;
    const std::optional<store::RegisteredUser> to = ChooseRecipient(s, recipientId, recipient, &picked);
    if (!to)
        return false;
    if (picked && caller == AttachCaller::Editor && s.windows && s.windows->editor)
        s.windows->editor->SetPickedRecipient(to->name, to->id);

    QString source;
    std::optional<store::PostOffice> po;
    try {
        // The path is taken where the caller meant it, before the post
        // office is entered.
        source = s.sys.fs.absolute(fullPath);
        po.emplace(store::EnterPostOffice(s));
    } catch (const SystemError &e) {
        showBox(s, QStringLiteral("Error in SendAttachment: ") + e.text(), kProgramTitle);
        return false;
    }
    const store::Outcome outcome = store::SendAttachment(s, *po, source, *to, progress);
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        if (!s.DistributionMode || caller == AttachCaller::Reply)
            showBox(s, QStringLiteral("Diese Datei wurde gesendet an ") + to->name + u'.', kAttachmentTitle);
        return true;
    case store::Outcome::Kind::Refused:
        showBox(s, outcome.text(), kAttachmentTitle, MsgIcon::Exclamation);
        return false;
    case store::Outcome::Kind::Failed:
        showBox(s, QStringLiteral("Error in CopyFile: ") + outcome.text(), kProgramTitle);
        return false;
    }
    return false;
}

} // namespace

// --- load -------------------------------------------------------------------------------

SendFileForm::SendFileForm(Session &s) : QDialog(nullptr, platform::windowFlags(Qt::Dialog, kFixedDialogFrame)), m_s(s)
{
    SetWindowFrame(this, kFixedDialogFrame);
    setObjectName(QStringLiteral("SendFileForm"));
    setWindowTitle(QStringLiteral("Datei verbinden"));
    setWindowIcon(sendFileIcon());
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(5280, 3960));

    // Created in focus order: AttachFile, AttachDir, AttachDrive,
    // AttachFileBox, CancelButton, AttachFileButton.
    AttachFile = new FileList(this, m_s.sys.fs, "AttachFile");
    platform::placeTwips(AttachFile, 240, 240, 2172, 2520);
    AttachDir = new DirList(this, m_s.sys.fs, "AttachDir");
    platform::placeTwips(AttachDir, 2520, 660, 2532, 2184);
    AttachDrive = new DriveList(this, m_s.sys.fs, "AttachDrive");
    platform::placeTwips(AttachDrive, 2520, 240, 2532, 288);
    AttachFileBox = new QLineEdit(this);
    StyleField(AttachFileBox, "AttachFileBox", kCyan, kBlack, kPatternFont);
    AttachFileBox->setFrame(false);
    AttachFileBox->setAccessibleName(QStringLiteral("Dateimuster")); // no label stands beside it
    platform::placeTwips(AttachFileBox, 2160, 3420, 972, 252);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Abbrechen"), TabStop::Yes);
    platform::placeTwips(CancelButton, 3360, 3360, 1692, 372);
    AttachFileButton = MakeButton(this, "AttachFileButton", QStringLiteral("Verbinde Datei"), TabStop::Yes);
    platform::placeTwips(AttachFileButton, 240, 3360, 1692, 372);
    AttachFileButton->setEnabled(false);
    setTabOrder(AttachFile, AttachDir);
    setTabOrder(AttachDir, AttachDrive);
    setTabOrder(AttachDrive, AttachFileBox);
    setTabOrder(AttachFileBox, CancelButton);
    setTabOrder(CancelButton, AttachFileButton);
    for (QWidget *w : std::initializer_list<QWidget *>{AttachFile, AttachDir, AttachDrive}) {
        SetColour(w, QPalette::Base, kCyan);
        SetColour(w, QPalette::Button, kCyan);
        SetColour(w, QPalette::Text, kBlack);
        SetColour(w, QPalette::ButtonText, kBlack);
    }

    // 1.1-1.3. The pattern is set before the lists are wired, so that the
    // first listing already knows it.
    applyColorScheme();
    AttachFileBox->setText(QStringLiteral(" *.*"));
    AttachFile->setPattern(AttachFileBox->text());
    // The lists show the workstation's drives, not the post office, which
    // the load does not enter: only the home drive is made current, and each
    // drive keeps the current directory its list starts from.
    try {
        store::MakeHomeDriveCurrent(m_s);
    } catch (const SystemError &) {
    }
    CenterOnScreen(this);

    // 1.4: drive C: and its root. Nothing is selected yet, so the attach
    // button stays off until the user picks a file. A load error is passed
    // over: the lists then show what they could.
    try {
        const QSignalBlocker quiet(AttachDrive);
        AttachDrive->setDrive(QStringLiteral("c:\\"));
        AttachDir->setPath(QString(AttachDrive->drive()) + QStringLiteral(":\\"));
        AttachFile->setPath(AttachDir->path());
    } catch (const SystemError &) {
    } catch (const std::exception &) {
    }

    // 3, 4: the drive list; any key there hands the focus on.
    connect(AttachDrive, &DriveList::driveChanged, this, [this] { AttachDriveChange(); });
    connect(AttachDrive, &DriveList::keyPressed, this, [this] { AttachDir->setFocus(); });
    // 5-7: the directory list.
    connect(AttachDir, &DirList::entryHighlighted, this, [this] { AttachDirClick(); });
    connect(AttachDir, &DirList::pathChanged, this, [this] { AttachDirChange(); });
    connect(AttachDir, &DirList::readFailed, this, [this](const QString &text) {
        m_s.sys.dialogs.beep();
        showBox(m_s, text, kProgramTitle);
    });
    // 8, 9: the file list.
    connect(AttachFile, &FileList::fileClicked, this, [this] { AttachFileClick(); });
    connect(AttachFile, &FileList::fileActivated, this, [this] { AttachFileButtonClick(); });
    // The pattern field, the attach button and the cancel button.
    connect(AttachFileBox, &QLineEdit::textChanged, this, [this] { AttachFileBoxChange(); });
    connect(AttachFileButton, &QPushButton::clicked, this, [this] { AttachFileButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

SendFileForm::~SendFileForm()
{
    if (m_s.windows && m_s.windows->sendFileForm == this)
        m_s.windows->sendFileForm = nullptr;
}

void SendFileForm::applyColorScheme()
{
    const QList<QWidget *> fields{AttachFile, AttachDir, AttachDrive, AttachFileBox};
    ApplyColourTable(m_s.ColorScheme, {
                                          // scheme: 0   1   2  3  4
                                          {{this}, QPalette::Window, {{}, 15, 4, 2, 1}},
                                          {fields, QPalette::Base, {{}, 15, 12, 10, 9}},
                                          {fields, QPalette::Button, {{}, 15, 12, 10, 9}},
                                          {fields, QPalette::Text, {{}, {}, {}, {}, 15}},
                                          {fields, QPalette::ButtonText, {{}, {}, {}, {}, 15}},
                                      });
}

// --- the lists ---------------------------------------------------------------------------

void SendFileForm::AttachDriveChange()
{
    // 3: the drive's current directory; a drive that cannot be read goes back
    // to the drive of the directory shown.
    const QChar letter = AttachDrive->drive();
    try {
        AttachDir->setPath(m_s.sys.fs.currentDirectory(letter));
    } catch (const SystemError &e) {
        m_s.sys.dialogs.beep();
        showBox(m_s, e.text(), kProgramTitle);
        const QSignalBlocker quiet(AttachDrive);
        AttachDrive->setDrive(AttachDir->path().left(1));
    }
    AttachDirClick();
}

void SendFileForm::AttachDirClick()
{
    // 5: the files of the highlighted directory (read already when it is the
    // one the path change just showed), the first one selected.
    // Read anew also when it is the directory shown: a file saved there
    // while the dialog is open (or since a hidden dialog was last shown)
    // appears.
    showFilesOf(AttachDir->highlightedPath());
    if (AttachFile->count() > 0) {
        AttachFile->selectFile(0);
        AttachFileClick();
    }
}

void SendFileForm::AttachDirChange()
{
    // 7: the file list follows the directory list.
    showFilesOf(AttachDir->path());
}

void SendFileForm::showFilesOf(const QString &dosPath)
{
    try {
        AttachFile->setPath(dosPath);
    } catch (const SystemError &e) {
        m_s.sys.dialogs.beep();
        showBox(m_s, e.text(), kProgramTitle);
    }
    buttonFollowsSelection();
}

void SendFileForm::buttonFollowsSelection()
{
    if (AttachFile->selectedIndex() < 0)
        AttachFileButton->setEnabled(false);
}

void SendFileForm::AttachFileClick()
{
    // 8: a file picked in the list enables "Verbinde Datei".
    if (AttachFile->count() > 0 && AttachFile->selectedIndex() >= 0)
        AttachFileButton->setEnabled(true);
}

void SendFileForm::AttachFileBoxChange()
{
    // 10: a pattern with a character no name may hold matches nothing.
    try {
        AttachFile->setPattern(AttachFileBox->text());
    } catch (const SystemError &e) {
        m_s.sys.dialogs.beep();
        showBox(m_s, e.text(), kProgramTitle);
    }
    buttonFollowsSelection();
}

// --- attach and cancel ---------------------------------------------------------------------

bool SendFileForm::sendToRecipients(const QString &fullPath)
{
    // A long copy shows its progress; the dialog serves every copy of this
    // attach in turn.
    CopyProgressDialog watcher(this, QStringLiteral("Die Datei wird gesendet: ") + AttachFile->fileName());
    const store::CopyProgress progress = watcher.callback();
    WindowSet *w = m_s.windows;

    // From the reply window the file goes to the answered message's sender,
    // whatever a loaded editor holds.
    if (m_caller == AttachCaller::Reply) {
        const Reply *reply = w ? w->reply : nullptr;
        if (!reply)
            return false;
        return sendAttachment(m_s, fullPath, withoutTrailingBlanks(reply->MsgFrom->text()), reply->AnsweredSenderId(),
                              progress, AttachCaller::Reply);
    }

    const Editor *editor = w ? w->editor : nullptr;
    if (!editor)
        return false;
    // 11.4: the editor's recipient, by the entry picked for that name.
    if (!m_s.DistributionMode)
        return sendAttachment(m_s, fullPath, withoutTrailingBlanks(editor->MsgTo->text()), editor->PickedRecipientId(),
                              progress, AttachCaller::Editor);

    // 11.5: every entry of the list, first to last, each by the user chosen
    // for it. The closing box claims only what is true: each copy failed is
    // shown in its own box. The send command notes the file only
    // in the messages of those it reached.
    const Distribution *list = w->distribution;
    const QStringList entries = list ? list->Entries() : QStringList();
    const QStringList ids = list ? list->EntryIds() : QStringList();
    qsizetype delivered = 0;
    m_s.AttachedFileReceivers.clear();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (sendAttachment(m_s, fullPath, withoutTrailingBlanks(entries.at(i)), ids.value(i), progress,
                           AttachCaller::Editor)) {
            ++delivered;
            m_s.AttachedFileReceivers.append(ids.value(i));
        }
    }
    if (delivered > 0 && delivered == entries.size())
        showBox(m_s, QStringLiteral("Die verbundene Datei wurde zu jedem Empfänger gesendet."),
                QStringLiteral("Attached File"));
    return delivered > 0;
}

void SendFileForm::AttachFileButtonClick()
{
    // The boxes of a copy run nested event loops: a second attach (or a
    // cancel) must not start inside the first.
    if (m_attaching)
        return;
    const QString name = AttachFile->fileName();
    if (name.isEmpty())
        return;
    // A name the transfer would refuse is refused here, once for every
    // recipient, and the dialog stays open for another choice.
    if (!store::IsSendableFileName(name)) {
        showBox(m_s, store::NotSendableFileText(name), QStringLiteral("Verbundene Datei"), MsgIcon::Exclamation);
        return;
    }
    m_attaching = true;
    const auto done = qScopeGuard([this] { m_attaching = false; });

    // 11.1: the hourglass while the file is sent.
    HourglassPointer hourglass(this);
    bool sent = false;
    try {
        // 11.3: a root ("C:\") already ends with its backslash.
        const QString directory = AttachFile->path();
        const QString fullPath = directory + (directory.endsWith(u'\\') ? QString() : QStringLiteral("\\")) + name;
        sent = sendToRecipients(fullPath);
        // 11.2: the file's name once it has gone, for the message's note.
        if (sent)
            m_s.AttachedFile = name;
    } catch (const SystemError &e) {
        showBox(m_s, QStringLiteral("Error in AttachFileButton: ") + e.text(), kProgramTitle);
        sent = true;
    } catch (const std::exception &e) {
        showBox(m_s, QStringLiteral("Error in AttachFileButton: ") + QString::fromLocal8Bit(e.what()), kProgramTitle);
        sent = true;
    }

    // 11.6. A choice that reached nobody leaves the dialog open: the message
    // must not go out with a note on a file that did not arrive.
    hourglass.done();
    if (sent)
        CloseSendFileForm(m_s);
}

void SendFileForm::CancelButtonClick()
{
    if (m_attaching)
        return;
    // 12. From the reply window only the file is given up: the editor's
    // recipient and list belong to another message.
    if (m_caller == AttachCaller::Editor) {
        if (Editor *editor = m_s.windows ? m_s.windows->editor : nullptr) {
            editor->AttachCheck->setChecked(false);
            editor->DistribCheck->setChecked(false);
            editor->MsgTo->clear();
        }
        m_s.DistributionMode = false;
    }
    m_s.AttachMode = false;
    CloseSendFileForm(m_s);
}

void SendFileForm::reject()
{
    // Esc is the cancel: the send command must see AttachMode false.
    CancelButtonClick();
}

void SendFileForm::paintEvent(QPaintEvent *event)
{
    // 2: the frames, in their order.
    QDialog::paintEvent(event);
    QPainter painter(this);
    DrawRaisedGroupFrame(m_s, AttachFile, AttachDir, painter);
    DrawRaisedGroupFrame(m_s, AttachFileButton, CancelButton, painter);
    DrawSunkenBorder(m_s, AttachFileBox, painter);
    DrawSunkenBorder(m_s, AttachFile, painter);
    DrawSunkenBorder(m_s, AttachDir, painter);
    DrawSunkenBorder(m_s, AttachDrive, painter);
}

// --- life cycle ---------------------------------------------------------------------

SendFileForm &LoadSendFileForm(Session &s)
{
    Q_ASSERT(s.windows);
    if (!s.windows->sendFileForm)
        s.windows->sendFileForm = new SendFileForm(s);
    return *s.windows->sendFileForm;
}

void UnloadSendFileForm(Session &s)
{
    SendFileForm *form = s.windows ? s.windows->sendFileForm : nullptr;
    if (!form)
        return;
    form->hide();
    s.windows->sendFileForm = nullptr;
    form->deleteLater();
}

void CloseSendFileForm(Session &s)
{
    SendFileForm *form = s.windows ? s.windows->sendFileForm : nullptr;
    if (!form)
        return;
    form->hide();
    if (!s.FastMode)
        UnloadSendFileForm(s);
}

void ShowAttachFileDialog(Session &s, AttachCaller caller)
{
    s.AttachedFile.clear();
    s.AttachedFileReceivers.clear();
    SendFileForm &form = LoadSendFileForm(s);
    form.SetCaller(caller);
    if (caller == AttachCaller::Reply)
        form.AttachFileButton->setEnabled(false);
    ShowModal(s, form);
}

} // namespace parcelo
