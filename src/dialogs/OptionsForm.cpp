// SPDX-License-Identifier: MIT
// The options window; see OptionsForm.h. Positions and sizes are in twips.
// The controls map one to one onto the options, except "Schwarz/Weiß
// Monitor", which stands for colour scheme 1: unticking it returns to the
// standard colours only from that scheme, so a chosen scheme of reds, greens
// or blues survives an "OK" with the box unticked.
#include "dialogs/OptionsForm.h"

#include "dialogs/Controls.h"
#include "dialogs/Modal.h"
#include "dialogs/WindowHelpers.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"

#include <QCheckBox>
#include <QFocusEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <optional>

namespace parcelo {

namespace {

constexpr int kMonochrome = 1;

// Colours by scheme 0-4, as palette numbers: white, dark red, dark green and
// dark blue surfaces; black text on white, white on blue.
const SchemeNumbers kSurface{{}, 15, 4, 2, 1};
const SchemeNumbers kText{{}, 0, {}, {}, 15};

// An option button in the look of the check boxes: on the window's colours.
QRadioButton *makeOptionButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setBackgroundRole(QPalette::Window);
    b->setForegroundRole(QPalette::WindowText);
    b->setAutoFillBackground(true);
    SetColour(b, QPalette::Window, kSurfaceColour);
    SetColour(b, QPalette::WindowText, kBlack);
    SetWindowsFont(b, kDialogFont.name, kDialogFont.points, kDialogFont.bold);
    return b;
}

} // namespace

OptionsForm::OptionsForm(Session &s) : QDialog(nullptr, platform::windowFlags(Qt::Dialog, kFixedDialogFrame)), m_s(s)
{
    SetWindowFrame(this, kFixedDialogFrame);
    setObjectName(QStringLiteral("OptionsForm"));
    setWindowTitle(QStringLiteral("Email Optionen"));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(3870, 4920));

    FasterOption = makeOptionButton(this, "FasterOption", QStringLiteral("Schnellere Performance"));
    platform::placeTwips(FasterOption, 240, 240, 3372, 252);
    SlowerOption = makeOptionButton(this, "SlowerOption", QStringLiteral("Nutze geringe Windows Recourcen"));
    platform::placeTwips(SlowerOption, 240, 600, 3372, 372);
    FasterOption->setChecked(true);

    const auto check = [this](const char *name, const QString &text, int top, bool ticked) {
        QCheckBox *c = MakeCheckBox(this, name, text);
        platform::placeTwips(c, 240, top, 3372, 252);
        // Here the keyboard reaches every box.
        c->setFocusPolicy(Qt::StrongFocus);
        c->setChecked(ticked);
        return c;
    };
    PopUpCheck = check("PopUpCheck", QStringLiteral("Hinweis beim Nachrichteneingang"), 1440, true);
    DistCheck = check("DistCheck", QStringLiteral("Hinzufügen einer Verteilerliste"), 1800, false);
    AttachCheck = check("AttachCheck", QStringLiteral("Hinweis beim Versand einer Datei"), 2160, false);
    NoConfirmCheck = check("NoConfirmCheck", QStringLiteral("Keine Löschbestätigung"), 2520, false);
    An8514Check = check("An8514Check", QStringLiteral("8514 Monitor"), 3240, false);
    MonoChromeCheck = check("MonoChromeCheck", QStringLiteral("Schwarz/Weiß Monitor"), 3600, false);

    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Abbrechen"), TabStop::Yes);
    platform::placeTwips(CancelButton, 240, 4320, 1572, 372);
    Command1 = MakeButton(this, "Command1", QStringLiteral("OK"), TabStop::Yes);
    platform::placeTwips(Command1, 2040, 4320, 1572, 372);

    // Tab enters the option group once (Qt passes over the group's second
    // button) and then stops on the button chosen, as the arrow keys move
    // the choice.
    for (QRadioButton *b : {FasterOption, SlowerOption})
        b->installEventFilter(this);

    QWidget *const order[] = {Command1,    CancelButton, SlowerOption, FasterOption,    NoConfirmCheck,
                              AttachCheck, DistCheck,    PopUpCheck,   MonoChromeCheck, An8514Check};
    for (std::size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);

    // The two monitor types exclude each other. A box the program ticks
    // reacts as one the user ticks, so this follows every change to ticked.
    connect(An8514Check, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked && MonoChromeCheck->isChecked())
            MonoChromeCheck->setChecked(false);
    });
    connect(MonoChromeCheck, &QCheckBox::toggled, this, [this](bool ticked) {
        if (ticked && An8514Check->isChecked())
            An8514Check->setChecked(false);
    });
    connect(Command1, &QPushButton::clicked, this, &OptionsForm::Command1Click);
    connect(CancelButton, &QPushButton::clicked, this, &OptionsForm::CancelButtonClick);

    load();
}

OptionsForm::~OptionsForm()
{
    if (m_s.windows && m_s.windows->optionsForm == this)
        m_s.windows->optionsForm = nullptr;
}

void OptionsForm::load()
{
    // The options file is the one in the post office, where the colour menu
    // writes it too. A post office that cannot be entered leaves the file
    // unread, as silently as a missing one.
    std::optional<store::PostOffice> po;
    try {
        po.emplace(store::EnterPostOffice(m_s));
    } catch (const platform::SystemError &) {
    }
    CenterOnScreen(this);
    // A new user has no options file: the options and the controls keep
    // their first values.
    if (po && startup::ReadOptionsFile(m_s, *po))
        RefreshOptionControls();
}

