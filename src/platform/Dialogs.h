// Dialog services: the message box, the input box and the beep. Windows and
// store procedures ask the user only through this interface; the real one
// (GuiDialogs) uses Qt's dialogs with German standard buttons, tests use a
// scripted fake that records every box and answers from a queue.
#pragma once

#include <QString>

namespace parcelo::platform {

enum class MsgButtons { Ok, YesNo };
enum class MsgIcon { None, Stop, Question, Exclamation };
enum class MsgResult { Ok, Yes, No };

class DialogServices
{
public:
    virtual ~DialogServices() = default;
    // Modal message box; returns the button pressed (Ok for Ok boxes).
    virtual MsgResult messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon) = 0;
    // Modal input box; returns the text, or an empty string when cancelled.
    // hidden: the typed characters are not displayed (passwords).
    virtual QString inputBox(const QString &prompt, const QString &title, bool hidden = false) = 0;
    virtual void beep() = 0;
};

} // namespace parcelo::platform
