// SPDX-License-Identifier: MIT
// The address book and the two start-up steps that use it; see AddrBook.h.
// Positions and sizes are in twips; the list has no frame of its own, the
// window paints the frames around its two control groups and the list.
#include "compose/AddrBook.h"

#include "dialogs/Controls.h"
#include "dialogs/Modal.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiUnits.h"
#include "session/Session.h"
#include "store/Registry.h"

#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>

#include <optional>

namespace parcelo {

AddrBook::AddrBook(Session &s, QWidget *parent)
    : QDialog(parent, platform::windowFlags(Qt::Dialog, kFixedDialogFrame)), m_s(s)
{
    SetWindowFrame(this, kFixedDialogFrame);
    setObjectName(QStringLiteral("AddrBook"));
    setWindowTitle(QStringLiteral("Empfänger"));
    setAutoFillBackground(true);
    SetColour(this, QPalette::Window, kSurfaceColour);
    setFixedSize(platform::twipsSize(3150, 4335));

    // Created in focus order: ID_CANCEL, ID_OK, UserName.
    ID_CANCEL = MakeButton(this, "ID_CANCEL", QStringLiteral("&Abbrechen"), TabStop::Yes);
    platform::placeTwips(ID_CANCEL, 1800, 3720, 1092, 372);

    ID_OK = MakeButton(this, "ID_OK", QStringLiteral("&OK"), TabStop::Yes);
    platform::placeTwips(ID_OK, 240, 3720, 1092, 372);
    ID_OK->setDefault(true);
    ID_OK->setEnabled(false);

    // Only the name column shows; the id beyond it is cut, not elided.
    UserName = MakeList(this, "UserName", kCyan, kBlack);
    platform::placeTwips(UserName, 240, 540, 2652, 2616);

    Label1 = MakeLabel(this, "Label1", QStringLiteral("Emailbenutzer:"));
    platform::placeTwips(Label1, 240, 240, 2532, 252);
    NameByLabel(UserName, Label1);
    UserName->setAccessibleDescription(QStringLiteral("Alle Emailbenutzer, nach Namen geordnet"));

    setTabOrder(ID_CANCEL, ID_OK);
    setTabOrder(ID_OK, UserName);

    connect(UserName, &QListWidget::itemSelectionChanged, this, [this] {
        if (!UserName->selectedItems().isEmpty())
            ID_OK->setEnabled(true);
    });
    // A click on the line that is highlighted already changes no selection,
    // yet it is a choice: after start-up disabled OK again, it enables it.
    connect(UserName, &QListWidget::itemClicked, this, [this] { ID_OK->setEnabled(true); });
    connect(UserName, &QListWidget::itemDoubleClicked, this, [this] { OkClick(); });
    connect(ID_OK, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(ID_CANCEL, &QPushButton::clicked, this, [this] { CancelClick(); });

    CenterOnScreen(this);
}

void FitAddressBookToFont(Session &s)
{
    if (AddrBook *book = s.windows ? s.windows->addrBook : nullptr)
        FitListWindowToFont(s, *book, *book->UserName, *book->ID_CANCEL);
}

QWidget *AddressBookList(const Session &s)
{
    return s.windows && s.windows->addrBook ? s.windows->addrBook->UserName : nullptr;
}

void AddrBook::FillFromRegistry()
{
    UserName->clear();
    UserName->addItems(m_s.Registry);
    UserName->setCurrentRow(-1);
    UserName->clearSelection();
    ID_OK->setEnabled(false);
}

void AddrBook::ApplyColorScheme(bool withListBackground)
{
    ApplyColourTable(
        m_s.ColorScheme,
        {
            // scheme:                                  0   1   2   3   4
            {{this}, QPalette::Window, {{}, 15, 4, 2, 1}},
            {{UserName}, QPalette::Base, {{}, withListBackground ? std::optional<int>(15) : std::nullopt, 12, 10, 9}},
            {{UserName}, QPalette::Text, {{}, {}, {}, {}, 15}},
            {{Label1}, QPalette::WindowText, {{}, 0, {}, {}, 15}},
        });
}

void AddrBook::OkClick()
{
    const QListWidgetItem *item = UserName->currentItem();
    const QString line = item && item->isSelected() ? item->text() : QString();
    m_s.PickedUserName = store::RegistryLineName(line);
    m_s.PickedUserId = store::RegistryLineId(line);
    done(Accepted);
}

void AddrBook::CancelClick()
{
    m_s.PickedUserName.clear();
    m_s.PickedUserId.clear();
    done(Rejected);
}

void AddrBook::reject()
{
    CancelClick();
}

void AddrBook::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    DrawRaisedGroupFrame(m_s, Label1, UserName, painter);
    DrawRaisedGroupFrame(m_s, ID_OK, ID_CANCEL, painter);
    DrawSunkenBorder(m_s, UserName, painter);
}

void RunLoginDialog(Session &s)
{
    AddrBook *book = s.windows ? s.windows->addrBook : nullptr;
    if (!book)
        return;
    const QString caption = book->windowTitle();
    book->setWindowTitle(QStringLiteral("Parcelo Log-in"));
    FitAddressBookToFont(s);
    SetFrameHighlight(s, QColor(255, 255, 255));
    ShowModal(s, *book);
    book->setWindowTitle(caption);
}

void PickRecipientInAddressBook(Session &s)
{
    AddrBook *book = s.windows ? s.windows->addrBook : nullptr;
    if (!book) {
        s.PickedUserName.clear();
        s.PickedUserId.clear();
        return;
    }
    book->ApplyColorScheme(true);
    FitAddressBookToFont(s);
    ShowModal(s, *book);
}

std::optional<store::RegisteredUser> ChooseRecipient(Session &s, const QString &id, const QString &name, bool *picked)
{
    if (picked)
        *picked = false;
    if (std::optional<store::RegisteredUser> named = store::ResolveRecipient(s, id, name))
        return named;
    // A choice left from an earlier pick must not stand in for this one.
    s.PickedUserName.clear();
    s.PickedUserId.clear();
    PickRecipientInAddressBook(s);
    if (s.PickedUserName.isEmpty())
        return std::nullopt;
    if (picked)
        *picked = true;
    return store::RegisteredUser{s.PickedUserName, s.PickedUserId};
}

void PrepareAddressBook(Session &s)
{
    AddrBook *book = s.windows ? s.windows->addrBook : nullptr;
    if (!book)
        return;
    const bool keepOwn = s.sys.env.value(QStringLiteral("EMAS")).compare(u"YES", Qt::CaseInsensitive) == 0;
    if (!keepOwn) {
        // The user's own entry is the one of the user's id: another user may
        // have registered the same name.
        for (int i = 0; i < s.Registry.size(); ++i) {
            if (store::RegistryLineId(s.Registry.at(i)).compare(s.CurrentUserId, Qt::CaseInsensitive) == 0) {
                // The list shows the registry line for line, so the entry
                // sits at the same row there.
                const QString line = s.Registry.takeAt(i);
                if (i < book->UserName->count() && book->UserName->item(i)->text() == line)
                    delete book->UserName->takeItem(i);
                break;
            }
        }
    }
    book->ID_OK->setEnabled(false);
    book->ApplyColorScheme(false);
}

} // namespace parcelo
