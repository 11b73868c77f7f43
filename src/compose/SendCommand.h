// The editor's send command (SendButton "Senden", ID_SEND, Ctrl+S): turns what
// the editor holds into deliveries. Remote mail (WANCheck) goes to the
// outgoing directory; otherwise the message goes to the one recipient in
// MsgTo or, in distribution mode, to every entry of the distribution list,
// after the attached file if one is chosen, with notes on the file and the
// list appended to the text when the user's options ask for them. Afterwards
// the editor is unloaded, hidden, kept or partly reset by FastMode and
// KeepUpCheck.
//
// The deliveries report themselves (SendMail, SendWAN); the command adds the
// messages of its own steps and one closing box for a distribution list. A
// send that did not deliver everything leaves the editor open with recipient
// and text as they were before the command, and claims nothing.
#pragma once

namespace parcelo {

struct Session;
class Editor;

// Runs the command on the editor. Errors raised by a step are shown as
// "Error in SendButton: " with their text, and the command goes on with the
// next step. The editor may be unloaded on return (destroyed once control is
// back in the event loop).
void SendCommand(Session &s, Editor &editor);

} // namespace parcelo
