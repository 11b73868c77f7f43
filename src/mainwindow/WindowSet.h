// The windows of one running program that are loaded at the moment, as the
// other windows reach them (the main window sets the font of the address
// book's list, the log-in shows the address book). The pointers do not own: ProgramWindows
// does. A null pointer means the window is not loaded.
#pragma once

#include <functional>

class QDialog;
class QWidget;

namespace parcelo {

class AddrBook;
class Distribution;
class Editor;
class MailBox;
class Reply;

struct WindowSet
{
    MailBox *mailBox = nullptr;
    AddrBook *addrBook = nullptr;
    // The editor and the reply window; while either is shown in its normal
    // state the user is busy writing and new mail is not announced.
    Editor *editor = nullptr;
    Reply *reply = nullptr;
    // The editor's distribution list, loaded while the editor needs it.
    Distribution *distribution = nullptr;
    // Later windows join here as they are built: OptionsForm, ViewAttachForm,
    // SendFileForm.

    // When set, every modal show (ShowModal) shows the dialog and calls this
    // instead of running the dialog's own event loop; it stands for the user.
    std::function<void(QDialog &)> modalHook;

    // Shows the attach-file dialog modally for a send; unset while there is none.
    std::function<void()> attachFileDialog;
};

} // namespace parcelo
