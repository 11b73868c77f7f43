// SPDX-License-Identifier: MIT
// The main window; see MailBox.h. Layout in twips on a surface of 7470 x 6135
// twips below the menu bar; the list and the pane have no frame of their own,
// the surface paints the frames around the groups and fields.
#include "mainwindow/MailBox.h"

#include "dialogs/Controls.h"
#include "dialogs/ReadOnlyKeyFilter.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/DisplayPreferences.h"
#include "mainwindow/Icons.h"
#include "mainwindow/Launchers.h"
#include "mainwindow/Printing.h"
#include "platform/ErrorTally.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

namespace {

const QColor kPaneBackground(128, 128, 128);
const QColor kPaneText(0, 255, 255);

const WindowsFont kButtonFont = kDialogFont;
const WindowsFont kListLineFont{QStringLiteral("Courier New"), 10.5, true};

// What the list holds, for screen readers: it follows the view.
const QString kMailboxListDescription = QStringLiteral("Eingegangene Mitteilungen: Datum, Absender, Betreff");
const QString kArchiveListDescription = QStringLiteral("Archivierte Mitteilungen: Datum, Absender, Betreff");

QPushButton *button(QWidget *parent, const char *name, const QString &text, int left, int top)
{
    QPushButton *b = MakeButton(parent, name, text, TabStop::Yes, kButtonFont);
    platform::placeTwips(b, left, top, 3372, 372);
    return b;
}

// The pane shows line ends as the text control of the host knows them.
QString paneText(QString body)
{
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(u'\r', u'\n');
    return body;
}

// The box of a fill for one kind of failure: the text of AddMessage's own box
// and, when more files failed alike, the first file's name (as start-up's
// box names it) and the count of the others.
QString AddMessageErrorText(const platform::ErrorTally::Kind &kind)
{
    QString text = QStringLiteral("Error in AddMessage: ") + kind.errorText;
    if (kind.files > 1)
        text += QStringLiteral("\r\rFileName: ") + kind.firstFile + platform::MoreFilesNote(kind.files);
    return text;
}

} // namespace

MailBox::MailBox(Session &s)
    : QMainWindow(nullptr, platform::windowFlags(Qt::Window, kMainWindowFrame)),
      IsMail(icons::IconOf(icons::IsMailImage())), NoMail(icons::IconOf(icons::NoMailImage())),
      MailFiles(icons::IconOf(icons::MailFilesImage())), m_s(s)
{
    SetWindowFrame(this, kMainWindowFrame);
    setObjectName(QStringLiteral("MailBox"));
    setWindowTitle(QStringLiteral("Mailbox"));
    NameWindowForScreenReaders(this);
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(0); // stopped; start-up arms it, polling manages it
    connect(Timer1, &QTimer::timeout, this, &MailBox::Timer1Timer);
    buildControls();
    buildMenus();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // The load reads nothing of the post office: the list is filled later,
    // by a command that enters it.
    try {
        store::MakeHomeDriveCurrent(m_s);
    } catch (const SystemError &e) {
        showError(QStringLiteral("Error in Mailbox Load: ") + e.text());
    }
    CenterOnScreen(this);
    ApplyColorScheme(m_s, *this);
    if (m_s.Monitor8514Option)
        Apply8514Fonts(m_s, *this);
}

MailBox::~MailBox() = default;

