// SPDX-License-Identifier: MIT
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

    // Whether a box of these services is open, its answer not given yet. A
    // box runs a nested event loop in which timers still fire; the polling
    // tick waits while one is open, so that nothing changes the main list
    // under a question the user is answering.
    bool boxOpen() const { return m_openBoxes > 0; }

protected:
    // Held by an implementation while its box is shown.
    class OpenBox
    {
    public:
        explicit OpenBox(DialogServices &d) : m_d(d) { ++m_d.m_openBoxes; }
        ~OpenBox() { --m_d.m_openBoxes; }
        OpenBox(const OpenBox &) = delete;
        OpenBox &operator=(const OpenBox &) = delete;

    private:
        DialogServices &m_d;
    };

private:
    int m_openBoxes = 0;
};

} // namespace parcelo::platform
