// SPDX-License-Identifier: MIT
// The windows of one running program that are loaded at the moment, and what
// each window offers the others. A window reaches another one only through
// this file: the pointers name the windows by forward declaration, and the
// procedures below are defined in the directory of the window they belong
// to, so that no window's directory includes another's. Each secondary window
// has LoadX (built when it is not loaded), UnloadX (destroyed, built anew next
// time) and CloseX, the one place where fast mode decides between hiding it
// and unloading it.
//
// The pointers do not own: ProgramWindows (or a test) does, and the secondary
// windows own themselves while the program runs. A null pointer means the
// window is not loaded.
#pragma once

#include "store/Recipient.h"

#include <functional>
#include <optional>

class QDialog;
class QPlainTextEdit;
class QString;
class QWidget;

namespace parcelo {

struct Session;
class AddrBook;
class Distribution;
class Editor;
class MailBox;
class OptionsForm;
class Reply;
class SendFileForm;
class ViewAttachForm;

// Who shows the attach-file dialog: the editor's send command or the reply
// window's.
enum class AttachCaller { Editor, Reply };

struct WindowSet
{
    MailBox *mailBox = nullptr;
    AddrBook *addrBook = nullptr;
    Editor *editor = nullptr;
    Reply *reply = nullptr;
    // The editor's distribution list, loaded while the editor needs it.
    Distribution *distribution = nullptr;
    ViewAttachForm *viewAttachForm = nullptr;
    SendFileForm *sendFileForm = nullptr;
    OptionsForm *optionsForm = nullptr;

