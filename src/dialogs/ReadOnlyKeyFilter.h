// SPDX-License-Identifier: MIT
// The read-only message panes of the main window and the reply window: the
// user can scroll, select and copy (Ctrl+Insert), but nothing typed reaches
// the text. ReadOnlyKeyFilter is the key-down rule; ReadOnlyPane applies it,
// together with discarding every typed character, to a text field.
#pragma once

#include <QObject>

class QKeyEvent;
class QPlainTextEdit;

namespace parcelo {

// Shift-state bits of a key-down: 1 Shift, 2 Ctrl, 4 Alt.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;
int ShiftState(Qt::KeyboardModifiers modifiers);

// Key codes are Qt's (Qt::Key_Delete). Delete, whatever the shift state, and
// Insert with Shift are swallowed by setting both arguments to 0; every other
// key passes unchanged.
void ReadOnlyKeyFilter(int &keyCode, int &shift);

// True when a key press carries a character for the text (letters, digits,
// Enter, Backspace, and Ctrl+letter, which produces a control character), as
// opposed to a cursor, function or Alt key.
bool IsTypedCharacter(const QKeyEvent &event);

// Event filter that makes a text field a read-only pane: key presses pass
// ReadOnlyKeyFilter, typed characters are discarded, and the field's own
// read-only mode keeps mouse paste and drops out. Keys the pane discards are
// claimed from the menu shortcuts too, so a Ctrl+letter in the pane does
// nothing at all. Installs itself on the field and lives as its child.
class ReadOnlyPane : public QObject
{
public:
    explicit ReadOnlyPane(QPlainTextEdit *pane);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

} // namespace parcelo
