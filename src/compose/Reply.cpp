// SPDX-License-Identifier: MIT
// The reply window; see Reply.h. Layout in twips on a surface below the menu
// bar; the text fields have no frame of their own, the surface paints the
// frames around the groups and fields. The window is sizable, but the
// controls keep their places: only the surface grows or shrinks.
#include "compose/Reply.h"

#include "compose/Editor.h"
#include "compose/SendCommand.h"
#include "dialogs/Controls.h"
#include "dialogs/ReadOnlyKeyFilter.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTextDocument>

#include <cctype>
#include <optional>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

namespace {

// The surface holds every control with the group frames' 120 twips around
// them and as much again to the window's edge.
constexpr int kSurfaceWidth = 7692;
constexpr int kSurfaceHeight = 6852;

// MsgDate, MsgFrom, MsgSubj: grey labels with cyan text.
// Whether a record is the message of a list line: its date, subject and file
// name. The sender column is left out: it shows the name the registry gave
// when the line was built, and start-up lists the mailbox before it takes the
// user's own entry out of the registry.
bool isMessageOfLine(const store::MessageRecord &m, const QString &fileName, const QString &line)
{
    const QString rebuilt = store::MessageListLine(m.date, QString(), m.subject, fileName);
    constexpr int kSenderFrom = 9, kSenderTo = 29; // columns 10-29
    return rebuilt.left(kSenderFrom) == line.left(kSenderFrom) && rebuilt.mid(kSenderTo) == line.mid(kSenderTo);
}

QLabel *field(QWidget *parent, const char *name)
{
    // The caption is data (the date, the sender and the subject of the
    // answered message): never shortened, never taken as rich text.
    QLabel *l = MakeLabel(parent, name, QString());
    l->setAttribute(Qt::WA_TranslucentBackground, false);
    l->setAttribute(Qt::WA_NoSystemBackground, false);
    l->setAutoFillBackground(true);
    SetColour(l, QPalette::Window, kGrey);
    SetColour(l, QPalette::WindowText, kCyan);
    return l;
}

// The window's icon: an envelope with an arrow turning back to the sender,
// in the 16 palette colours, without antialiasing.
QIcon replyIcon()
{
    return PaletteIcon([](QPainter &p) {
        p.setPen(PaletteColor(0));
        p.setBrush(PaletteColor(15));
        p.drawRect(2, 12, 27, 17);
        p.drawLine(2, 12, 15, 21);
        p.drawLine(16, 21, 29, 12);
        p.setPen(Qt::NoPen);
        p.setBrush(PaletteColor(12));
        p.drawPolygon(QPolygon({{3, 6}, {11, 0}, {11, 4}, {24, 4}, {24, 8}, {11, 8}, {11, 12}}));
    });
}

bool isAddress(const QString &address)
{
    const qsizetype at = address.indexOf(u'@');
    if (at <= 0 || at == address.size() - 1 || address.indexOf(u'@', at + 1) >= 0)
        return false;
    static const QString kSpecials = QStringLiteral("()<>[]:;,\\\"");
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t c = address.at(i).unicode();
        if (c <= 32 || c >= 127 || kSpecials.contains(QChar(c)))
            return false;
        // The domain: labels of letters, digits and hyphens, separated by dots.
        if (i > at && !(std::isalnum(int(c)) || c == u'-' || c == u'.'))
            return false;
    }
    const QString domain = address.mid(at + 1);
    return !domain.startsWith(u'.') && !domain.endsWith(u'.') && !domain.contains(QLatin1String(".."));
}

// The rest of the text's first line when it is the gateway's "Von: " line,
// without the line end and the blanks around it.
std::optional<QString> vonLine(const QString &text)
{
    static const QString kVon = QStringLiteral("Von: ");
    if (!text.startsWith(kVon))
        return std::nullopt;
    qsizetype end = text.indexOf(u'\n');
    if (end < 0)
        end = text.size();
    return text.mid(kVon.size(), end - kVon.size()).trimmed();
}

} // namespace

