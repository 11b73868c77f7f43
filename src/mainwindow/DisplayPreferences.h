// SPDX-License-Identifier: MIT
// The main window's display settings: the colour scheme (applied once when
// the window is created, chosen in the colour menu for the next start), the
// fonts for an 8514 display, and the fixed-pitch toggle of the message pane
// (for this run only). The colour scheme is one table of rows, so that each
// scheme's colours can be read in one place.
#pragma once

#include <QString>

class QAction;

namespace parcelo {

struct Session;
class MailBox;

// Colours, FrameHighlightColor and colour-menu states of ColorScheme's row of
// the main window's table; a value outside the table applies nothing.
void ApplyColorScheme(Session &s, MailBox &w);

// Monitor8514Option: the list, its header and the label "Mitteilung" (and the
// address book's list) in "8514oem" without bold; the pane loses its bold only.
void Apply8514Fonts(Session &s, MailBox &w);

// OptionsFixed: Courier New 7 pt when it becomes ticked, Arial 9.6 pt when it
// is unticked; the pane's bold attribute stays as it is.
void SetFixedFont(MailBox &w, bool fixed);

// The colour menu: ColorScheme = scheme (0, 2, 3 or 4), that item ticked and
// the others not, the options file written, then the confirmation box. When
// the file cannot be written the error is shown instead and the new scheme
// holds for this run only.
void ChooseColorScheme(Session &s, MailBox &w, int scheme);

// The colour-menu item of a scheme (0, 2, 3, 4); null for any other.
QAction *ColorItem(MailBox &w, int scheme);

// The confirmation after choosing a scheme.
QString ColorChosenText(int scheme);

} // namespace parcelo
