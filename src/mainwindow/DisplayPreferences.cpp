// Display preferences of the main window; see DisplayPreferences.h.
#include "mainwindow/DisplayPreferences.h"

#include "app/Session.h"
#include "compose/AddrBook.h"
#include "dialogs/WindowHelpers.h"
#include "mainwindow/MailBox.h"
#include "mainwindow/WindowSet.h"
#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/Mailbox.h"

#include <QAction>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>

#include <optional>

namespace parcelo {

namespace {

// One row of the main window's colour table, in palette numbers. An empty
// field leaves the property as the window was created with it. `ticked` is
// the scheme whose colour item carries the check (none: the menu unchanged).
struct SchemeRow
{
    std::optional<int> window, listBackground, listText, paneBackground, paneText, labelText;
    std::optional<int> frameHighlight;
    std::optional<int> ticked;
    bool colourMenuDisabled = false;
};

const SchemeRow kSchemes[] = {
    /* 0 standard        */ {{}, {}, {}, {}, {}, {}, 15, {}, false},
    /* 1 black and white */ {15, 15, {}, 0, 15, 0, 0, 0, true},
    /* 2 reds            */ {4, 12, {}, {}, 12, {}, 13, 2, false},
    /* 3 greens          */ {2, 10, {}, {}, 10, {}, 14, 3, false},
    /* 4 blues           */ {1, 9, 15, {}, 9, 15, 11, 4, false},
};

const int kColourItems[] = {0, 2, 3, 4};

void setColour(QWidget *w, QPalette::ColorRole role, int paletteNumber)
{
    QPalette p = w->palette();
    p.setColor(role, PaletteColor(paletteNumber));
    w->setPalette(p);
}

void tick(MailBox &w, int scheme)
{
    for (int item : kColourItems)
        ColorItem(w, item)->setChecked(item == scheme);
}

} // namespace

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

void ApplyColorScheme(Session &s, MailBox &w)
{
    if (s.ColorScheme < 0 || s.ColorScheme >= int(std::size(kSchemes)))
        return;
    const SchemeRow &row = kSchemes[s.ColorScheme];
    if (row.window)
        setColour(w.centralWidget(), QPalette::Window, *row.window);
    if (row.listBackground)
        setColour(w.MailList, QPalette::Base, *row.listBackground);
    if (row.listText)
        setColour(w.MailList, QPalette::Text, *row.listText);
    if (row.paneBackground)
        setColour(w.MsgText, QPalette::Base, *row.paneBackground);
    if (row.paneText)
        setColour(w.MsgText, QPalette::Text, *row.paneText);
    if (row.labelText) {
        setColour(w.Label3, QPalette::WindowText, *row.labelText);
        setColour(w.Label1, QPalette::WindowText, *row.labelText);
    }
    if (row.frameHighlight)
        SetFrameHighlight(s, PaletteColor(*row.frameHighlight));
    if (row.ticked)
        tick(w, *row.ticked);
    if (row.colourMenuDisabled)
        w.OptionsColors->setEnabled(false);
}

void Apply8514Fonts(Session &s, MailBox &w)
{
    const auto to8514 = [](QWidget *control) {
        SetWindowsFont(control, QStringLiteral("8514oem"), control->font().pointSizeF(), false);
    };
    to8514(w.MailList);
    to8514(w.Label3);
    to8514(w.Label1);
    if (s.windows && s.windows->addrBook)
        to8514(s.windows->addrBook->UserName);
    QFont pane = w.MsgText->font();
    pane.setBold(false);
    w.MsgText->setFont(pane);
}

void SetFixedFont(MailBox &w, bool fixed)
{
    const bool bold = w.MsgText->font().bold();
    if (fixed)
        SetWindowsFont(w.MsgText, QStringLiteral("Courier New"), 7, bold);
    else
        SetWindowsFont(w.MsgText, QStringLiteral("Arial"), 9.6, bold);
    w.OptionsFixed->setChecked(fixed);
}

void ChooseColorScheme(Session &s, MailBox &w, int scheme)
{
    s.ColorScheme = scheme;
    tick(w, scheme);
    try {
        // The file is addressed from the post office, as when it is read.
        if (!s.HomeDrive.isEmpty())
            s.sys.fs.changeDrive(s.HomeDrive.at(0));
        store::MakePostOfficeCurrent(s);
        startup::WriteOptionsFile(s);
    } catch (const platform::SystemError &e) {
        s.sys.dialogs.messageBox(QStringLiteral("Error in OptionsColors: ") + e.text(), kProgramTitle,
                                 platform::MsgButtons::Ok, platform::MsgIcon::None);
        return;
    }
    s.sys.dialogs.messageBox(ColorChosenText(scheme), kProgramTitle, platform::MsgButtons::Ok, platform::MsgIcon::None);
}

QString ColorChosenText(int scheme)
{
    if (scheme == 4)
        return QStringLiteral("Ihre Farbeinstellungen werden beim nächsten") +
               QStringLiteral(" Start von Email aktiviert.");
    return QStringLiteral("Your color preference has been set and will take effect") +
           QStringLiteral(" the next time you run Parcelo.");
}

} // namespace parcelo