QString GatewaySenderAddress(const QString &text)
{
    std::optional<QString> von = vonLine(text);
    if (!von)
        return QString();
    QString line = *von;
    // "Name <address>": the address is in the last pair of angle brackets,
    // at the end of the line; a quoted or encoded name before it may hold
    // anything.
    if (line.endsWith(u'>')) {
        const qsizetype open = line.lastIndexOf(u'<');
        if (open < 0)
            return QString();
        // Before it only a name: a comma or another address outside quotes
        // makes the line name more than one sender ("Anna <a@x>, Bernd
        // <b@y>"), whom the answer goes to as the line stands.
        bool quoted = false;
        for (qsizetype i = 0; i < open; ++i) {
            const QChar ch = line.at(i);
            if (ch == u'\\' && quoted)
                ++i;
            else if (ch == u'"')
                quoted = !quoted;
            else if (!quoted && (ch == u',' || ch == u'<' || ch == u'>'))
                return QString();
        }
        line = line.mid(open + 1, line.size() - open - 2);
    }
    return isAddress(line) ? line : QString();
}

std::optional<QString> GatewayAnswerRecipient(const QString &text)
{
    if (const QString address = GatewaySenderAddress(text); !address.isEmpty())
        return address;
    return vonLine(text);
}

Reply::Reply(Session &s) : QMainWindow(nullptr, platform::windowFlags(Qt::Window, kComposingWindowFrame)), m_s(s)
{
    SetWindowFrame(this, kComposingWindowFrame);
    setObjectName(QStringLiteral("Reply"));
    setWindowTitle(QStringLiteral("Email Antwort"));
    NameWindowForScreenReaders(this);
    setWindowIcon(replyIcon());
    buildControls();
    buildMenus();
    resize(Surface->width(), Surface->height() + menuBar()->sizeHint().height());

    // Load.
    CenterOnScreen(this);
    Label4->setText(QStringLiteral("An: ") + store::DisplayName(m_s.CurrentUserName));
    applyColorScheme();
    if (m_s.Monitor8514Option) {
        for (QWidget *w : std::initializer_list<QWidget *>{MsgDate, MsgFrom, MsgSubj, MsgText, ReplyText}) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
    }
}

Reply::~Reply()
{
    if (m_s.windows && m_s.windows->reply == this)
        m_s.windows->reply = nullptr;
}

