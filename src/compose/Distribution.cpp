// SPDX-License-Identifier: MIT
// The distribution window; see Distribution.h. Positions and sizes are in
// twips; the lists have no frame of their own, the window paints the frames
// around its two control groups and the lists. Both lists keep their names
// in the order of the registry list: alphabetical without regard to case.
#include "compose/Distribution.h"

#include "compose/AddrBook.h"
#include "compose/Editor.h"
#include "dialogs/Controls.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Registry.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>

#include <optional>

namespace parcelo {

namespace {

// The two colour tables of this window, by the colour each applies to. The
// window's own is applied when it is loaded; the editor's before its
// recipient button shows the window.
struct DistributionColours
{
    SchemeNumbers window, labelText, userBackground, userText, listBackground, listText;
};

const DistributionColours kLoadColours{
    // scheme: 0   1   2   3   4
    {{}, 15, 4, 2, 1},   // window
    {{}, 0, {}, {}, 15}, // labels
    {{}, 15, 12, 10, 9}, // UserName background
    {{}, 0, {}, {}, 15}, // UserName text
    {{}, 0, {}, {}, {}}, // DistribList background
    {{}, 15, 12, 10, 9}, // DistribList text
};

const DistributionColours kEditorColours{
    {{}, 15, 4, 2, 1},    {{}, 0, {}, {}, 15}, {{}, {}, 12, 10, 9},
    {{}, {}, {}, {}, 15}, {{}, {}, {}, {}, 9}, {{}, {}, 12, 10, 15},
};

void applyColours(Distribution &w, int scheme, const DistributionColours &c)
{
    ApplyColourTable(scheme, {
                                 {{&w}, QPalette::Window, c.window},
                                 {{w.Label1, w.Label2}, QPalette::WindowText, c.labelText},
                                 {{w.UserName}, QPalette::Base, c.userBackground},
                                 {{w.UserName}, QPalette::Text, c.userText},
                                 {{w.DistribList}, QPalette::Base, c.listBackground},
                                 {{w.DistribList}, QPalette::Text, c.listText},
                             });
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The id of the user a line of either list stands for.
QString idOf(const QListWidgetItem *item)
{
    return item->data(Qt::UserRole).toString();
}

// Inserts a user's name, with the id behind it, where the registry's order
// puts the name.
void insertSorted(QListWidget *list, const QString &name, const QString &id)
{
    QStringList names = texts(list);
    auto *item = new QListWidgetItem(name);
    item->setData(Qt::UserRole, id);
    list->insertItem(store::InsertRegistryLine(names, name), item);
}

Editor *editorOf(const Session &s)
{
    return s.windows ? s.windows->editor : nullptr;
}

} // namespace

Distribution::Distribution(Session &s) : QDialog(nullptr, platform::windowFlags(Qt::Dialog, kFixedDialogFrame)), m_s(s)
{
    SetWindowFrame(this, kFixedDialogFrame);
    setObjectName(QStringLiteral("Distribution"));
    setWindowTitle(QStringLiteral("Verteiler Liste"));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(5805, 4320));

    // Created in focus order: DistribList, UserName, DoneButton, CancelButton,
    // ClearButton.
    DistribList = MakeList(this, "DistribList", kGrey, kCyan);
    platform::placeTwips(DistribList, 3000, 540, 2532, 2616);
    UserName = MakeList(this, "UserName", kCyan, kBlack);
    platform::placeTwips(UserName, 240, 540, 2532, 2616);
    DoneButton = MakeButton(this, "DoneButton", QStringLiteral("OK"), TabStop::Yes);
    platform::placeTwips(DoneButton, 3840, 3720, 1692, 372);
    DoneButton->setEnabled(false);
    CancelButton = MakeButton(this, "CancelButton", QStringLiteral("Abbrechen"), TabStop::Yes);
    platform::placeTwips(CancelButton, 2040, 3720, 1692, 372);
    ClearButton = MakeButton(this, "ClearButton", QStringLiteral("Lösche Verteiler"), TabStop::Yes);
    platform::placeTwips(ClearButton, 240, 3720, 1692, 372);
    ClearButton->setEnabled(false);
    setTabOrder(DistribList, UserName);
    setTabOrder(UserName, DoneButton);
    setTabOrder(DoneButton, CancelButton);
    setTabOrder(CancelButton, ClearButton);

    Label2 = MakeLabel(this, "Label2", QStringLiteral("Empfänger:"));
    platform::placeTwips(Label2, 240, 240, 2412, 252);
    NameByLabel(UserName, Label2);
    UserName->setAccessibleDescription(QStringLiteral("Emailbenutzer; ein gewählter Name kommt in den Verteiler"));
    Label1 = MakeLabel(this, "Label1", QStringLiteral("Verteiler:"));
    platform::placeTwips(Label1, 3000, 240, 2412, 252);
    NameByLabel(DistribList, Label1);
    DistribList->setAccessibleDescription(QStringLiteral("Die Namen, an die die Mitteilung geht"));

    // A name is chosen when it becomes selected, by mouse or keyboard (the
    // list's taking the focus only sets a current row, which chooses
    // nothing). A click on the name already highlighted changes no
    // selection, yet it chooses the name again (after the list was cleared).
    connect(UserName, &QListWidget::itemClicked, this, [this] { UserNameClick(); });
    connect(UserName, &QListWidget::itemSelectionChanged, this, [this] {
        if (!UserName->selectedItems().isEmpty())
            UserNameClick();
    });
    connect(ClearButton, &QPushButton::clicked, this, &Distribution::ClearButtonClick);
    connect(DoneButton, &QPushButton::clicked, this, &Distribution::DoneButtonClick);
    connect(CancelButton, &QPushButton::clicked, this, &Distribution::CancelButtonClick);

