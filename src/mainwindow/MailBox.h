// SPDX-License-Identifier: MIT
// The main window MailBox: the list of the mailbox or the archive, the pane
// with the selected message, four command buttons and the menu bar. It lives
// from log-in to exit and is never unloaded; start-up creates it, fills its
// list and shows it minimized.
//
// The list is data as much as display: each line carries its message's file
// name from column 61, and every command finds its file there. Selecting a
// line always goes through SelectLine, which shows the message exactly once,
// whether the user or a list operation selected it. The commands that act on
// the selected message (reply, archive, delete, print) act only on a line
// that is highlighted: the list can lose its highlight (Ctrl+click) while it
// keeps a current row, and then nothing is marked.
//
// Minimize and restore arrive as window-state changes (and the first showing,
// which start-up makes minimized); they set the caption, which is the icon
// title while the window is minimized.
#pragma once

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QMainWindow>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace parcelo::platform {
class ErrorTally;
}

namespace parcelo::store {
class PostOffice;
class UserNames;
} // namespace parcelo::store

namespace parcelo {

struct Session;

class MailBox : public QMainWindow
{
    Q_OBJECT
public:
    // Creation: the controls and menus, centred on the screen, the colour
    // scheme and, with Monitor8514Option, the 8514 fonts. Caption "Mailbox".
    explicit MailBox(Session &s);
    ~MailBox() override;

    // The list operations.
    void BuildMessageList(const QString &kind);
    void FillMessageList();
    // po: the post office the fill or the tick entered.
    // senders: the fill's lookup of sender names (store::ReadListLine).
    // failures: where a fill gathers the files that cannot be read, to
    // report them once it is done; without it (a message picked up) the
    // error box comes at once.
    void AddMessage(const store::PostOffice &po, const QString &fileName, const store::UserNames *senders = nullptr,
                    platform::ErrorTally *failures = nullptr);
    QString SelectedMessagePath() const;
    // Whether the list shows a line and highlights it: the current line is
    // the selected one.
    bool LineIsMarked() const;
    // The commands on the selected message (ReplyButton, ArcButton,
    // DelButton, ID_SAVE, ID_DELETE and FilePrint) enabled while a line is
    // marked, disabled otherwise; FilePrint stays disabled while a printout
    // runs. Runs at every change of the selection too.
    void UpdateListCommands();
    // After a switch of view: ReplyButton, ArcButton and DelButton enabled
    // while a line is marked and the pane shows its message.
    void UpdateShownMessageCommands();
    void UpdateMailIcon();
    // Removes the selected line (no file is touched) and selects a neighbour.
    void DeleteMessage();

    // The commands.
    void ShowSelectedMessage();           // a line became selected
    void DeleteL();                       // ID_DELETE, DelButton, Delete in the list
    void Archive();                       // ID_SAVE, ArcButton
    void SwitchView(const QString &kind); // ID_MAILBOX ("YMM"), ID_MAILFILES ("YMF")
    void Copy();                          // ID_COPY: the pane's selection, nothing else

    // Selects a line and shows its message.
    void SelectLine(int row);

    QTimer *Timer1;
    // One tick of Timer1: looks for a new message and picks it up (window
    // open) or announces it (minimized). Never runs inside itself.
    void Timer1Timer();
    // Seconds since midnight of the last new-mail notice box.
    int LastPopUpTime = 0;
    // A printout runs (FilePrint): it stays disabled until the end.
    bool Printing = false;
    // The text of the message the pane shows, as stored (CR LF, a lone CR or
    // LF kept as it is), with the note on a body shown only in part; empty
    // while the pane is. A printout prints this, not the pane's lines.
    QString ShownMessageText;

    QLabel *Label2;
    QLabel *Label3;
    QListWidget *MailList;
    QLabel *Label1;
    QPlainTextEdit *MsgText;
    QPushButton *DelButton;
    QPushButton *ReplyButton;
    QPushButton *ArcButton;
    QPushButton *EditorButton;

    QMenu *ID_FILE;
    QAction *ID_SAVE;
    QAction *ID_DELETE;
    QAction *sep;
    QAction *FilePrint;
    QAction *FileHyphen2;
    QAction *ID_EXIT;
    QMenu *ID_EDIT;
    QAction *ID_COPY;
    QMenu *MenuOptions[2]; // "Ansehen" and "&Optionen"
    QAction *ID_MAILBOX;
    QAction *ID_MAILFILES;
    QAction *ViewHyphen1;
    QAction *FileAttached;
    QAction *ViewBB;
    QAction *OptionsFixed;
    QMenu *OptionsColors;
    QAction *ColorDefault;
    QAction *ColorReds;
    QAction *ColorGreens;
    QAction *ColorBlues;
    QAction *OptionsOther;
    QMenu *MenuHelp;
    QAction *HelpIndex;
    QAction *HelpAbout;

    // The window's three icons.
    const QIcon IsMail;
    const QIcon NoMail;
    const QIcon MailFiles;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void buildMenus();
    void paintFrames(QPainter &painter);
    // Minimize and restore.
    void Resize();
    QString mailboxCaption() const;
    void showError(const QString &text);

    Session &m_s;
    // The attachment viewer was visible when the window was last minimized
    // in fast mode.
    bool AttachViewWasVisible = false;

    // Polling.
    QString tickErrorText(const QString &error, const QString &fileName) const;
    void pickUp(const store::PostOffice &po, const QString &fileName, QStringList &failures);
    bool m_inTick = false;
    // The failure of the tick's first steps last shown; repeated at every
    // tick, it is shown once, until it changes or those steps go through.
    QString m_lastTickError;
    QDateTime m_lastReservationSweep;
    // New messages whose pick-up failed, by name in upper case, each with the
    // failure last shown for it (empty: the user's other workstation was
    // taking it). They are tried again at every tick, after the next new
    // message; the same failure again is not shown again.
    QHash<QString, QString> m_stuckMessages;
};

} // namespace parcelo
