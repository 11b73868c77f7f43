// SPDX-License-Identifier: MIT
// The read-only pane's key handling; see ReadOnlyKeyFilter.h.
#include "dialogs/ReadOnlyKeyFilter.h"

#include <QKeyEvent>
#include <QPlainTextEdit>

namespace parcelo {

int ShiftState(Qt::KeyboardModifiers modifiers)
{
    int shift = 0;
    if (modifiers & Qt::ShiftModifier)
        shift |= kShiftMask;
    if (modifiers & Qt::ControlModifier)
        shift |= kCtrlMask;
    if (modifiers & Qt::AltModifier)
        shift |= kAltMask;
    return shift;
}

void ReadOnlyKeyFilter(int &keyCode, int &shift)
{
    if (keyCode == Qt::Key_Delete || (keyCode == Qt::Key_Insert && (shift & kShiftMask))) {
        keyCode = 0;
        shift = 0;
    }
}

bool IsTypedCharacter(const QKeyEvent &event)
{
    const int key = event.key();
    // Alt+letter opens a menu; it never types into the field.
    if (event.modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return false;
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
        return false;
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Backspace)
        return true;
    if ((event.modifiers() & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return true;
    return !event.text().isEmpty();
}

ReadOnlyPane::ReadOnlyPane(QPlainTextEdit *pane) : QObject(pane)
{
    pane->setReadOnly(true);
    pane->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    pane->setTabChangesFocus(true);
    pane->installEventFilter(this);
}

bool ReadOnlyPane::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    int keyCode = key->key();
    int shift = ShiftState(key->modifiers());
    ReadOnlyKeyFilter(keyCode, shift);
    if (event->type() == QEvent::ShortcutOverride) {
        // The window's menu shortcuts (Ctrl+A, Ctrl+D, Ctrl+P) work in the
        // pane too; Ctrl+X does not end the program from here: like every
        // typed character it is swallowed. Accepting the override keeps the
        // key from the shortcut; the key press that follows is dropped below.
        const bool ctrlX = (key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_X;
        if (keyCode != 0 && !ctrlX)
            return QObject::eventFilter(watched, event);
        event->accept();
        return true;
    }
    const bool discard = keyCode == 0 || IsTypedCharacter(*key);
    if (!discard)
        return QObject::eventFilter(watched, event);
    return true;
}

} // namespace parcelo