void Reply::buildControls()
{
    Surface = new PaintSurface(this);
    Surface->setObjectName(QStringLiteral("ReplySurface"));
    Surface->resize(platform::twipsSize(kSurfaceWidth, kSurfaceHeight));
    Surface->setAutoFillBackground(true);
    SetColour(Surface, QPalette::Window, kSurfaceColour);
    Surface->onPaint = [this](QPainter &p) { paintFrames(p); };
    setCentralWidget(Surface);

    // Created in focus order, ReplyText and MsgText first: the other
    // controls take no focus from Tab.
    ReplyText = MakeTextField(Surface, "ReplyText", kCyan, kBlack);
    platform::placeTwips(ReplyText, 252, 3552, 7176, 2196);
    MsgText = MakeTextField(Surface, "MsgText", kGrey, kCyan);
    platform::placeTwips(MsgText, 240, 1800, 7188, 1416);
    MsgText->setAccessibleName(QStringLiteral("Mitteilung")); // no label stands beside it
    MsgText->setAccessibleDescription(QStringLiteral("Text der beantworteten Mitteilung"));
    new ReadOnlyPane(MsgText);
    setTabOrder(ReplyText, MsgText);

    Label4 = MakeLabel(Surface, "Label4", QStringLiteral("An: MyUserName"));
    platform::placeTwips(Label4, 240, 240, 3132, 252);
    ArchiveCheck = MakeCheckBox(Surface, "ArchiveCheck", QStringLiteral("Archiviere Mitteilung nach Antwort"));
    platform::placeTwips(ArchiveCheck, 4320, 360, 3072, 252);
    Label1 = MakeLabel(Surface, "Label1", QStringLiteral("Datum:"), kDialogFont, kRightAligned);
    platform::placeTwips(Label1, 180, 600, 612, 252);
    MsgDate = field(Surface, "MsgDate");
    platform::placeTwips(MsgDate, 840, 600, 840, 228);
    NameByLabel(MsgDate, Label1);
    DeleteCheck = MakeCheckBox(Surface, "DeleteCheck", QStringLiteral("Lösche Mitteilung nach Antwort"));
    platform::placeTwips(DeleteCheck, 4320, 660, 3072, 252);
    AttachCheck = MakeCheckBox(Surface, "AttachCheck", QStringLiteral("Verbinde Datei"));
    platform::placeTwips(AttachCheck, 4320, 960, 2952, 252);
    Label8 = MakeLabel(Surface, "Label8", QStringLiteral("Von:"), kDialogFont, kRightAligned);
    platform::placeTwips(Label8, 300, 1020, 516, 228);
    MsgFrom = field(Surface, "MsgFrom");
    platform::placeTwips(MsgFrom, 840, 1020, 3132, 228);
    NameByLabel(MsgFrom, Label8);
    Label3 = MakeLabel(Surface, "Label3", QStringLiteral("Betr.:"), kDialogFont, kRightAligned);
    platform::placeTwips(Label3, 300, 1416, 492, 276);
    MsgSubj = field(Surface, "MsgSubj");
    platform::placeTwips(MsgSubj, 840, 1440, 6576, 228);
    NameByLabel(MsgSubj, Label3);
    Label2 = MakeLabel(Surface, "Label2", QStringLiteral("Antwort:"));
    platform::placeTwips(Label2, 240, 3300, 696, 240);
    NameByLabel(ReplyText, Label2);
    SendButton = MakeButton(Surface, "SendButton", QStringLiteral("Senden"), TabStop::No);
    platform::placeTwips(SendButton, 240, 6240, 3492, 372);
    CancelButton = MakeButton(Surface, "CancelButton", QStringLiteral("&Abbrechen"), TabStop::No);
    // Its access letter is also the one of the menu "&Ansehen"; two owners of
    // Alt+A would leave the key doing nothing. The menu keeps it: opening a
    // menu loses nothing, while cancelling would throw the answer away.
    CancelButton->setShortcut(QKeySequence());
    platform::placeTwips(CancelButton, 3960, 6240, 3492, 372);

    ReplyText->installEventFilter(this);
    MsgText->installEventFilter(this);

    // At most one of the two boxes is ticked. toggled also follows a
    // change the program makes, so that runs the same rule as a click.
    connect(ArchiveCheck, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked && DeleteCheck->isChecked())
            DeleteCheck->setChecked(false);
    });
    connect(DeleteCheck, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked && ArchiveCheck->isChecked())
            ArchiveCheck->setChecked(false);
    });
    connect(AttachCheck, &QCheckBox::toggled, this, [this](bool ticked) { m_s.AttachMode = ticked; });

    connect(SendButton, &QPushButton::clicked, this, [this] { SendButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { CancelButtonClick(); });
}

