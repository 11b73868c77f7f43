// SPDX-License-Identifier: MIT
// The editor; see Editor.h. Layout in twips on a surface below the menu bar;
// the text fields have no frame of their own, the surface paints the frames
// around the groups and fields. The window is sizable, but the controls keep
// their places: only the surface grows or shrinks.
#include "compose/Editor.h"

#include "compose/AddrBook.h"
#include "compose/Distribution.h"
#include "compose/SendCommand.h"
#include "dialogs/Controls.h"
#include "dialogs/Modal.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "session/Session.h"
#include "store/Mailbox.h"
#include "store/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextDocument>

#include <optional>

namespace parcelo {

namespace {

// The surface holds every control with the group frames' 120 twips around
// them and as much again to the window's edge.
constexpr int kSurfaceWidth = 7692;
constexpr int kSurfaceHeight = 5472;

const QString kRecipientCaption = QStringLiteral("Empfänger");
const QString kDistributionCaption = QStringLiteral("Verteiler");

// The window's icon: a sheet of writing paper with a pencil across it, in
// the 16 palette colours (no antialiasing, which would mix in others).
QIcon editorIcon()
{
    return PaletteIcon([](QPainter &p) {
        p.setPen(PaletteColor(0));
        p.setBrush(PaletteColor(15));
        p.drawRect(4, 2, 20, 27);
        p.setPen(PaletteColor(1));
        for (int y = 7; y < 27; y += 4)
            p.drawLine(7, y, 21, y);
        // The pencil, from its tip at the lower left to its end at the upper right.
        for (int i = 0; i < 3; ++i) {
            p.setPen(PaletteColor(i == 1 ? 14 : 6));
            p.drawLine(14 + i, 24, 29, 9 + i);
        }
        p.setPen(PaletteColor(0));
        p.drawLine(12, 27, 14, 24);
        p.drawLine(12, 27, 16, 26);
        p.setPen(PaletteColor(12));
        p.drawLine(29, 8, 31, 10);
    });
}

bool isEnter(const QKeyEvent *key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

} // namespace

// --- load -------------------------------------------------------------------------------

Editor::Editor(Session &s) : QMainWindow(nullptr, platform::windowFlags(Qt::Window, kComposingWindowFrame)), m_s(s)
{
    SetWindowFrame(this, kComposingWindowFrame);
    setObjectName(QStringLiteral("Editor"));
    setWindowTitle(QStringLiteral("Email Editor"));
    NameWindowForScreenReaders(this);
    setWindowIcon(editorIcon());
    buildControls();
    buildMenus();
    resize(Surface->width(), Surface->height() + menuBar()->sizeHint().height());

    // 1.1: centred on the screen.
    CenterOnScreen(this);
    // 1.2: the remote path is offered only when the workstation is set up
    // for it, and the setting is compared exactly.
    if (m_s.sys.env.value(QStringLiteral("EMAW")) == u"YES") {
        WANCheck->setVisible(true);
        WANCheck->setFocusPolicy(Qt::StrongFocus);
        setTabOrder(MsgText, WANCheck);
    }
    // 1.3-1.6: the fields emptied, the date line, the colours, the 8514 fonts.
    MsgText->clear();
    MsgTo->clear();
    MsgSubj->clear();
    SetDateLine();
    applyColorScheme();
    if (m_s.Monitor8514Option) {
        for (QWidget *w : std::initializer_list<QWidget *>{MsgTo, MsgSubj, MsgText}) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
    }
}

Editor::~Editor()
{
    if (m_s.windows && m_s.windows->editor == this)
        m_s.windows->editor = nullptr;
}

void Editor::buildControls()
{
    Surface = new PaintSurface(this);
    Surface->setObjectName(QStringLiteral("EditorSurface"));
    Surface->resize(platform::twipsSize(kSurfaceWidth, kSurfaceHeight));
    Surface->setAutoFillBackground(true);
    SetColour(Surface, QPalette::Window, kSurfaceColour);
    Surface->onPaint = [this](QPainter &p) { paintFrames(p); };
    setCentralWidget(Surface);

    // The three text fields are the only Tab stops (and WANCheck, when it is
    // offered); Enter in the one-line fields moves on as Tab does.
    MsgTo = new QLineEdit(Surface);
    StyleField(MsgTo, "MsgTo", kCyan, kBlack);
    MsgTo->setFrame(false);
    platform::placeTwips(MsgTo, 840, 600, 3012, 252);

    MsgSubj = new QLineEdit(Surface);
    StyleField(MsgSubj, "MsgSubj", kCyan, kBlack);
    MsgSubj->setFrame(false);
    platform::placeTwips(MsgSubj, 840, 1080, 4212, 252);

    MsgText = MakeTextField(Surface, "MsgText", kCyan, kBlack);
    platform::placeTwips(MsgText, 240, 1500, 7212, 2952);
    MsgText->setAccessibleName(QStringLiteral("Mitteilung")); // no label stands beside it

    setTabOrder(MsgTo, MsgSubj);
    setTabOrder(MsgSubj, MsgText);

    Label1 = MakeLabel(Surface, "Label1", QString());
    platform::placeTwips(Label1, 240, 240, 3732, 252);
    Label3 = MakeLabel(Surface, "Label3", QStringLiteral("An:"), kDialogFont, kRightAligned);
    platform::placeTwips(Label3, 240, 600, 492, 252);
    NameByLabel(MsgTo, Label3);
    Label4 = MakeLabel(Surface, "Label4", QStringLiteral("Betr.:"), kDialogFont, kRightAligned);
    platform::placeTwips(Label4, 240, 1080, 480, 252);
    NameByLabel(MsgSubj, Label4);

    DistribCheck = MakeCheckBox(Surface, "DistribCheck", QStringLiteral("Zum Verteiler"));
    platform::placeTwips(DistribCheck, 5280, 360, 1572, 252);
    WANCheck = MakeCheckBox(Surface, "WANCheck", QStringLiteral("WAN"));
    platform::placeTwips(WANCheck, 3960, 600, 1092, 252);
    WANCheck->setVisible(false);
    AttachCheck = MakeCheckBox(Surface, "AttachCheck", QStringLiteral("Verbinde Datei"));
    platform::placeTwips(AttachCheck, 5280, 660, 1572, 252);
    KeepUpCheck = MakeCheckBox(Surface, "KeepUpCheck", QStringLiteral("Editor geöffnet halten"));
    platform::placeTwips(KeepUpCheck, 5280, 960, 2172, 252);

    RecipientButton = MakeButton(Surface, "RecipientButton", kRecipientCaption, TabStop::No);
    platform::placeTwips(RecipientButton, 240, 4860, 2292, 372);
    SendButton = MakeButton(Surface, "SendButton", QStringLiteral("Senden"), TabStop::No);
    platform::placeTwips(SendButton, 2640, 4860, 2412, 372);
    ExitButton = MakeButton(Surface, "ExitButton", QStringLiteral("Abbrechen"), TabStop::No);
    platform::placeTwips(ExitButton, 5160, 4860, 2292, 372);

    for (QWidget *field : std::initializer_list<QWidget *>{MsgTo, MsgSubj, MsgText})
        field->installEventFilter(this);

    // The rules follow the state, not the click: a change the program makes
    // runs them as a click does.
    connect(AttachCheck, &QCheckBox::toggled, this, &Editor::attachChanged);
    connect(DistribCheck, &QCheckBox::toggled, this, &Editor::distribChanged);
    connect(WANCheck, &QCheckBox::toggled, this, &Editor::wanChanged);
    connect(MsgTo, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (text != m_pickedName) {
            m_pickedName.clear();
            m_pickedId.clear();
        }
    });
    connect(RecipientButton, &QPushButton::clicked, this, &Editor::RecipientButtonClick);
    connect(SendButton, &QPushButton::clicked, this, &Editor::SendButtonClick);
    connect(ExitButton, &QPushButton::clicked, this, &Editor::ExitButtonClick);
}

void Editor::buildMenus()
{
    QMenuBar *bar = menuBar();

    ID_FILE = bar->addMenu(QStringLiteral("&Datei"));
    ID_FILE->setObjectName(QStringLiteral("ID_FILE"));
    ID_ADDRBOOK =
        AddMenuItem(ID_FILE, "ID_ADDRBOOK", QStringLiteral("&Empfänger..."), QKeySequence(Qt::CTRL | Qt::Key_R));
    ID_SEND = AddMenuItem(ID_FILE, "ID_SEND", QStringLiteral("&Senden"), QKeySequence(Qt::CTRL | Qt::Key_S));
    menuspace = AddSeparator(ID_FILE, "menuspace");
    ID_EXIT = AddMenuItem(ID_FILE, "ID_EXIT", QStringLiteral("&Abbrechen"), QKeySequence(Qt::CTRL | Qt::Key_C));

    // The key names are part of the captions, blanks and all; the items have
    // no accelerators of their own.
    ID_EDIT = bar->addMenu(QStringLiteral("&Ändern"));
    ID_EDIT->setObjectName(QStringLiteral("ID_EDIT"));
    ID_CUT = AddMenuItem(ID_EDIT, "ID_CUT", QStringLiteral("&Ausschneiden   Umsch+Del"));
    ID_COPY = AddMenuItem(ID_EDIT, "ID_COPY", QStringLiteral("&Kopieren             Strg+Ins"));
    ID_PASTE = AddMenuItem(ID_EDIT, "ID_PASTE", QStringLiteral("&Einfügen              Umsch+Ins"));
    ID_DEL = AddMenuItem(ID_EDIT, "ID_DEL", QStringLiteral("&Löschen               Del"));

    MenuView = bar->addMenu(QStringLiteral("Ansehen"));
    MenuView->setObjectName(QStringLiteral("MenuView"));
    ID_MAILBOX = AddMenuItem(MenuView, "ID_MAILBOX", QStringLiteral("&MailBox"));
    ID_MAILFILES = AddMenuItem(MenuView, "ID_MAILFILES", QStringLiteral("Old Mail Messages"));

    MenuOptions = bar->addMenu(QStringLiteral("&Optionen"));
    MenuOptions->setObjectName(QStringLiteral("MenuOptions"));
    OptionsFixed = AddMenuItem(MenuOptions, "OptionsFixed", QStringLiteral("&Feste Zeichengröße"));
    OptionsFixed->setCheckable(true);

    connect(ID_ADDRBOOK, &QAction::triggered, this, &Editor::RecipientButtonClick);
    connect(ID_SEND, &QAction::triggered, this, &Editor::SendButtonClick);
    connect(ID_EXIT, &QAction::triggered, this, &Editor::ExitButtonClick);
    connect(ID_EDIT, &QMenu::aboutToShow, this, &Editor::UpdateEditMenu);
    connect(ID_CUT, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Delete, Qt::ShiftModifier); });
    connect(ID_COPY, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Insert, Qt::ControlModifier); });
    connect(ID_PASTE, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Insert, Qt::ShiftModifier); });
    connect(ID_DEL, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Delete, Qt::NoModifier); });
    connect(ID_MAILBOX, &QAction::triggered, this, [this] { ShowMessageList(QStringLiteral("YMM")); });
    connect(ID_MAILFILES, &QAction::triggered, this, [this] { ShowMessageList(QStringLiteral("YMF")); });
    // Qt ticks or unticks the item before it reports the choice.
    connect(OptionsFixed, &QAction::triggered, this, &Editor::setFixedFont);
}

