// SPDX-License-Identifier: MIT
// The one seam every modal show goes through. A modal dialog reports its
// result through the Session or the calling window, never through a return
// value, so the seam returns nothing; tests replace the nested event loop by
// a function that plays the user (WindowSet::modalHook).
#pragma once

class QDialog;

namespace parcelo {

struct Session;

// Shows the dialog modally and returns once it is hidden again. With a hook
// set, shows it, lets the hook act, and hides it if the hook left it open:
// a modal show never returns with its dialog still up.
void ShowModal(Session &s, QDialog &dialog);

} // namespace parcelo