    // 1.1: the window reads no file itself, so it does not enter the post
    // office; the home drive is made current as the window has always made
    // it, and one that has gone is the concern of the commands that follow.
    try {
        store::MakeHomeDriveCurrent(m_s);
    } catch (const platform::SystemError &) {
    }
    // 1.2-1.5: centred, coloured, the 8514 fonts, the list of users.
    CenterOnScreen(this);
    applyColorScheme();
    if (m_s.Monitor8514Option) {
        for (QWidget *w : std::initializer_list<QWidget *>{UserName, DistribList}) {
            QFont f = w->font();
            f.setBold(false);
            w->setFont(f);
        }
    }
    buildUserList();
}

Distribution::~Distribution()
{
    if (m_s.windows && m_s.windows->distribution == this)
        m_s.windows->distribution = nullptr;
}

void Distribution::applyColorScheme()
{
    applyColours(*this, m_s.ColorScheme, kLoadColours);
}

void Distribution::ApplyEditorColorScheme()
{
    applyColours(*this, m_s.ColorScheme, kEditorColours);
}

void Distribution::buildUserList()
{
    // The names as the address book's lines hold them, first to last, each
    // with its id: two users may share a name, and each is reached by the
    // entry chosen. The current user's own line is known by its id (a name
    // longer than the name column is cut there and would not equal the whole
    // name, and another user may have the same name). An entry without a name
    // is a user to be registered again, whom no one can choose by name.
    const QStringList lines =
        m_s.windows && m_s.windows->addrBook ? texts(m_s.windows->addrBook->UserName) : m_s.Registry;
    const QSignalBlocker quiet(UserName);
    for (const QString &line : lines) {
        const QString name = store::RegistryLineName(line);
        const QString id = store::RegistryLineId(line);
        if (name.isEmpty() || id.compare(m_s.CurrentUserId, Qt::CaseInsensitive) == 0)
            continue;
        auto *item = new QListWidgetItem(name, UserName);
        item->setData(Qt::UserRole, id);
    }
}

QStringList Distribution::Entries() const
{
    return texts(DistribList);
}

QStringList Distribution::EntryIds() const
{
    QStringList ids;
    for (int i = 0; i < DistribList->count(); ++i)
        ids << idOf(DistribList->item(i));
    return ids;
}

void Distribution::UserNameClick()
{
    const QListWidgetItem *chosen = UserName->currentItem();
    if (!chosen || !chosen->isSelected())
        return;
    if (!EntryIds().contains(idOf(chosen)))
        insertSorted(DistribList, chosen->text(), idOf(chosen));
    if (DistribList->count() >= 1)
        ClearButton->setEnabled(true);
    if (DistribList->count() > 1)
        DoneButton->setEnabled(true);
}

void Distribution::ClearButtonClick()
{
    DistribList->clear();
    DoneButton->setEnabled(false);
    ClearButton->setEnabled(false);
}

void Distribution::DoneButtonClick()
{
    if (DistribList->count() <= 1) {
        m_s.sys.dialogs.messageBox(QStringLiteral("Keine Verteiler Liste vorhanden!"), kProgramTitle,
                                   platform::MsgButtons::Ok, platform::MsgIcon::None);
        return;
    }
    Editor *editor = editorOf(m_s);
    if (editor)
        editor->MsgTo->setText(QStringLiteral("Verteiler"));
    hide();
    if (editor)
        editor->MsgSubj->setFocus();
}

void Distribution::CancelButtonClick()
{
    m_s.DistributionMode = false;
    m_s.AttachMode = false;
    ClearButtonClick();
    Editor *editor = editorOf(m_s);
    if (editor) {
        editor->DistribCheck->setChecked(false);
        editor->AttachCheck->setChecked(false);
        editor->MsgTo->clear();
    }
    CloseDistribution(m_s);
    if (editor)
        editor->MsgText->setFocus();
}

void Distribution::reject()
{
    // Esc (and closing the window by other means) is the cancel: the editor
    // must not keep a distribution mode without a list.
    CancelButtonClick();
}

void Distribution::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    DrawRaisedGroupFrame(m_s, Label2, DistribList, painter);
    DrawRaisedGroupFrame(m_s, ClearButton, DoneButton, painter);
    DrawSunkenBorder(m_s, UserName, painter);
    DrawSunkenBorder(m_s, DistribList, painter);
}

// --- life cycle ---------------------------------------------------------------------

Distribution &LoadDistribution(Session &s)
{
    Q_ASSERT(s.windows);
    if (!s.windows->distribution)
        s.windows->distribution = new Distribution(s);
    return *s.windows->distribution;
}

void UnloadDistribution(Session &s)
{
    Distribution *window = s.windows ? s.windows->distribution : nullptr;
    if (!window)
        return;
    window->hide();
    s.windows->distribution = nullptr;
    window->deleteLater();
}

void CloseDistribution(Session &s)
{
    Distribution *window = s.windows ? s.windows->distribution : nullptr;
    if (!window)
        return;
    window->hide();
    if (!s.FastMode)
        UnloadDistribution(s);
}

} // namespace parcelo
