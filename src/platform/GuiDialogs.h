// SPDX-License-Identifier: MIT
// The real dialog services: Qt's message box and input box with German
// standard buttons ("OK", "Ja", "Nein", "Abbrechen"), and the system beep.
#pragma once

#include "platform/Dialogs.h"

class QWidget;

namespace parcelo::platform {

class GuiDialogs : public DialogServices
{
public:
    MsgResult messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon) override;
    QString inputBox(const QString &prompt, const QString &title, bool hidden = false) override;
    void beep() override;
};

// Loads Qt's German translations (qtbase_de) into the application, so that
// standard buttons read "Ja", "Nein", "Abbrechen". Returns false if missing.
bool installGermanTranslations();

} // namespace parcelo::platform