    // When set, every modal show (ShowModal) shows the dialog and calls this
    // instead of running the dialog's own event loop; it stands for the user.
    std::function<void(QDialog &)> modalHook;
};

// --- the main window (mainwindow/MailBox.cpp) ------------------------------------
// Each does nothing (or answers empty) while the main window is not loaded.

// The main window as a window: the hourglass goes over it.
QWidget *MainWindowOf(const Session &s);
void RestoreMainWindow(Session &s);
void MinimizeMainWindow(Session &s);
int MainListLineCount(const Session &s);
// The line the main list selects, empty when none is selected.
QString SelectedMainListLine(const Session &s);
// The text of the main window's message pane, with the line ends it shows.
QString MainPaneText(const Session &s);
// Puts a message's text into a read-only pane. A text with a run of more than
// a thousand characters without a blank or line end is wrapped anywhere, as
// wrapping such a run at word boundaries takes minutes.
void SetMessagePaneText(QPlainTextEdit *pane, const QString &text);
// The view menus of the editor and the reply window: the main list of that
// kind ("YMM" the mailbox, "YMF" the archive) with its caption and menus,
// MailboxView, the icon, the main window restored and its commands on the
// message shown.
void ShowMainListOfKind(Session &s, const QString &kind);
// Selects the main list's line of a message file (which shows the message)
// and returns true; false when the file is not listed.
bool SelectMainListLineOf(Session &s, const QString &fileName);
// Removes the selected line of the main list and selects a neighbour
// (DeleteMessage); no file is touched.
void RemoveSelectedMainListLine(Session &s);
// Enables or disables the colour menu "Farben" (OptionsColors).
void SetColorMenuEnabled(Session &s, bool enabled);

// --- the address book (compose/AddrBook.cpp) --------------------------------------

// The log-in dialog: the address book under the caption "Parcelo Log-in",
// fitted to its font, with white frame edges (the main window, which sets the
// frame colour from the scheme, does not exist yet). The choice is left in
// PickedUserId / PickedUserName; the caption is restored afterwards.
void RunLoginDialog(Session &s);
// After the log-in: unless EMAS is "YES" (any case), the user's own entry
// (the one of CurrentUserId) leaves the registry and the list; ID_OK is
// disabled again; the scheme is applied without the list background of
// scheme 1.
void PrepareAddressBook(Session &s);
// Lets the user pick a recipient: the address book coloured with the scheme
// (list background included), fitted to its font and shown modally. The
// choice is left in PickedUserName / PickedUserId (both empty on cancel).
void PickRecipientInAddressBook(Session &s);
// Who a window sends to: the recipient that `id` or `name` names
// (store::ResolveRecipient); when they name no one, the entry the user picks
// in the address book (the earlier choice cleared first), which is the
// recipient even where another entry has its name. Nothing on a cancel.
// `picked` tells whether the address book chose.
std::optional<store::RegisteredUser> ChooseRecipient(Session &s, const QString &id, const QString &name,
                                                     bool *picked = nullptr);
// The list of the address book, whose font the main window sets for the 8514
// display; null while the address book is not loaded.
QWidget *AddressBookList(const Session &s);

// --- the editor (compose/Editor.cpp) ------------------------------------------------

// The loaded editor, loading it first (registering it in s.windows->editor)
// when it is not loaded.
Editor &LoadEditor(Session &s);
// Hides the editor, forgets it and destroys it
// once control is back in the event loop. Nothing when it is not loaded.
void UnloadEditor(Session &s);
// Hides the editor and, unless FastMode is set, unloads it.
void CloseEditor(Session &s);
// The main window's new-message command: shows the editor (loading it first
// if needed) with the focus in MsgText, resets it, sets it to its normal
// state, and minimizes the main window when its list is empty.
void OpenEditorForNewMessage(Session &s);
// Whether the user is writing: the editor or the reply window is shown in
// its normal state (new mail is then not announced).
bool UserIsWriting(const Session &s);
// Whether the editor may be closed or unloaded now: true at once when it is
// not loaded, not shown or holds no unsent text (Editor::HoldsUnsentText);
// otherwise the user is asked "Mitteilung verwerfen?" and true means Yes.
bool ConfirmDiscardEditor(Session &s);

// --- the reply window (compose/Reply.cpp) -------------------------------------------

// The loaded reply window, loading it first (and registering it in
// s.windows->reply) when it is not loaded.
Reply &LoadReply(Session &s);
// Hides the window, forgets it in s.windows->reply and destroys it once
// control is back in the event loop. Nothing when it is not loaded.
void UnloadReply(Session &s);
// Hides the window and, unless FastMode is set, unloads it.
void CloseReply(Session &s);
// Whether the reply window may be closed or unloaded now: true at once when
// it is not loaded, not shown or its answer is empty; otherwise the user is
// asked "Mitteilung verwerfen?" and true means Yes.
bool ConfirmDiscardReply(Session &s);
// The main window's reply command: loads the window if needed, sets up
// ArchiveCheck by the list kind, fills it from the message shown, shows it in
// its normal state with the focus in ReplyText, and minimizes the main window
// when its list holds fewer than 2 lines.
void OpenReplyForSelectedMessage(Session &s);

// --- the distribution window (compose/Distribution.cpp) -----------------------------

// The loaded window, loading it (and building its user list) when it is not.
Distribution &LoadDistribution(Session &s);
// Hides it, forgets it and destroys it once control is back in the event loop.
void UnloadDistribution(Session &s);
// Hides it and, unless FastMode is set, unloads it with its list.
void CloseDistribution(Session &s);

// --- the attachment viewer (dialogs/ViewAttachForm.cpp) ----------------------------

// The loaded viewer, loading it (hidden) when it is not loaded.
ViewAttachForm &LoadViewAttach(Session &s);
// Hides it, forgets it and destroys it once control is back in the event loop.
void UnloadViewAttach(Session &s);
// Hides it and, unless FastMode is set, unloads it.
void CloseViewAttach(Session &s);
// The main window's "&Verbundene Dateien...": shows the viewer (loading it
// first if needed) on the user's directory below PostOfficeDir, both commands
// disabled, with the hourglass over the main window meanwhile; a directory
// that cannot be read gets "Error in FileAttached: " and the path tried.
void OpenViewAttachForUser(Session &s);
// Whether the viewer is loaded and visible.
bool ViewAttachVisible(const Session &s);
// Hide and show a loaded viewer as it is; nothing when it is not loaded.
void HideViewAttach(Session &s);
void ShowViewAttach(Session &s);

// --- the attach-file dialog (compose/SendFileForm.cpp) ------------------------------

// The loaded dialog, loading it when it is not.
SendFileForm &LoadSendFileForm(Session &s);
// Hides it, forgets it and destroys it once control is back in the event loop.
void UnloadSendFileForm(Session &s);
// Hides it and, unless FastMode is set, unloads it.
void CloseSendFileForm(Session &s);
// A send command's attach step: the dialog loaded and shown modally for this
// caller (the reply window disables its attach button first; the editor
// leaves it as it is). AttachedFile is empty on return unless a file went;
// AttachMode is false when the user cancelled.
void ShowAttachFileDialog(Session &s, AttachCaller caller);

// --- the options window (dialogs/OptionsForm.cpp) -----------------------------------

// The loaded window, loading it (hidden) when it is not: loading reads the
// options file into the options.
OptionsForm &LoadOptionsForm(Session &s);
// Hides it, forgets it and destroys it once control is back in the event loop.
void UnloadOptionsForm(Session &s);
// The main window's "&weitere Optionen...": the window loaded if needed and
// shown modally, with the hourglass over the main window meanwhile.
void OpenOptionsDialog(Session &s);

} // namespace parcelo