void MailBox::buildControls()
{
    auto *surface = new PaintSurface(this);
    surface->setObjectName(QStringLiteral("MailBoxSurface"));
    surface->setFixedSize(platform::twipsSize(7470, 6135));
    surface->setAutoFillBackground(true);
    SetColour(surface, QPalette::Window, kSurfaceColour);
    surface->onPaint = [this](QPainter &p) { paintFrames(p); };
    setCentralWidget(surface);

    Label2 = MakeLabel(surface, "Label2", QString());
    platform::placeTwips(Label2, 240, 240, 252, 252);

    Label3 = MakeLabel(surface, "Label3", QStringLiteral("Datum    Von                  Betreff"), kListLineFont);
    platform::placeTwips(Label3, 300, 240, 6672, 252);

    // The file name beyond column 60 is data, not display: the line is cut
    // at the list's edge, never shortened with an ellipsis.
    MailList = MakeList(surface, "MailList", kCyan, QGuiApplication::palette().color(QPalette::Text), kListLineFont);
    MailList->setSortingEnabled(false);
    MailList->setUniformItemSizes(true);
    platform::placeTwips(MailList, 240, 540, 6975, 1470);
    MailList->setAccessibleName(QStringLiteral("Mitteilungen"));
    MailList->setAccessibleDescription(kMailboxListDescription);
    MailList->installEventFilter(this);
    connect(MailList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            ShowSelectedMessage();
    });
    // Ctrl+click takes the highlight off a line without changing the current
    // row; the commands follow the highlight itself.
    connect(MailList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateListCommands(); });

    Label1 = MakeLabel(surface, "Label1", QStringLiteral("Mitteilung"), {QStringLiteral("System"), 9.75, true});
    platform::placeTwips(Label1, 240, 2100, 1368, 252);

    MsgText = MakeTextField(surface, "MsgText", kPaneBackground, kPaneText, {QStringLiteral("Arial"), 9, true});
    MsgText->setTabChangesFocus(false);
    platform::placeTwips(MsgText, 240, 2340, 6972, 2232);
    NameByLabel(MsgText, Label1);
    MsgText->setAccessibleDescription(QStringLiteral("Text der gewählten Mitteilung"));
    new ReadOnlyPane(MsgText);

    DelButton = button(surface, "DelButton", QStringLiteral("Mitteilung löschen"), 240, 5040);
    ReplyButton = button(surface, "ReplyButton", QStringLiteral("Antworten"), 3840, 5040);
    ArcButton = button(surface, "ArcButton", QStringLiteral("Mitteilung archivieren"), 240, 5520);
    EditorButton = button(surface, "EditorButton", QStringLiteral("Mitteilung versenden"), 3840, 5520);

    setTabOrder(MsgText, MailList);
    setTabOrder(MailList, EditorButton);
    setTabOrder(EditorButton, ArcButton);
    setTabOrder(ArcButton, ReplyButton);
    setTabOrder(ReplyButton, DelButton);

    connect(DelButton, &QPushButton::clicked, this, [this] { DeleteL(); });
    connect(ArcButton, &QPushButton::clicked, this, [this] { Archive(); });
    connect(ReplyButton, &QPushButton::clicked, this, [this] { OpenReplyForSelectedMessage(m_s); });
    connect(EditorButton, &QPushButton::clicked, this, [this] { OpenEditorForNewMessage(m_s); });
}

