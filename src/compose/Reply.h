// SPDX-License-Identifier: MIT
// The reply window Reply ("Email Antwort"): answers the message shown in the
// main window. It shows that message's date, sender, subject and text
// read-only, takes the answer in ReplyText, can send a file along, and after
// the answer has gone can archive or delete the answered message.
//
// The window is loaded by the first reply (or by start-up in fast mode) and
// closed by send, cancel and the view menu. CloseReply is the one place where
// fast mode decides between hiding it (every field and box kept) and
// unloading it (destroyed, built anew by the next reply).
//
// An answer the user typed is not thrown away without a question: cancel,
// the close box, the view menu and the unloads of other windows ask
// "Mitteilung verwerfen?" first while the shown window's answer is not empty
// (ConfirmDiscardReply); each opening starts with an empty answer (so a
// reply command while an answer is typed asks too), and a send that
// delivered closes the window.
//
// The window remembers which message it answers when it is opened: the
// archive and delete steps act on that message and its line, even when the
// user has selected another line of the main list in the meantime.
//
// A message that came in through the gateway (its sender the gateway's own
// registered user, named by the setting PARCELO_GATEWAY_USER) is answered
// by remote mail: the answer goes into the outgoing directory, to the
// address of the "Von: " line that the gateway put at the top of the text,
// and the window does what the editor's remote mode does: no file goes
// along ("Verbinde Datei" unticked and greyed), and the confirmation is the
// remote mode's. Without the setting, from another sender, or with a first
// line that names no address, the answer goes into the post office.
#pragma once

#include "dialogs/WindowSet.h"

#include <QMainWindow>

#include <functional>
#include <optional>

class QAction;
class QCheckBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;

namespace parcelo::store {
class PostOffice;
}

namespace parcelo {

struct Session;
class PaintSurface;

class Reply : public QMainWindow
{
    Q_OBJECT
public:
    // Load: the controls and menus, centred on the screen, Label4, the colour
    // scheme and, with Monitor8514Option, the fonts without bold.
    explicit Reply(Session &s);
    ~Reply() override;

    // The commands.
    void SendButtonClick();                    // SendButton, ID_SEND
    void CancelButtonClick();                  // CancelButton, ID_EXIT, closing the window
    void ShowMessageList(const QString &kind); // ID_MAILBOX ("YMM"), ID_MAILFILES ("YMF")
    void UpdateEditMenu();                     // opening ID_EDIT

    // Which message the window answers: the main list's line of it (its file
    // name from column 61) and the kind of list it was shown in. Empty when
    // the list was empty. Archive and delete act on that file only while it
    // still holds that message. The sender's id (field 2 of its record) is
    // read now, while the file holds the message of that line: the answer
    // goes to that id, since MsgFrom holds no more than the first 20
    // characters of the sender's name, which another user's name can share.
    void SetAnsweredMessage(const QString &listLine, const QString &listKind);
    QString AnsweredFile() const { return m_answeredFile; }
    // The answered message's sender id as its record holds it; empty when it
    // could not be read.
    QString AnsweredSenderId() const { return m_answeredSenderId; }

    // Where the answer goes, from the answered message's text as the window
    // shows it: out through the gateway when the sender is the gateway's
    // user and the text begins with its "Von: " line (GatewayAnswerRecipient),
    // else into the post office (no value). Unticks and greys AttachCheck for
    // remote mail, and offers it again otherwise.
    void SetAnsweredText(const QString &text);
    std::optional<QString> RemoteAddress() const { return m_remoteAddress; }

    // Whether the window is shown (minimized counts) with an answer typed.
    bool HoldsUnsentText() const;

    // True while ReplyText was the last of the two text fields to get the
    // focus; false after MsgText got it.
    bool ReplyHasFocus = false;

    QLabel *Label4;
    QCheckBox *ArchiveCheck;
    QLabel *Label1;
    QLabel *MsgDate;
    QCheckBox *DeleteCheck;
    QCheckBox *AttachCheck;
    QLabel *Label8;
    QLabel *MsgFrom;
    QLabel *Label3;
    QLabel *MsgSubj;
    QPlainTextEdit *MsgText;
    QLabel *Label2;
    QPlainTextEdit *ReplyText;
    QPushButton *SendButton;
    QPushButton *CancelButton;

    QMenu *ID_FILE;
    QAction *ID_SEND;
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
    // The archive or delete step on the answered message: `fileOperation`
    // renames or removes its file (path below the post office given); its
    // line then leaves the main list.
    using FileOperation = std::function<void(const store::PostOffice &po, const QString &path)>;
    void actOnAnsweredMessage(const FileOperation &fileOperation);
    void sendKeystroke(int key, Qt::KeyboardModifiers modifiers);
    // OptionsFixed: both text fields fixed-pitch or back to Arial.
    void setFixedFonts(bool fixed);
    void showSendError(const QString &text);
    // ReplyText from a text with CR LF line ends.
    void setAnswer(const QString &crLfText);

    Session &m_s;
    bool m_sending = false;
    QString m_answeredFile;
    QString m_answeredLine; // its list line: date, sender, subject and file name
    QString m_answeredKind;
    QString m_answeredSenderId;             // as the record holds it; empty when it could not be read
    std::optional<QString> m_remoteAddress; // the answer goes out to it; none: into the post office
};

// The setting that names the gateway's own registered user (its id).
inline const QString kGatewayUserSetting = QStringLiteral("PARCELO_GATEWAY_USER");

// The sender's address that the gateway wrote into the first line of a
// message's text: "Von: " followed by an address ("anna@example.org") or a
// name and an address in angle brackets ("Anna <anna@example.org>", the
// name quoted or encoded as the internet writes it). Empty when the first
// line is no such line, or names no address: one local part and one domain
// of printable ASCII, no blank, no quote, bracket or separator.
QString GatewaySenderAddress(const QString &text);

// Where an answer through the gateway goes: the sender's address
// (GatewaySenderAddress), else the whole of the "Von: " line when it names
// no single address (two senders, a name alone): the gateway sends to the
// addresses it finds there, or returns its notice "Unzustellbar: " to the
// user, so the answer never ends in the gateway user's mailbox, which nobody
// reads. No value when the text does not begin with a "Von: " line.
std::optional<QString> GatewayAnswerRecipient(const QString &text);

} // namespace parcelo
