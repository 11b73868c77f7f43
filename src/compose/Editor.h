// SPDX-License-Identifier: MIT
// The editor Editor ("Email Editor"): where a new message is written. A
// recipient field, a subject field, the message text, four check boxes that
// choose how the message travels (to a distribution list, with a file, kept
// open after sending, or as remote mail when EMAW is "YES"), three buttons and
// a menu bar. The send command is in SendCommand.h; this file holds the
// window, its check-box rules and its other commands.
//
// The window is loaded when it is first needed (or by start-up in fast mode)
// and closed by its cancel, its view menu and the send command. CloseEditor is
// the one place where fast mode decides between hiding it (every field and box
// kept) and unloading it (destroyed, built anew by the next opening).
//
// The check-box rules run on every change of a box's state, whoever makes it:
// the user's click, the reset, the send command or the distribution window.
//
// The message text holds LF line ends while it is edited; every message that
// leaves the window has CR LF between its lines (MessageText, SetMessageText).
//
// What the user typed is never thrown away without a question: every command
// that closes or unloads a shown editor whose fields differ from what they
// held when it was opened or last sent asks "Mitteilung verwerfen?" first
// (ConfirmDiscardEditor), and "Nein" leaves it as it is. So does opening it
// again from the main window, whose reset would empty the fields.
#pragma once

#include "dialogs/WindowSet.h"

#include <QMainWindow>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace parcelo {

struct Session;
class PaintSurface;

class Editor : public QMainWindow
{
    Q_OBJECT
public:
    // Load: centred on the screen, WANCheck offered when EMAW is exactly
    // "YES", the fields empty, the date line, the colour scheme and, with
    // Monitor8514Option, the three fields without bold.
    explicit Editor(Session &s);
    ~Editor() override;

    // Each opening for a new message: the fields emptied, the date line of
    // today, the distribution and attach boxes unticked and both flags off.
    // KeepUpCheck and WANCheck keep their state.
    void Reset();
    // Label1: today's date as ToListDate gives it, ", Von: " and the sender's
    // DisplayName.
    void SetDateLine();

    // The commands.
    void RecipientButtonClick();               // RecipientButton, ID_ADDRBOOK
    void SendButtonClick();                    // SendButton, ID_SEND (SendCommand.h)
    void ExitButtonClick();                    // ExitButton, ID_EXIT, closing the window
    void ShowMessageList(const QString &kind); // ID_MAILBOX ("YMM"), ID_MAILFILES ("YMF")
    void UpdateEditMenu();                     // opening ID_EDIT

    // The text of MsgText with CR LF between its lines, and back.
    QString MessageText() const;
    void SetMessageText(const QString &crLfText);

    // Whether the window holds a message the user typed and has not sent:
    // it is shown (minimized counts), and the recipient, the subject or the
    // text differs from what it held when the window was opened for this
    // message or after the last send that delivered. A hidden editor holds
    // nothing to ask about: its message was sent or given up.
    bool HoldsUnsentText() const;
    // The send command, after a send that delivered (and the editor's reset
    // that follows it): what the fields hold now has gone.
    void MarkSent();

    // RecipientButton and its menu item ID_ADDRBOOK (with Ctrl+R) together:
    // remote mode turns both off.
    void SetRecipientChoiceEnabled(bool enabled);

    // The address-book entry whose name was last put into MsgTo (by the
    // recipient button or by a pick during a send). Two entries can carry the
    // same name, so a send goes to this entry's id while MsgTo still holds
    // exactly that name; any other change of MsgTo forgets it.
    void SetPickedRecipient(const QString &name, const QString &id);
    // The id of that entry, or empty when MsgTo no longer holds its name.
    QString PickedRecipientId() const { return m_pickedId; }

    QLabel *Label1;
    QCheckBox *DistribCheck;
    QLabel *Label3;
    QLineEdit *MsgTo;
    QCheckBox *WANCheck;
    QCheckBox *AttachCheck;
    QCheckBox *KeepUpCheck;
    QLabel *Label4;
    QLineEdit *MsgSubj;
    QPlainTextEdit *MsgText;
    QPushButton *RecipientButton;
    QPushButton *SendButton;
    QPushButton *ExitButton;

    QMenu *ID_FILE;
    QAction *ID_ADDRBOOK;
    QAction *ID_SEND;
    QAction *menuspace;
    QAction *ID_EXIT;
    QMenu *ID_EDIT;
    QAction *ID_CUT;
    QAction *ID_COPY;
    QAction *ID_PASTE;
    QAction *ID_DEL;
    QMenu *MenuView;
    QAction *ID_MAILBOX;
    QAction *ID_MAILFILES;
    QMenu *MenuOptions;
    QAction *OptionsFixed;

    PaintSurface *Surface;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void applyColorScheme();
    void paintFrames(QPainter &painter);
    // The rules of the check boxes, run on each change of their state.
    void attachChanged(bool ticked);
    void distribChanged(bool ticked);
    void wanChanged(bool ticked);
    void sendKeystroke(int key, Qt::KeyboardModifiers modifiers);
    // OptionsFixed, after the item's check mark has changed: Courier New
    // 7 points with the mark, Arial 9.6 points without.
    void setFixedFont(bool fixed);

    Session &m_s;
    bool m_sending = false;
    QString m_pickedName, m_pickedId;
    // The fields as they were opened or last sent (MsgTo, MsgSubj, the text
    // with CR LF).
    QString m_sentTo, m_sentSubject, m_sentText;
};

// "Mitteilung verwerfen?" with Yes and No and the question icon, under the
// program's title: true when the user answers Yes.
bool AskDiscardMessage(Session &s);

// A composing window kept after a "Nein" to that question on its opening
// again: shown in its normal state and active, with everything as it was.
void BringComposingWindowForward(QWidget &window);

// The text of a multi-line field with CR LF between its lines, every
// character as it was typed: QPlainTextEdit::toPlainText() would turn a
// no-break space into a blank.
QString CrLfText(const QPlainTextEdit &field);

} // namespace parcelo