void Reply::buildMenus()
{
    QMenuBar *bar = menuBar();

    ID_FILE = bar->addMenu(QStringLiteral("&Datei"));
    ID_FILE->setObjectName(QStringLiteral("ID_FILE"));
    ID_SEND = AddMenuItem(ID_FILE, "ID_SEND", QStringLiteral("&Senden"), QKeySequence(Qt::CTRL | Qt::Key_S));
    ID_EXIT = AddMenuItem(ID_FILE, "ID_EXIT", QStringLiteral("&Abbrechen"));

    // The key names in these captions are text only; the edit keys are the
    // fields' own.
    ID_EDIT = bar->addMenu(QStringLiteral("&Ändern"));
    ID_EDIT->setObjectName(QStringLiteral("ID_EDIT"));
    ID_CUT = AddMenuItem(ID_EDIT, "ID_CUT", QStringLiteral("Cu&t                          Shift+Del"));
    ID_COPY = AddMenuItem(ID_EDIT, "ID_COPY", QStringLiteral("&Kopieren               Ctrl+Ins"));
    ID_PASTE = AddMenuItem(ID_EDIT, "ID_PASTE", QStringLiteral("&Einfügen               Shift+Ins"));
    ID_DEL = AddMenuItem(ID_EDIT, "ID_DEL", QStringLiteral("&Löschen                Del"));

    MenuView = bar->addMenu(QStringLiteral("&Ansehen"));
    MenuView->setObjectName(QStringLiteral("MenuView"));
    ID_MAILBOX = AddMenuItem(MenuView, "ID_MAILBOX", QStringLiteral("&MailBox"));
    ID_MAILFILES = AddMenuItem(MenuView, "ID_MAILFILES", QStringLiteral("Archivierte Mitteilungen"));

    MenuOptions = bar->addMenu(QStringLiteral("&Optionen"));
    MenuOptions->setObjectName(QStringLiteral("MenuOptions"));
    OptionsFixed = AddMenuItem(MenuOptions, "OptionsFixed", QStringLiteral("&Feste Zeichengröße"));
    OptionsFixed->setCheckable(true);

    connect(ID_SEND, &QAction::triggered, this, [this] { SendButtonClick(); });
    connect(ID_EXIT, &QAction::triggered, this, [this] { CancelButtonClick(); });
    connect(ID_EDIT, &QMenu::aboutToShow, this, [this] { UpdateEditMenu(); });
    connect(ID_CUT, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Delete, Qt::ShiftModifier); });
    connect(ID_COPY, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Insert, Qt::ControlModifier); });
    connect(ID_PASTE, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Insert, Qt::ShiftModifier); });
    connect(ID_DEL, &QAction::triggered, this, [this] { sendKeystroke(Qt::Key_Delete, Qt::NoModifier); });
    connect(ID_MAILBOX, &QAction::triggered, this, [this] { ShowMessageList(QStringLiteral("YMM")); });
    connect(ID_MAILFILES, &QAction::triggered, this, [this] { ShowMessageList(QStringLiteral("YMF")); });
    // The item moves its own check mark before it reports the click.
    connect(OptionsFixed, &QAction::triggered, this, [this](bool fixed) { setFixedFonts(fixed); });
}

void Reply::applyColorScheme()
{
    const QList<QWidget *> labels{Label1, Label2, Label3, Label4, Label8};
    const QList<QWidget *> checks{ArchiveCheck, DeleteCheck, AttachCheck};
    const QList<QWidget *> fields{MsgDate, MsgFrom, MsgSubj};
    ApplyColourTable(m_s.ColorScheme, {
                                          // scheme:                             0   1   2   3   4
                                          {{Surface}, QPalette::Window, {{}, 15, 4, 2, 1}},
                                          {labels, QPalette::WindowText, {{}, 0, {}, {}, 15}},
                                          {checks, QPalette::Window, {{}, 15, 4, 2, 1}},
                                          {checks, QPalette::WindowText, {{}, 0, {}, {}, 15}},
                                          {fields, QPalette::Window, {{}, 0, {}, {}, {}}},
                                          {fields, QPalette::WindowText, {{}, 15, 12, 10, 9}},
                                          {{MsgText}, QPalette::Base, {{}, 0, {}, {}, {}}},
                                          {{MsgText}, QPalette::Text, {{}, 15, 12, 10, 9}},
                                          {{ReplyText}, QPalette::Base, {{}, 15, 12, 10, 9}},
                                          {{ReplyText}, QPalette::Text, {{}, {}, {}, {}, 15}},
                                      });
}

void Reply::paintFrames(QPainter &painter)
{
    DrawRaisedGroupFrame(m_s, Label4, ReplyText, painter);
    DrawRaisedGroupFrame(m_s, SendButton, CancelButton, painter);
    for (QWidget *w : std::initializer_list<QWidget *>{MsgDate, MsgFrom, MsgSubj, MsgText, ReplyText})
        DrawSunkenBorder(m_s, w, painter);
    DrawSunkenGroupFrame(m_s, ArchiveCheck, AttachCheck, painter);
}

void Reply::SetAnsweredMessage(const QString &listLine, const QString &listKind)
{
    m_answeredLine = listLine;
    m_answeredFile = listLine.isEmpty() ? QString() : store::ListLineFileName(listLine);
    m_answeredKind = listKind;
    m_answeredSenderId.clear();
    if (m_answeredFile.isEmpty())
        return;
    // A record that cannot be read, or that is no longer the message of the
    // line, leaves no id: the answer then goes by the name shown.
    try {
        const store::PostOffice po = store::EnterPostOffice(m_s);
        const store::MessageRecord m =
            store::ReadMessageHeader(m_s, po.path(m_s.CurrentUserId + u'\\' + m_answeredFile));
        if (isMessageOfLine(m, m_answeredFile, listLine))
            m_answeredSenderId = m.sender;
    } catch (const SystemError &) {
    }
}