void Editor::applyColorScheme()
{
    const QList<QWidget *> checks{DistribCheck, AttachCheck, KeepUpCheck, WANCheck};
    const QList<QWidget *> labels{Label1, Label3, Label4};
    const QList<QWidget *> fields{MsgTo, MsgSubj, MsgText};
    ApplyColourTable(m_s.ColorScheme, {
                                          // scheme:                          0   1   2   3   4
                                          {{Surface}, QPalette::Window, {{}, 15, 4, 2, 1}},
                                          {checks, QPalette::Window, {{}, 15, 4, 2, 1}},
                                          {checks, QPalette::WindowText, {{}, 0, {}, {}, 15}},
                                          {labels, QPalette::WindowText, {{}, 0, {}, {}, 15}},
                                          {fields, QPalette::Base, {{}, 15, 12, 10, 9}},
                                          {fields, QPalette::Text, {{}, {}, {}, {}, 15}},
                                      });
}

void Editor::paintFrames(QPainter &painter)
{
    DrawRaisedGroupFrame(m_s, Label1, MsgText, painter);
    DrawRaisedGroupFrame(m_s, RecipientButton, ExitButton, painter);
    DrawSunkenBorder(m_s, MsgTo, painter);
    DrawSunkenBorder(m_s, MsgSubj, painter);
    DrawSunkenGroupFrame(m_s, DistribCheck, KeepUpCheck, painter);
    DrawSunkenBorder(m_s, MsgText, painter);
}

