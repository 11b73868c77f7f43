// The distribution window; see Distribution.h. Positions and sizes are in
// twips; the lists have no frame of their own, the window paints the frames
// around its two control groups and the lists. Both lists keep their names
// in the order of the registry list: alphabetical without regard to case.
#include "compose/Distribution.h"

#include "app/Session.h"
#include "compose/AddrBook.h"
#include "compose/Editor.h"
#include "dialogs/WindowHelpers.h"
#include "mainwindow/WindowSet.h"
#include "platform/GuiUnits.h"
#include "platform/SystemError.h"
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

const QColor kSurfaceColour(192, 192, 192);
const QColor kCyan(0, 255, 255);
const QColor kGrey(128, 128, 128);
const QColor kBlack(0, 0, 0);

// One row of a colour table of this window, in palette numbers; an empty
// field leaves the property as it is.
struct SchemeRow
{
    std::optional<int> window, labelText, userBackground, userText, listBackground, listText;
};

// The window's own table, applied when it is loaded.
const SchemeRow kLoadSchemes[] = {
    /* 0 */ {},
    /* 1 */ {15, 0, 15, 0, 0, 15},
    /* 2 */ {4, {}, 12, {}, {}, 12},
    /* 3 */ {2, {}, 10, {}, {}, 10},
    /* 4 */ {1, 15, 9, 15, {}, 9},
};

// The editor's table, applied before its recipient button shows the window.
const SchemeRow kEditorSchemes[] = {
    /* 0 */ {},
    /* 1 */ {15, 0, {}, {}, {}, {}},
    /* 2 */ {4, {}, 12, {}, {}, 12},
    /* 3 */ {2, {}, 10, {}, {}, 10},
    /* 4 */ {1, 15, 9, 15, 9, 15},
};

QListWidget *nameList(QWidget *parent, const char *name, const QColor &background, const QColor &text)
{
    auto *l = new QListWidget(parent);
    l->setObjectName(QLatin1String(name));
    l->setFrameShape(QFrame::NoFrame);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setTextElideMode(Qt::ElideNone);
    SetWindowsFont(l, QStringLiteral("Courier New"), 9, true);
    SetColour(l, QPalette::Base, background);
    SetColour(l, QPalette::Text, text);
    return l;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    SetWindowsFont(b, QStringLiteral("MS Sans Serif"), 8.25, true);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAttribute(Qt::WA_TranslucentBackground);
    SetColour(l, QPalette::WindowText, kBlack);
    SetWindowsFont(l, QStringLiteral("MS Sans Serif"), 8.25, true);
    return l;
}

QStringList texts(const QListWidget *list)
{
    QStringList out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Inserts a name where the registry's order puts it.
void insertSorted(QListWidget *list, const QString &name)
{
    QStringList names = texts(list);
    list->insertItem(store::InsertRegistryLine(names, name), name);
}

Editor *editorOf(const Session &s)
{
    return s.windows ? s.windows->editor : nullptr;
}

} // namespace

Distribution::Distribution(Session &s)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_s(s)
{
    setObjectName(QStringLiteral("Distribution"));
    setWindowTitle(QStringLiteral("Verteiler Liste"));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(5805, 4320));

    // Created in focus order: DistribList, UserName, DoneButton, CancelButton,
    // ClearButton.
    DistribList = nameList(this, "DistribList", kGrey, kCyan);
    platform::placeTwips(DistribList, 3000, 540, 2532, 2616);
    UserName = nameList(this, "UserName", kCyan, kBlack);
    platform::placeTwips(UserName, 240, 540, 2532, 2616);
    DoneButton = button(this, "DoneButton", QStringLiteral("OK"));
    platform::placeTwips(DoneButton, 3840, 3720, 1692, 372);
    DoneButton->setEnabled(false);
    CancelButton = button(this, "CancelButton", QStringLiteral("Abbrechen"));
    platform::placeTwips(CancelButton, 2040, 3720, 1692, 372);
    ClearButton = button(this, "ClearButton", QStringLiteral("Lösche Verteiler"));
    platform::placeTwips(ClearButton, 240, 3720, 1692, 372);
    ClearButton->setEnabled(false);
    setTabOrder(DistribList, UserName);
    setTabOrder(UserName, DoneButton);
    setTabOrder(DoneButton, CancelButton);
    setTabOrder(CancelButton, ClearButton);

    Label2 = label(this, "Label2", QStringLiteral("Empfänger:"));
    platform::placeTwips(Label2, 240, 240, 2412, 252);
    Label1 = label(this, "Label1", QStringLiteral("Verteiler:"));
    platform::placeTwips(Label1, 3000, 240, 2412, 252);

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

    // 1.1: the window reads no file itself; the drive is made current for
    // the commands that follow it, and one that has gone is their concern.
    try {
        if (!m_s.HomeDrive.isEmpty())
            m_s.sys.fs.changeDrive(m_s.HomeDrive.at(0));
    } catch (const platform::SystemError &) {
    }
    // 1.2-1.5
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
    if (m_s.ColorScheme < 0 || m_s.ColorScheme >= int(std::size(kLoadSchemes)))
        return;
    const SchemeRow &row = kLoadSchemes[m_s.ColorScheme];
    SetPaletteNumber(this, QPalette::Window, row.window);
    SetPaletteNumber(Label1, QPalette::WindowText, row.labelText);
    SetPaletteNumber(Label2, QPalette::WindowText, row.labelText);
    SetPaletteNumber(UserName, QPalette::Base, row.userBackground);
    SetPaletteNumber(UserName, QPalette::Text, row.userText);
    SetPaletteNumber(DistribList, QPalette::Base, row.listBackground);
    SetPaletteNumber(DistribList, QPalette::Text, row.listText);
}

void Distribution::ApplyEditorColorScheme()
{
    if (m_s.ColorScheme < 0 || m_s.ColorScheme >= int(std::size(kEditorSchemes)))
        return;
    const SchemeRow &row = kEditorSchemes[m_s.ColorScheme];
    SetPaletteNumber(this, QPalette::Window, row.window);
    SetPaletteNumber(Label1, QPalette::WindowText, row.labelText);
    SetPaletteNumber(Label2, QPalette::WindowText, row.labelText);
    SetPaletteNumber(UserName, QPalette::Base, row.userBackground);
    SetPaletteNumber(UserName, QPalette::Text, row.userText);
    SetPaletteNumber(DistribList, QPalette::Base, row.listBackground);
    SetPaletteNumber(DistribList, QPalette::Text, row.listText);
}

void Distribution::buildUserList()
{
    // The names as the address book's lines hold them, first to last. The
    // current user's own line is known by its id as well: a name longer than
    // the name column is cut there and would not equal the whole name.
    const QStringList lines =
        m_s.windows && m_s.windows->addrBook ? texts(m_s.windows->addrBook->UserName) : m_s.Registry;
    const QSignalBlocker quiet(UserName);
    for (const QString &line : lines) {
        const QString name = store::RegistryLineName(line);
        const bool own = name == m_s.CurrentUserName ||
                         store::RegistryLineId(line).compare(m_s.CurrentUserId, Qt::CaseInsensitive) == 0;
        if (!own)
            UserName->addItem(name);
    }
}

QStringList Distribution::Entries() const
{
    return texts(DistribList);
}

void Distribution::UserNameClick()
{
    const QListWidgetItem *chosen = UserName->currentItem();
    if (!chosen || !chosen->isSelected())
        return;
    if (!Entries().contains(chosen->text()))
        insertSorted(DistribList, chosen->text());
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