void Reply::SetAnsweredText(const QString &text)
{
    const QString gatewayUser = m_s.sys.env.value(kGatewayUserSetting).trimmed();
    const bool fromGateway = !gatewayUser.isEmpty() && !m_answeredSenderId.isEmpty() &&
                             m_answeredSenderId.compare(gatewayUser, Qt::CaseInsensitive) == 0;
    m_remoteAddress = fromGateway ? GatewayAnswerRecipient(text) : std::nullopt;
    // As the editor's remote mode: remote mail takes no file along.
    if (m_remoteAddress)
        AttachCheck->setChecked(false);
    AttachCheck->setEnabled(!m_remoteAddress);
}

// --- the commands -----------------------------------------------------------------

void Reply::showSendError(const QString &text)
{
    m_s.sys.dialogs.messageBox(QStringLiteral("Error in Reply SendButton: ") + text, kProgramTitle, MsgButtons::Ok,
                               MsgIcon::None);
}

void Reply::actOnAnsweredMessage(const FileOperation &fileOperation)
{
    if (m_answeredFile.isEmpty())
        return;
    // One entry for the check and the file step. A post office that cannot
    // be entered is the file step's error, which reports it.
    std::optional<store::PostOffice> po;
    std::optional<SystemError> notEntered;
    try {
        po.emplace(store::EnterPostOffice(m_s));
    } catch (const SystemError &e) {
        notEntered = e;
    }
    // The file behind that name must still be the answered message: once it
    // was deleted, its number can come back with new mail, which must not be
    // archived or deleted in its place. Its list line, read again, tells. A
    // file that is gone is left to the file step, which reports it.
    bool replaced = false;
    try {
        if (po) {
            const store::MessageRecord m =
                store::ReadMessageHeader(m_s, po->path(m_s.CurrentUserId + u'\\' + m_answeredFile));
            replaced = !isMessageOfLine(m, m_answeredFile, m_answeredLine) ||
                       (!m_answeredSenderId.isEmpty() && m.sender != m_answeredSenderId);
        }
    } catch (const SystemError &) {
    }
    if (replaced) {
        m_answeredFile.clear();
        return;
    }
    // The answered message's line, wherever it is now: the user may have
    // selected another one, new mail may have come in. It is made the
    // selected line while its file is still there to be shown.
    const bool listed = SelectMainListLineOf(m_s, m_answeredFile);
    try {
        if (!po)
            throw *notEntered;
        fileOperation(*po, m_s.CurrentUserId + u'\\' + m_answeredFile);
    } catch (const SystemError &e) {
        showSendError(e.text());
    }
    if (listed)
        RemoveSelectedMainListLine(m_s);
    m_answeredFile.clear();
}