// --- reset and the date line ------------------------------------------------------------

void Editor::SetDateLine()
{
    Label1->setText(store::ToListDate(m_s.sys.clock.storedDate()) + QStringLiteral(", Von: ") +
                    store::DisplayName(m_s.CurrentUserName));
}

void Editor::Reset()
{
    MsgText->clear();
    MsgTo->clear();
    MsgSubj->clear();
    SetDateLine();
    DistribCheck->setChecked(false);
    AttachCheck->setChecked(false);
    m_s.DistributionMode = false;
    m_s.AttachMode = false;
    MarkSent();
}

// --- typed text -------------------------------------------------------------------------------

bool Editor::HoldsUnsentText() const
{
    return isVisible() &&
           (MsgTo->text() != m_sentTo || MsgSubj->text() != m_sentSubject || MessageText() != m_sentText);
}

void Editor::MarkSent()
{
    m_sentTo = MsgTo->text();
    m_sentSubject = MsgSubj->text();
    m_sentText = MessageText();
}

bool AskDiscardMessage(Session &s)
{
    return s.sys.dialogs.messageBox(QStringLiteral("Mitteilung verwerfen?"), kProgramTitle, platform::MsgButtons::YesNo,
                                    platform::MsgIcon::Question) == platform::MsgResult::Yes;
}