void MailBox::buildMenus()
{
    QMenuBar *bar = menuBar();

    ID_FILE = bar->addMenu(QStringLiteral("&Datei"));
    ID_FILE->setObjectName(QStringLiteral("ID_FILE"));
    ID_SAVE =
        AddMenuItem(ID_FILE, "ID_SAVE", QStringLiteral("&Mitteilung archivieren"), QKeySequence(Qt::CTRL | Qt::Key_A));
    ID_DELETE =
        AddMenuItem(ID_FILE, "ID_DELETE", QStringLiteral("Mitteilung löschen"), QKeySequence(Qt::CTRL | Qt::Key_D));
    sep = AddSeparator(ID_FILE, "sep");
    FilePrint =
        AddMenuItem(ID_FILE, "FilePrint", QStringLiteral("Mitteilung drucken"), QKeySequence(Qt::CTRL | Qt::Key_P));
    FileHyphen2 = AddSeparator(ID_FILE, "FileHyphen2");
    ID_EXIT = AddMenuItem(ID_FILE, "ID_EXIT", QStringLiteral("Beenden"), QKeySequence(Qt::CTRL | Qt::Key_X));

    ID_EDIT = bar->addMenu(QStringLiteral("&Ändern"));
    ID_EDIT->setObjectName(QStringLiteral("ID_EDIT"));
    ID_COPY = AddMenuItem(ID_EDIT, "ID_COPY", QStringLiteral("&Kopieren"));

    MenuOptions[0] = bar->addMenu(QStringLiteral("Ansehen"));
    MenuOptions[0]->setObjectName(QStringLiteral("MenuOptions"));
    ID_MAILBOX = AddMenuItem(MenuOptions[0], "ID_MAILBOX", QStringLiteral("&Mailbox"));
    ID_MAILFILES = AddMenuItem(MenuOptions[0], "ID_MAILFILES", QStringLiteral("Archivierte Mitteilungen"));
    ViewHyphen1 = AddSeparator(MenuOptions[0], "ViewHyphen1");
    FileAttached = AddMenuItem(MenuOptions[0], "FileAttached", QStringLiteral("&Verbundene Dateien..."));
    ViewBB = AddMenuItem(MenuOptions[0], "ViewBB", QStringLiteral("&Schwarzes Brett..."));

    MenuOptions[1] = bar->addMenu(QStringLiteral("&Optionen"));
    MenuOptions[1]->setObjectName(QStringLiteral("MenuOptions"));
    OptionsFixed = AddMenuItem(MenuOptions[1], "OptionsFixed", QStringLiteral("&Feste Zeichengröße"));
    OptionsFixed->setCheckable(true);
    OptionsColors = MenuOptions[1]->addMenu(QStringLiteral("Farben"));
    OptionsColors->setObjectName(QStringLiteral("OptionsColors"));
    ColorDefault = AddMenuItem(OptionsColors, "ColorDefault", QStringLiteral("&Standard"));
    ColorReds = AddMenuItem(OptionsColors, "ColorReds", QStringLiteral("&Rot"));
    ColorGreens = AddMenuItem(OptionsColors, "ColorGreens", QStringLiteral("&Grün"));
    ColorBlues = AddMenuItem(OptionsColors, "ColorBlues", QStringLiteral("&Blau"));
    for (QAction *a : {ColorDefault, ColorReds, ColorGreens, ColorBlues})
        a->setCheckable(true);
    ColorDefault->setChecked(true);
    OptionsOther = AddMenuItem(MenuOptions[1], "OptionsOther", QStringLiteral("&weitere Optionen..."));

    MenuHelp = bar->addMenu(QStringLiteral("&Hilfe"));
    MenuHelp->setObjectName(QStringLiteral("MenuHelp"));
    HelpIndex = AddMenuItem(MenuHelp, "HelpIndex", QStringLiteral("&Index..."));
    HelpAbout = AddMenuItem(MenuHelp, "HelpAbout", QStringLiteral("&Über..."));

    connect(ID_SAVE, &QAction::triggered, this, [this] { Archive(); });
    connect(ID_DELETE, &QAction::triggered, this, [this] { DeleteL(); });
    connect(ID_EXIT, &QAction::triggered, this, [this] {
        // A message being written keeps the program running on "Nein".
        if (!ConfirmDiscardEditor(m_s) || !ConfirmDiscardReply(m_s))
            return;
        Timer1->stop();
        QCoreApplication::exit(0);
    });
    connect(ID_EDIT, &QMenu::aboutToShow, this, [this] { ID_COPY->setEnabled(MsgText->textCursor().hasSelection()); });
    connect(ID_COPY, &QAction::triggered, this, [this] { Copy(); });
    connect(ID_MAILBOX, &QAction::triggered, this, [this] { SwitchView(QStringLiteral("YMM")); });
    connect(ID_MAILFILES, &QAction::triggered, this, [this] { SwitchView(QStringLiteral("YMF")); });
    connect(OptionsFixed, &QAction::triggered, this, [this](bool checked) { SetFixedFont(*this, checked); });
    for (int scheme : {0, 2, 3, 4})
        connect(ColorItem(*this, scheme), &QAction::triggered, this,
                [this, scheme] { ChooseColorScheme(m_s, *this, scheme); });
    connect(FileAttached, &QAction::triggered, this, [this] { OpenViewAttachForUser(m_s); });
    connect(ViewBB, &QAction::triggered, this, [this] { parcelo::ViewBB(m_s, *this); });
    connect(HelpIndex, &QAction::triggered, this, [this] { parcelo::HelpIndex(m_s, *this); });
    connect(HelpAbout, &QAction::triggered, this, [this] { parcelo::HelpAbout(m_s); });
    connect(FilePrint, &QAction::triggered, this, [this] { PrintShownMessage(m_s, *this); });
    connect(OptionsOther, &QAction::triggered, this, [this] { OpenOptionsDialog(m_s); });
}

