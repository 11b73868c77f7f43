// SPDX-License-Identifier: MIT
// Display preferences of the main window; see DisplayPreferences.h.
#include "mainwindow/DisplayPreferences.h"

#include "dialogs/Controls.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

namespace parcelo {

namespace {

// The main window's colour table, by the colour each applies to; the last
// three columns are the frames' light edges, the colour item that carries
// the check (none: the menu unchanged) and whether "Farben" is disabled.
const SchemeNumbers kWindow{{}, 15, 4, 2, 1};
const SchemeNumbers kListBackground{{}, 15, 12, 10, 9};
const SchemeNumbers kListText{{}, {}, {}, {}, 15};
const SchemeNumbers kPaneBackground{{}, 0, {}, {}, {}};
const SchemeNumbers kPaneText{{}, 15, 12, 10, 9};
const SchemeNumbers kLabelText{{}, 0, {}, {}, 15};
const SchemeNumbers kFrameHighlight{15, 0, 13, 14, 11};
// Here 0 is a real entry, the menu item number 0, while {} stands for no entry and leaves the
// ticks as they are.
const SchemeNumbers kTicked{{}, 0, 2, 3, 4};
constexpr int kSchemeWithoutColourMenu = 1;

// Each number here needs its own case in ColorItem, since tick() uses the returned action without
// a null check. 1 is absent because no menu item stands for it.
const int kColourItems[] = {0, 2, 3, 4};

// Makes the four items exclusive by setting every one of them: with 3, ColorGreens is checked and
// the other three are cleared. A number outside the list, such as 1, clears all four.
void tick(MailBox &w, int scheme)
{
    for (int item : kColourItems)
        ColorItem(w, item)->setChecked(item == scheme);
}

} // namespace

// Returns null for 1 and for any number outside the menu, so a caller with an unchecked number
// must test the result.
QAction *ColorItem(MailBox &w, int scheme)
{
    switch (scheme) {
    case 0:
        return w.ColorDefault;
    case 2:
        return w.ColorReds;
    case 3:
        return w.ColorGreens;
    case 4:
        return w.ColorBlues;
    default:
        return nullptr;
    }
}

// Reads the scheme from the session and changes only the widgets. Where a table has no entry for
// the scheme, the frame highlight or the ticks stay as they were.
void ApplyColorScheme(Session &s, MailBox &w)
{
    const int scheme = s.ColorScheme;
    ApplyColourTable(scheme, {
                                 {{w.centralWidget()}, QPalette::Window, kWindow},
                                 {{w.MailList}, QPalette::Base, kListBackground},
                                 {{w.MailList}, QPalette::Text, kListText},
                                 {{w.MsgText}, QPalette::Base, kPaneBackground},
                                 {{w.MsgText}, QPalette::Text, kPaneText},
                                 {{w.Label3, w.Label1}, QPalette::WindowText, kLabelText},
                             });
    if (const auto highlight = kFrameHighlight.of(scheme))
        SetFrameHighlight(s, PaletteColor(*highlight));
    if (const auto ticked = kTicked.of(scheme))
        tick(w, *ticked);
    if (scheme == kSchemeWithoutColourMenu)
        w.OptionsColors->setEnabled(false);
}

// The lists and labels change typeface but keep their own point size. The message pane keeps its
// typeface and only loses its bold, which SetFixedFont then carries on, as it takes the weight
// from the pane.
void Apply8514Fonts(Session &s, MailBox &w)
{
    const auto to8514 = [](QWidget *control) {
        SetWindowsFont(control, QStringLiteral("8514oem"), control->font().pointSizeF(), false);
    };
    to8514(w.MailList);
    to8514(w.Label3);
    to8514(w.Label1);
    if (QWidget *book = AddressBookList(s))
        to8514(book);
    QFont pane = w.MsgText->font();
    pane.setBold(false);
    w.MsgText->setFont(pane);
}

void SetFixedFont(MailBox &w, bool fixed)
{
    // Read before the font is replaced, so that switching between the two typefaces keeps the
    // pane's weight.
    const bool bold = w.MsgText->font().bold();
    if (fixed)
        SetWindowsFont(w.MsgText, QStringLiteral("Courier New"), 7, bold);
    else
        SetWindowsFont(w.MsgText, QStringLiteral("Arial"), 9.6, bold);
    w.OptionsFixed->setChecked(fixed);
}

void ChooseColorScheme(Session &s, MailBox &w, int scheme)
{
    // Set before the write, because WriteOptionsFile is handed the session and not the number. The
    // window is not repainted here; only the tick moves at once.
    s.ColorScheme = scheme;
    tick(w, scheme);
    try {
        // The file is the one in the post office, as when it is read.
        const store::PostOffice po = store::EnterPostOffice(s);
        startup::WriteOptionsFile(s, po);
    } catch (const platform::SystemError &e) {
        s.sys.dialogs.messageBox(QStringLiteral("Error in OptionsColors: ") + e.text(), kProgramTitle,
                                 platform::MsgButtons::Ok, platform::MsgIcon::None);
        // Leaves out the confirmation after a failed write; the session and the tick keep the new
        // choice.
        return;
    }
    s.sys.dialogs.messageBox(ColorChosenText(scheme), kProgramTitle, platform::MsgButtons::Ok, platform::MsgIcon::None);
}

QString ColorChosenText(int scheme)
{
    // Only 4 gets the German text; every other number, 0 included, gets the English one.
    if (scheme == 4)
        return QStringLiteral("Ihre Farbeinstellungen werden beim nächsten") +
               QStringLiteral(" Start von Email aktiviert.");
    return QStringLiteral("Your color preference has been set and will take effect") +
           QStringLiteral(" the next time you run Parcelo.");
}

} // namespace parcelo
