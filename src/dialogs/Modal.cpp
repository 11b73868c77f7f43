// SPDX-License-Identifier: MIT
// The modal seam; see Modal.h.
#include "dialogs/Modal.h"

#include "dialogs/WindowSet.h"
#include "session/Session.h"

#include <QDialog>

namespace parcelo {

// Either runs the hook on the shown dialog or blocks in exec(), whose result code is dropped.
void ShowModal(Session &s, QDialog &dialog)
{
    // A session whose windows pointer is null also takes exec().
    if (s.windows && s.windows->modalHook) {
        dialog.show();
        s.windows->modalHook(dialog);
        if (dialog.isVisible())
            dialog.hide();
        return;
    }
    dialog.exec();
}

} // namespace parcelo