void MailBox::paintFrames(QPainter &painter)
{
    DrawRaisedGroupFrame(m_s, Label2, MsgText, painter);
    DrawRaisedGroupFrame(m_s, DelButton, EditorButton, painter);
    DrawSunkenBorder(m_s, MsgText, painter);
    DrawSunkenBorder(m_s, MailList, painter);
}

QString MailBox::mailboxCaption() const
{
    return QStringLiteral("Mailbox (") + store::DisplayName(m_s.CurrentUserName) + u')';
}

void MailBox::showError(const QString &text)
{
    m_s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
}

// --- the list operations ------------------------------------------------------

void MailBox::BuildMessageList(const QString &kind)
{
    m_s.ListKind = kind;
    FillMessageList();
    const bool mailbox = kind == u"YMM";
    setWindowTitle(mailbox ? mailboxCaption() : QStringLiteral("Archivierte Mitteilungen"));
    MailList->setAccessibleDescription(mailbox ? kMailboxListDescription : kArchiveListDescription);
    ID_SAVE->setVisible(mailbox);
    ArcButton->setVisible(mailbox);
    ID_MAILBOX->setVisible(!mailbox);
    ID_MAILFILES->setVisible(mailbox);
}

void MailBox::FillMessageList()
{
    {
        const QSignalBlocker quiet(MailList);
        MailList->clear();
    }
    MsgText->clear();
    ShownMessageText.clear();
    // Messages that cannot be read are reported once the list is built, one
    // box per kind of failure: a box for each of a thousand planted files
    // would keep the user from the mailbox.
    platform::ErrorTally failures;
    try {
        const store::PostOffice po = store::EnterPostOffice(m_s);
        const QStringList files = store::ListMessageFiles(m_s, po, m_s.ListKind);
        // Each sender looked up in the registry once per fill, not by a walk
        // of thousands of entries per message.
        const store::UserNames senders(m_s.Registry);
        // The heads are read several at once; the lines go into the list
        // here, one after another, as AddMessage puts each.
        const QList<store::ListLineRead> lines = store::ReadListLines(m_s, po, files, &senders);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines.at(i).errorText.isEmpty())
                MailList->addItem(lines.at(i).line);
            else
                failures.add(files.at(i), lines.at(i).errorText);
            if (MailList->count() > 0 && !MailList->selectionModel()->hasSelection())
                SelectLine(0);
            UpdateListCommands();
        }
    } catch (const SystemError &) {
        // No post office or no user directory: the list stays as far as it
        // got, without a word. The commands below still follow the list, so
        // that an empty list never leaves them enabled.
    }
    for (const platform::ErrorTally::Kind &kind : failures.kinds())
        showError(AddMessageErrorText(kind));
    if (MailList->count() > 0)
        SelectLine(MailList->count() - 1);
    // Printing too, with the other commands on the selected message.
    UpdateListCommands();
}