bool ConfirmDiscardEditor(Session &s)
{
    const Editor *editor = s.windows ? s.windows->editor : nullptr;
    return !editor || !editor->HoldsUnsentText() || AskDiscardMessage(s);
}

// --- the message text -----------------------------------------------------------------------

QString CrLfText(const QPlainTextEdit &field)
{
    // The raw text keeps every character; only the document's own
    // separators become line breaks. A line break typed with Shift+Enter
    // stays inside its paragraph; in the message it is a line break like any
    // other.
    QString text = field.document()->toRawText();
    for (QChar &c : text) {
        switch (c.unicode()) {
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // beginning of a frame
        case 0xFDD1: // end of a frame
            c = u'\n';
            break;
        default:
            break;
        }
    }
    text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

QString Editor::MessageText() const
{
    return CrLfText(*MsgText);
}

void Editor::SetMessageText(const QString &crLfText)
{
    QString text = crLfText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    MsgText->setPlainText(text);
}

// --- the check boxes -------------------------------------------------------------------------

void Editor::attachChanged(bool ticked)
{
    m_s.AttachMode = ticked;
    if (ticked)
        WANCheck->setChecked(false);
}

void Editor::distribChanged(bool ticked)
{
    MsgTo->clear();
    if (ticked) {
        HourglassPointer hourglass(this);
        m_s.DistributionMode = true;
        RecipientButton->setText(kDistributionCaption);
        // Loaded, not shown: its list of users is built now.
        LoadDistribution(m_s);
    } else {
        m_s.DistributionMode = false;
        RecipientButton->setText(kRecipientCaption);
    }
}

void Editor::wanChanged(bool ticked)
{
    if (ticked) {
        AttachCheck->setChecked(false);
        DistribCheck->setChecked(false);
        m_s.AttachMode = false;
        m_s.DistributionMode = false;
        DistribCheck->setEnabled(false);
        AttachCheck->setEnabled(false);
        SetRecipientChoiceEnabled(false);
        // The remote address is typed by hand.
        MsgTo->clear();
        MsgTo->setFocus();
    } else {
        DistribCheck->setEnabled(true);
        AttachCheck->setEnabled(true);
        SetRecipientChoiceEnabled(true);
    }
}

void Editor::SetRecipientChoiceEnabled(bool enabled)
{
    RecipientButton->setEnabled(enabled);
    ID_ADDRBOOK->setEnabled(enabled);
}

void Editor::SetPickedRecipient(const QString &name, const QString &id)
{
    // Remembered first: MsgTo's change then finds its own name.
    m_pickedName = name;
    m_pickedId = id;
    MsgTo->setText(name);
}

// --- the commands -------------------------------------------------------------------------------

void Editor::RecipientButtonClick()
{
    if (!RecipientButton->isEnabled())
        return; // remote mode: no address book for a typed address
    if (m_s.DistributionMode) {
        HourglassPointer hourglass(this);
        Distribution &list = LoadDistribution(m_s);
        list.ApplyEditorColorScheme();
        ShowModal(m_s, list);
        MsgSubj->setFocus();
        return;
    }
    PickRecipientInAddressBook(m_s);
    if (!m_s.PickedUserName.isEmpty())
        SetPickedRecipient(m_s.PickedUserName, m_s.PickedUserId);
    MsgSubj->setFocus();
    MsgSubj->setCursorPosition(0);
}

void Editor::SendButtonClick()
{
    // The command shows boxes, whose event loops would let a second click
    // start it again inside itself.
    if (m_sending)
        return;
    m_sending = true;
    SendCommand(m_s, *this);
    // The editor may be unloaded now; it is destroyed only once control is
    // back in the event loop.
    m_sending = false;
}

void Editor::ExitButtonClick()
{
    // Ctrl+C, the copy key of other programs, is this command: a message is
    // not lost to it without a question.
    if (!ConfirmDiscardEditor(m_s))
        return;
    hide();
    RestoreMainWindow(m_s);
    CloseEditor(m_s);
}

void Editor::ShowMessageList(const QString &kind)
{
    // The editor closes with the switch: on "Nein" neither happens.
    if (!ConfirmDiscardEditor(m_s))
        return;
    ShowMainListOfKind(m_s, kind);
    CloseEditor(m_s);
}

void Editor::UpdateEditMenu()
{
    // Only the message text's selection counts, whichever field has the focus.
    const bool selection = MsgText->textCursor().hasSelection();
    ID_CUT->setEnabled(selection);
    ID_COPY->setEnabled(selection);
    ID_DEL->setEnabled(selection);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    ID_PASTE->setEnabled(clip && clip->hasText() && !clip->text().isEmpty());
}

void Editor::sendKeystroke(int key, Qt::KeyboardModifiers modifiers)
{
    // The field that had the focus before the menu opened.
    PostKeystroke(focusWidget(), key, modifiers);
}

void Editor::setFixedFont(bool fixed)
{
    // A face that is not installed is replaced by the nearest one the system
    // has, as the fonts of every window are; setting a font reports nothing
    // else that could fail. The bold attribute stays as it is.
    const bool bold = MsgText->font().bold();
    if (fixed)
        SetWindowsFont(MsgText, QStringLiteral("Courier New"), 7, bold);
    else
        SetWindowsFont(MsgText, QStringLiteral("Arial"), 9.6, bold);
    OptionsFixed->setChecked(fixed);
}

// --- events -------------------------------------------------------------------------------------

bool Editor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // The fields would take Ctrl+C as their copy key; here it is the
        // accelerator of ID_EXIT, and Ctrl+R and Ctrl+S are the window's too.
        const auto *key = static_cast<QKeyEvent *>(event);
        const QKeyCombination pressed = key->keyCombination();
        for (const QAction *a : {ID_ADDRBOOK, ID_SEND, ID_EXIT}) {
            if (a->shortcut() == QKeySequence(pressed))
                return true; // not accepted: the shortcut goes to the window
        }
        return false;
    }
    if (event->type() != QEvent::KeyPress || watched == MsgText)
        return QMainWindow::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (isEnter(key)) {
        focusNextChild();
        return true;
    }
    if (watched == MsgSubj && key->text() == u"\"") {
        MsgSubj->insert(QStringLiteral("'"));
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Editor::closeEvent(QCloseEvent *event)
{
    // Closing the window is its cancel: with fast mode it is only hidden.
    event->ignore();
    ExitButtonClick();
}

// --- life cycle --------------------------------------------------------------------------------------

Editor &LoadEditor(Session &s)
{
    Q_ASSERT(s.windows);
    if (s.windows->editor)
        return *s.windows->editor;
    auto *editor = new Editor(s);
    s.windows->editor = editor;
    return *editor;
}

void UnloadEditor(Session &s)
{
    Editor *editor = s.windows ? s.windows->editor : nullptr;
    if (!editor)
        return;
    editor->hide();
    s.windows->editor = nullptr;
    editor->deleteLater();
}

void CloseEditor(Session &s)
{
    Editor *editor = s.windows ? s.windows->editor : nullptr;
    if (!editor)
        return;
    editor->hide();
    if (!s.FastMode)
        UnloadEditor(s);
}

void BringComposingWindowForward(QWidget &window)
{
    window.setWindowState(window.windowState() & ~Qt::WindowMinimized);
    window.show();
    window.raise();
    window.activateWindow();
}

void OpenEditorForNewMessage(Session &s)
{
    // The main window's buttons stay enabled while the editor is open: the
    // reset below would empty a message being written. On "Nein" the editor
    // only comes forward as it is, and the main window stays as it is.
    if (!ConfirmDiscardEditor(s)) {
        BringComposingWindowForward(*s.windows->editor);
        return;
    }
    HourglassPointer hourglass(MainWindowOf(s));
    Editor &editor = LoadEditor(s);
    editor.show();
    editor.activateWindow();
    editor.MsgText->setFocus();
    editor.Reset();
    editor.showNormal();
    hourglass.done();
    if (MainWindowOf(s) && MainListLineCount(s) == 0)
        MinimizeMainWindow(s);
}

} // namespace parcelo