void Reply::SendButtonClick()
{
    // The boxes below run nested event loops; a second send must not start
    // inside the first.
    if (m_sending)
        return;
    m_sending = true;
    const HourglassPointer hourglass(this);
    const auto done = qScopeGuard([this] { m_sending = false; });

    // An empty answer: nothing to send, the window closes.
    if (ReplyText->document()->isEmpty()) {
        m_s.sys.dialogs.messageBox(QStringLiteral("Keine Antowrt zu senden."), kProgramTitle, MsgButtons::Ok,
                                   MsgIcon::None);
        CloseReply(m_s);
        return;
    }

    // The answer as typed, every character kept (toPlainText() would turn a
    // no-break space into a blank), with the line ends of a stored body.
    const QString typed = CrLfText(*ReplyText);
    QString body = typed;

    // The attach-file dialog and its note. The file goes to the answered
    // message's sender; cancelling gives up the file only, and the window
    // stays open as it is. A dialog closed without a file sends nothing.
    if (m_s.AttachMode) {
        try {
            ShowAttachFileDialog(m_s, AttachCaller::Reply);
        } catch (const SystemError &e) {
            showSendError(e.text());
        }
        if (!m_s.AttachMode || m_s.AttachedFile.isEmpty())
            return;
        if (m_s.AttachOption) {
            body += QStringLiteral("\r\n\r\n(Verbundene Datei: ") + m_s.AttachedFile.toUpper() + u')';
            setAnswer(body);
        }
    }

    // The answer goes to the sender of the answered message, under the same
    // subject: out through the gateway to the sender's address when the
    // message came in through it; else to the sender's id when it is
    // registered, else by the name shown, else to whom the user picks (and
    // the editor is left alone).
    bool delivered = false;
    if (m_remoteAddress) {
        delivered = SendWANFromWindow(m_s, *m_remoteAddress, MsgSubj->text(), body);
        if (delivered)
            m_s.sys.dialogs.messageBox(kWrittenToOutgoingText, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    } else {
        QString recipient = MsgFrom->text();
        while (recipient.endsWith(u' '))
            recipient.chop(1);
        delivered = SendMailFromWindow(m_s, m_answeredSenderId, recipient, MsgSubj->text(), body);
    }

    // When nothing was delivered the answered message stays as it is, and so
    // does this window, with the answer as it was typed (without the note,
    // which the next try appends again).
    if (!delivered) {
        if (body != typed)
            setAnswer(typed);
        return;
    }

    // Then the answered message moves to the other list ...
    if (ArchiveCheck->isChecked()) {
        const QString kind = m_answeredKind;
        actOnAnsweredMessage([this, kind](const store::PostOffice &po, const QString &path) {
            store::ArchiveMessageFile(m_s, po, path, kind);
        });
    }
    // ... or is deleted.
    if (DeleteCheck->isChecked()) {
        const bool remove =
            m_s.NoConfirmOption || m_s.sys.dialogs.messageBox(QStringLiteral("Mitteilung löschen?"), kProgramTitle,
                                                              MsgButtons::YesNo, MsgIcon::None) == MsgResult::Yes;
        if (remove)
            actOnAnsweredMessage(
                [this](const store::PostOffice &po, const QString &path) { store::RemoveMessageFile(m_s, po, path); });
    }

    // The main window stays as it is.
    CloseReply(m_s);
}

void Reply::setAnswer(const QString &crLfText)
{
    QString text = crLfText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    ReplyText->setPlainText(text);
}

bool Reply::HoldsUnsentText() const
{
    return isVisible() && !ReplyText->document()->isEmpty();
}

bool ConfirmDiscardReply(Session &s)
{
    const Reply *reply = s.windows ? s.windows->reply : nullptr;
    return !reply || !reply->HoldsUnsentText() || AskDiscardMessage(s);
}

void Reply::CancelButtonClick()
{
    if (m_sending || !ConfirmDiscardReply(m_s))
        return;
    hide();
    RestoreMainWindow(m_s);
    CloseReply(m_s);
}

void Reply::ShowMessageList(const QString &kind)
{
    // The window closes with the switch: on "Nein" neither happens.
    if (m_sending || !ConfirmDiscardReply(m_s))
        return;
    ShowMainListOfKind(m_s, kind);
    CloseReply(m_s);
}

void Reply::UpdateEditMenu()
{
    const QPlainTextEdit *focused = ReplyHasFocus ? ReplyText : MsgText;
    const bool selection = focused->textCursor().hasSelection();
    ID_COPY->setEnabled(selection);
    ID_CUT->setEnabled(selection && ReplyHasFocus);
    ID_DEL->setEnabled(selection && ReplyHasFocus);
    const QMimeData *clip = QApplication::clipboard()->mimeData();
    ID_PASTE->setEnabled(ReplyHasFocus && clip && clip->hasText());
}

void Reply::sendKeystroke(int key, Qt::KeyboardModifiers modifiers)
{
    // The field the menu was enabled for: the last of the two that had the
    // focus, even when a click on a box or button took the focus since.
    QPlainTextEdit *target = ReplyHasFocus ? ReplyText : MsgText;
    target->setFocus();
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QCoreApplication::sendEvent(target, &release);
}

void Reply::setFixedFonts(bool fixed)
{
    // Qt never refuses a font: a face that is not installed is replaced by
    // the nearest one, which is the case the toggle passes over in silence.
    for (QPlainTextEdit *t : {MsgText, ReplyText}) {
        const bool bold = t->font().bold();
        if (fixed)
            SetWindowsFont(t, QStringLiteral("Courier New"), 7, bold);
        else
            SetWindowsFont(t, QStringLiteral("Arial"), 9.6, bold);
    }
    OptionsFixed->setChecked(fixed);
}

// --- window events --------------------------------------------------------------

bool Reply::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ReplyText)
            ReplyHasFocus = true;
        else if (watched == MsgText)
            ReplyHasFocus = false;
    }
    return QMainWindow::eventFilter(watched, event);
}