void MailBox::AddMessage(const store::PostOffice &po, const QString &fileName, const store::UserNames *senders,
                         platform::ErrorTally *failures)
{
    try {
        MailList->addItem(store::ReadListLine(m_s, po, fileName, senders));
    } catch (const SystemError &e) {
        if (failures)
            failures->add(fileName, e.text());
        else
            showError(QStringLiteral("Error in AddMessage: ") + e.text());
    }
    if (MailList->count() > 0 && !MailList->selectionModel()->hasSelection())
        SelectLine(0);
    UpdateListCommands();
}

QString MailBox::SelectedMessagePath() const
{
    const QListWidgetItem *line = MailList->currentItem();
    return store::MessagePathOfLine(m_s, line ? line->text() : QString());
}

bool MailBox::LineIsMarked() const
{
    const QListWidgetItem *line = MailList->currentItem();
    return line && line->isSelected();
}

void MailBox::UpdateListCommands()
{
    // A line that is not marked is no message to act on: an empty list, or
    // a list whose highlight the user took away.
    const bool marked = LineIsMarked();
    for (QPushButton *b : {ReplyButton, ArcButton, DelButton})
        b->setEnabled(marked);
    for (QAction *a : {ID_DELETE, ID_SAVE})
        a->setEnabled(marked);
    FilePrint->setEnabled(marked && !Printing);
}

void MailBox::UpdateShownMessageCommands()
{
    const bool shown = LineIsMarked() && !MsgText->document()->isEmpty();
    for (QPushButton *b : {ReplyButton, ArcButton, DelButton})
        b->setEnabled(shown);
}

void MailBox::UpdateMailIcon()
{
    if (m_s.ListKind == u"YMF")
        setWindowIcon(MailFiles);
    else if (m_s.MailWaiting)
        setWindowIcon(IsMail);
    else
        setWindowIcon(NoMail);
}

void MailBox::DeleteMessage()
{
    try {
        const int p = MailList->currentRow();
        if (p < 0)
            throw SystemError(platform::ErrorKind::Other, QStringLiteral("No line is selected"));
        {
            const QSignalBlocker quiet(MailList);
            delete MailList->takeItem(p);
        }
        const int left = MailList->count();
        if (left == 0) {
            MsgText->clear();
            ShownMessageText.clear();
            if (m_s.ListKind == u"YMM") {
                m_s.MailWaiting = false;
                UpdateMailIcon();
                if (isMinimized())
                    setWindowTitle(QStringLiteral("No Mail"));
            }
        } else if (p > 0) {
            SelectLine(left > p ? p : left - 1);
        } else {
            SelectLine(0);
        }
    } catch (const SystemError &e) {
        showError(QStringLiteral("Error in DeleteMessage ") + e.text());
    }
    UpdateListCommands();
}

void MailBox::SelectLine(int row)
{
    if (row < 0 || row >= MailList->count())
        return;
    {
        // The list's own signal would show the message too; one showing per
        // selection, also when the row number stays the same.
        const QSignalBlocker quiet(MailList);
        MailList->setCurrentRow(row);
    }
    ShowSelectedMessage();
}

// --- the commands -----------------------------------------------------------------

void MailBox::ShowSelectedMessage()
{
    const QListWidgetItem *item = MailList->currentItem();
    const QString line = item ? item->text() : QString();
    m_s.SelectedSender = store::ListLineSender(line);
    m_s.SelectedDate = store::ListLineDate(line);
    try {
        // Opening and reading are one call here, so a file that cannot be
        // opened gives one box, not one for the open and one for the read.
        // A huge body is shown only in part, so that it neither stalls the
        // window nor fills the memory; a note says how much is left out.
        const store::PostOffice po = store::EnterPostOffice(m_s);
        store::ShownMessage m = store::ReadMessageForView(m_s, po.path(SelectedMessagePath()));
        m_s.SelectedSubject = m.record.subject;
        store::ReplaceChar(m.record.body, QChar(127), QChar(34));
        QString shown = m.record.body;
        if (m.bodyBytesLeftOut > 0) {
            if (!shown.isEmpty() && !shown.endsWith(u'\n') && !shown.endsWith(u'\r'))
                shown += QLatin1String("\r\n");
            shown += store::BodyCutNote(m.bodyBytesLeftOut);
        }
        SetMessagePaneText(MsgText, paneText(shown));
        ShownMessageText = shown;
    } catch (const SystemError &e) {
        showError(QStringLiteral("Error in MailBox MailList: ") + e.text());
        MsgText->clear();
        ShownMessageText.clear();
    }
}