void OptionsForm::RefreshOptionControls()
{
    (m_s.FastMode ? FasterOption : SlowerOption)->setChecked(true);
    PopUpCheck->setChecked(m_s.PopUpOption);
    DistCheck->setChecked(m_s.DistOption);
    AttachCheck->setChecked(m_s.AttachOption);
    NoConfirmCheck->setChecked(m_s.NoConfirmOption);
    An8514Check->setChecked(m_s.Monitor8514Option);
    MonoChromeCheck->setChecked(m_s.ColorScheme == kMonochrome);
    applyColorScheme();
}

void OptionsForm::applyColorScheme()
{
    const QList<QWidget *> controls = {FasterOption, SlowerOption,   PopUpCheck,  DistCheck,
                                       AttachCheck,  NoConfirmCheck, An8514Check, MonoChromeCheck};
    ApplyColourTable(m_s.ColorScheme, {
                                          {{this}, QPalette::Window, kSurface},
                                          {controls, QPalette::Window, kSurface},
                                          {controls, QPalette::WindowText, kText},
                                      });
}

void OptionsForm::storeOptions()
{
    // The check boxes into the options; the colour scheme and the 8514
    // choice are compared with what they were before.
    m_s.FastMode = FasterOption->isChecked();
    const bool old8514 = m_s.Monitor8514Option;
    const int oldScheme = m_s.ColorScheme;
    m_s.PopUpOption = PopUpCheck->isChecked();
    m_s.DistOption = DistCheck->isChecked();
    m_s.AttachOption = AttachCheck->isChecked();
    m_s.NoConfirmOption = NoConfirmCheck->isChecked();
    m_s.Monitor8514Option = An8514Check->isChecked();
    if (MonoChromeCheck->isChecked()) {
        m_s.ColorScheme = kMonochrome;
        SetColorMenuEnabled(m_s, false);
    } else {
        if (m_s.ColorScheme == kMonochrome)
            m_s.ColorScheme = 0;
        SetColorMenuEnabled(m_s, true);
    }
    // 5: replaced whole, or not at all, in the post office.
    startup::WriteOptionsFile(m_s, store::EnterPostOffice(m_s));
    // 6: the colours and fonts of the other windows follow when they are next
    // created; nothing is recoloured now.
    if (m_s.ColorScheme != oldScheme || m_s.Monitor8514Option != old8514)
        m_s.sys.dialogs.messageBox(QStringLiteral("Your monitor preference has been set and will take effect") +
                                       QStringLiteral(" the next time you run Parcelo."),
                                   kProgramTitle, platform::MsgButtons::Ok, platform::MsgIcon::None);
}

void OptionsForm::Command1Click()
{
    try {
        storeOptions();
    } catch (const platform::SystemError &e) {
        m_s.sys.dialogs.messageBox(QStringLiteral("Error in setting options: ") + e.text(), kProgramTitle,
                                   platform::MsgButtons::Ok, platform::MsgIcon::None);
    }
    // 7: in low-resource mode nothing stays loaded that is not in use, from
    // this moment on. A shown editor or reply window with typed text goes
    // only on "Ja", the editor asked first; an editor kept keeps its
    // distribution list, which holds the recipients of its message.
    if (m_s.FastMode) {
        hide();
        return;
    }
    if (ConfirmDiscardEditor(m_s)) {
        UnloadDistribution(m_s);
        UnloadEditor(m_s);
    }
    if (ConfirmDiscardReply(m_s))
        UnloadReply(m_s);
    UnloadSendFileForm(m_s);
    UnloadViewAttach(m_s);
    UnloadOptionsForm(m_s);
}

void OptionsForm::CancelButtonClick()
{
    RefreshOptionControls();
    hide();
    if (!m_s.FastMode)
        UnloadOptionsForm(m_s);
}

void OptionsForm::reject()
{
    // Esc is "Abbrechen".
    CancelButtonClick();
}

void OptionsForm::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    DrawRaisedGroupFrame(m_s, FasterOption, SlowerOption, painter);
    DrawRaisedGroupFrame(m_s, PopUpCheck, NoConfirmCheck, painter);
    DrawRaisedGroupFrame(m_s, CancelButton, Command1, painter);
    DrawRaisedGroupFrame(m_s, An8514Check, MonoChromeCheck, painter);
}

void OptionsForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    Command1->setFocus();
}

void OptionsForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Command1->setFocus();
}

// --- life cycle ---------------------------------------------------------------------

OptionsForm &LoadOptionsForm(Session &s)
{
    Q_ASSERT(s.windows);
    if (!s.windows->optionsForm)
        s.windows->optionsForm = new OptionsForm(s);
    return *s.windows->optionsForm;
}

void UnloadOptionsForm(Session &s)
{
    OptionsForm *window = s.windows ? s.windows->optionsForm : nullptr;
    if (!window)
        return;
    window->hide();
    s.windows->optionsForm = nullptr;
    window->deleteLater();
}

void OpenOptionsDialog(Session &s)
{
    HourglassPointer hourglass(MainWindowOf(s));
    ShowModal(s, LoadOptionsForm(s));
}

bool OptionsForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn) {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        auto *button = qobject_cast<QRadioButton *>(watched);
        QRadioButton *chosen = FasterOption->isChecked() ? FasterOption : SlowerOption;
        if (button && button != chosen && chosen->isChecked() &&
            (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)) {
            chosen->setFocus(reason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace parcelo