void Reply::closeEvent(QCloseEvent *event)
{
    // Closed from the window's frame: as "Abbrechen", so that a main window
    // the reply command minimized comes back.
    event->ignore();
    CancelButtonClick();
}

// --- life cycle -------------------------------------------------------------------

Reply &LoadReply(Session &s)
{
    if (s.windows && s.windows->reply)
        return *s.windows->reply;
    auto *reply = new Reply(s);
    if (s.windows) {
        s.windows->reply = reply;
        // The window works on the main window's list and does not outlive
        // it; at the end of the program it goes with it.
        if (QWidget *mb = MainWindowOf(s))
            QObject::connect(mb, &QObject::destroyed, reply, [reply] { delete reply; });
    }
    return *reply;
}

void UnloadReply(Session &s)
{
    Reply *reply = s.windows ? s.windows->reply : nullptr;
    if (!reply)
        return;
    reply->hide();
    s.windows->reply = nullptr;
    reply->deleteLater();
}

void CloseReply(Session &s)
{
    Reply *reply = s.windows ? s.windows->reply : nullptr;
    if (!reply)
        return;
    reply->hide();
    if (!s.FastMode)
        UnloadReply(s);
}

void OpenReplyForSelectedMessage(Session &s)
{
    QWidget *mb = MainWindowOf(s);
    if (!mb)
        return;
    // Filling the window would empty an answer being written and turn it to
    // another message. On "Nein" the window only comes forward, still
    // answering its own message, and the main window stays as it is.
    if (!ConfirmDiscardReply(s)) {
        BringComposingWindowForward(*s.windows->reply);
        return;
    }
    Reply *reply = nullptr;
    {
        const HourglassPointer hourglass(mb);
        // Loaded if needed; in the archive view the archive box is unticked and greyed.
        reply = &LoadReply(s);
        if (s.ListKind == u"YMF") {
            reply->ArchiveCheck->setChecked(false);
            reply->ArchiveCheck->setEnabled(false);
        } else {
            reply->ArchiveCheck->setEnabled(true);
        }
        // The message shown, and an empty answer.
        reply->SetAnsweredMessage(SelectedMainListLine(s), s.ListKind);
        reply->MsgDate->setText(s.SelectedDate);
        reply->MsgFrom->setText(s.SelectedSender);
        reply->MsgSubj->setText(s.SelectedSubject);
        const QString answeredText = MainPaneText(s);
        SetMessagePaneText(reply->MsgText, answeredText);
        reply->SetAnsweredText(answeredText);
        reply->Label4->setText(QStringLiteral("An: ") + store::DisplayName(s.CurrentUserName));
        reply->ReplyText->clear();
        // Shown in its normal state, the focus in the answer.
        reply->show();
        reply->setWindowState(reply->windowState() & ~Qt::WindowMinimized);
        reply->raise();
        reply->activateWindow();
        reply->ReplyText->setFocus();
    }
    // The list has (almost) nothing more to show.
    if (MainListLineCount(s) < 2)
        MinimizeMainWindow(s);
}

bool UserIsWriting(const Session &s)
{
    const auto shownNormal = [](const QWidget *w) { return w && w->isVisible() && !w->isMinimized(); };
    return s.windows && (shownNormal(s.windows->editor) || shownNormal(s.windows->reply));
}

} // namespace parcelo