void MailBox::DeleteL()
{
    // Only a highlighted line is asked about ("Markierte Datei").
    if (!LineIsMarked())
        return;
    bool remove = true;
    if (!m_s.NoConfirmOption)
        remove = m_s.sys.dialogs.messageBox(QStringLiteral("Markierte Datei löschen?"), kProgramTitle,
                                            MsgButtons::YesNo, MsgIcon::None) == MsgResult::Yes;
    if (remove) {
        try {
            store::RemoveMessageFile(m_s, store::EnterPostOffice(m_s), SelectedMessagePath());
        } catch (const SystemError &e) {
            // The line goes all the same: a file that is gone already must
            // not keep its line in the list.
            showError(QStringLiteral("Error in MailBox DeleteL: ") + e.text());
        }
        // DeleteMessage also disables printing when nothing is left to print.
        DeleteMessage();
    }
}

void MailBox::Archive()
{
    if (!LineIsMarked())
        return;
    try {
        store::ArchiveMessageFile(m_s, store::EnterPostOffice(m_s), SelectedMessagePath(), m_s.ListKind);
    } catch (const SystemError &e) {
        // The message stays where it was, and so does its line.
        showError(QStringLiteral("Error in MailBox Archive: ") + e.text());
        return;
    }
    DeleteMessage();
}

void MailBox::SwitchView(const QString &kind)
{
    BuildMessageList(kind);
    m_s.MailboxView = kind == u"YMM";
    UpdateMailIcon();
    UpdateShownMessageCommands();
}

void MailBox::Copy()
{
    // Straight from the pane, wherever the focus is: a copy keystroke sent to
    // the focused control would copy a list line when the list has it.
    // Nothing selected there, nothing copied.
    MsgText->copy();
}

// --- window events --------------------------------------------------------------

void MailBox::Resize()
{
    try {
        if (!isMinimized()) {
            setWindowTitle(m_s.MailboxView ? mailboxCaption() : QStringLiteral("Alte Nachrichten"));
            UpdateListCommands();
            if (ReplyButton->isEnabled() && isVisible())
                ReplyButton->setFocus();
            if (AttachViewWasVisible) {
                if (m_s.FastMode)
                    ShowViewAttach(m_s);
            } else if (m_s.FastMode) {
                LoadViewAttach(m_s);
                HideViewAttach(m_s);
            } else {
                UnloadViewAttach(m_s);
            }
        } else {
            setWindowTitle(m_s.MailWaiting ? QStringLiteral("Sie Haben Alte Post") : QStringLiteral("Keine Post"));
            if (m_s.FastMode) {
                AttachViewWasVisible = ViewAttachVisible(m_s);
                HideViewAttach(m_s);
            } else {
                UnloadViewAttach(m_s);
            }
        }
    } catch (const SystemError &e) {
        showError(QStringLiteral("Error in MailBox Resize: ") + e.text());
    }
}

void MailBox::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isVisible())
        return;
    // A state set while hidden is handled at the showing.
    const auto *change = static_cast<QWindowStateChangeEvent *>(event);
    const bool wasMinimized = change->oldState() & Qt::WindowMinimized;
    if (wasMinimized != isMinimized())
        Resize();
}

void MailBox::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // The program's own show (not the window system's re-mapping after a
    // restore, which arrives as a state change).
    if (!event->spontaneous())
        Resize();
}

void MailBox::closeEvent(QCloseEvent *event)
{
    // Ending closes the editor and the reply window with the program: what
    // they hold goes only on "Ja".
    if (!ConfirmDiscardEditor(m_s) || !ConfirmDiscardReply(m_s)) {
        event->ignore();
        return;
    }
    Timer1->stop();
    Timer1->setInterval(0);
    hide();
    event->accept();
    QCoreApplication::exit(0);
}

bool MailBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != MailList || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() == Qt::Key_Delete) {
        DeleteL();
        return true;
    }
    // The list view copies its current line on the copy keys; only the
    // message pane's selection is ever copied.
    const bool ctrlOnly = key->modifiers() == Qt::ControlModifier;
    if (key->matches(QKeySequence::Copy) || (ctrlOnly && (key->key() == Qt::Key_C || key->key() == Qt::Key_Insert)))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

// --- what the main window offers the other windows (WindowSet.h) ----------------

namespace {

MailBox *mainWindow(const Session &s)
{
    return s.windows ? s.windows->mailBox : nullptr;
}

} // namespace

QWidget *MainWindowOf(const Session &s)
{
    return mainWindow(s);
}

void RestoreMainWindow(Session &s)
{
    if (MailBox *mb = mainWindow(s))
        mb->showNormal();
}

void MinimizeMainWindow(Session &s)
{
    if (MailBox *mb = mainWindow(s))
        mb->showMinimized();
}

int MainListLineCount(const Session &s)
{
    const MailBox *mb = mainWindow(s);
    return mb ? mb->MailList->count() : 0;
}

QString SelectedMainListLine(const Session &s)
{
    const MailBox *mb = mainWindow(s);
    const QListWidgetItem *line = mb ? mb->MailList->currentItem() : nullptr;
    return line && line->isSelected() ? line->text() : QString();
}

QString MainPaneText(const Session &s)
{
    const MailBox *mb = mainWindow(s);
    return mb ? mb->MsgText->toPlainText() : QString();
}

void SetMessagePaneText(QPlainTextEdit *pane, const QString &text)
{
    // Qt's wrapping at word boundaries costs the square of a run's length
    // (a 1 MiB run: two minutes); no word of a letter comes near this.
    constexpr qsizetype kLongestWord = 1024;
    qsizetype run = 0;
    bool longRun = false;
    for (const QChar c : text) {
        run = (c == u' ' || c == u'\n' || c == u'\t') ? 0 : run + 1;
        if (run > kLongestWord) {
            longRun = true;
            break;
        }
    }
    // Emptied first: a new mode lays out the text the pane holds, and the
    // previous message may be such a run.
    pane->clear();
    pane->setWordWrapMode(longRun ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
    pane->setPlainText(text);
}

void ShowMainListOfKind(Session &s, const QString &kind)
{
    MailBox *mb = mainWindow(s);
    if (!mb)
        return;
    mb->BuildMessageList(kind);
    s.MailboxView = kind == u"YMM";
    mb->UpdateMailIcon();
    mb->showNormal();
    mb->UpdateShownMessageCommands();
}

bool SelectMainListLineOf(Session &s, const QString &fileName)
{
    MailBox *mb = mainWindow(s);
    if (!mb)
        return false;
    for (int i = 0; i < mb->MailList->count(); ++i) {
        if (store::ListLineFileName(mb->MailList->item(i)->text()) == fileName) {
            if (i != mb->MailList->currentRow())
                mb->SelectLine(i);
            return true;
        }
    }
    return false;
}

void RemoveSelectedMainListLine(Session &s)
{
    if (MailBox *mb = mainWindow(s))
        mb->DeleteMessage();
}

void SetColorMenuEnabled(Session &s, bool enabled)
{
    if (MailBox *mb = mainWindow(s))
        mb->OptionsColors->setEnabled(enabled);
}

} // namespace parcelo
