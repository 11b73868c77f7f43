// Attachment transfer: a file sent along with a message travels beside it,
// copied straight into the recipient's directory under its own name, where
// the recipient's attachment viewer finds it. SendAttachment delivers to one
// recipient; CopyFile is the byte copy it shares with the viewer's move.
//
// A copy is written under a temporary name in the destination's directory
// (FileSystem's replacing write: a dot, the name, a random part, ".YTW"; its
// extension begins with Y, so no list of attachments shows it, and the
// sweeps know it), synced, and only then renamed over the destination. The
// destination therefore holds the earlier copy or the whole new one, never
// a torn file, and a failed copy removes its temporary file and leaves an
// earlier copy as it was.
//
// A file whose name could become one of the program's own files in the
// recipient's directory (an extension beginning with Y: message files, the
// options file, the password file), that the recipient's viewer would never
// list, or that is no plain file name is never sent.
#pragma once

#include <QString>

#include <functional>

namespace parcelo {
struct Session;
namespace platform {
class FileSystem;
}
} // namespace parcelo

namespace parcelo::store {

// The copy reads and writes in blocks of this size.
inline constexpr qint64 kCopyBlockBytes = 32000;

// Told after each block: bytes copied so far, and the source's length; and
// once with done = -1 when the copy fails, before its error is shown (a
// progress display closes then).
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// Copies source to destination (DOS paths, relative ones to the current
// directory), replacing a file of that name, as described above. Any error
// (source missing or unreadable, destination directory missing or not
// writable, a full disk, source and destination the same file) is shown as
// "Error in CopyFile: " with the system's text; nothing is thrown. Returns
// whether the whole copy is in place.
bool CopyFile(Session &s, const QString &source, const QString &destination, const CopyProgress &progress = {});
// The copy itself, without a box: throws SystemError.
void CopyFileContents(platform::FileSystem &fs, const QString &source, const QString &destination,
                      const CopyProgress &progress = {});

// Whether a file of this name may be sent along: a plain file name (no
// drive, no directory, not "." or "..", nothing a name on the shares may not
// hold, no trailing dot or blank) whose extension begins with a letter a-z
// other than y, in either case: the names the recipient's attachment viewer
// lists. Y is the program's own (messages, options, password); a file of any
// other name would arrive where the recipient never sees it.
bool IsSendableFileName(const QString &fileName);
// The text of the box that refuses such a name (title "Verbundene Datei",
// exclamation icon), the same wherever the refusal is made.
QString NotSendableFileText(const QString &fileName);

// Sends the file at fullPath (a DOS path) to one recipient, under the name of
// its last component. The recipient is the registered user of recipientId
// when that id is valid and registered (as SendMailById takes it, see
// store/Delivery.h), else the user of that name; an unknown name opens the
// address book (s.PickRecipient), whose picked entry is the recipient and
// whose name goes into the editor's MsgTo; a cancel sends nothing. Then
// CopyFile into the recipient's directory; after a successful copy, unless
// DistributionMode is set, "Diese Datei wurde gesendet an " + recipient + "."
// titled "Verbundene Datei". A name IsSendableFileName refuses is refused
// with a box of its own and nothing copied. Returns whether the file was
// delivered.
//
// From the reply window (sender Reply) the file goes to one person whatever
// the editor is doing: a name picked in the address book is not written into
// the editor, and the confirmation comes even while the editor is in
// DistributionMode.
enum class AttachmentSender { Editor, Reply };
bool SendAttachment(Session &s, const QString &fullPath, const QString &recipient, const QString &recipientId = {},
                    const CopyProgress &progress = {}, AttachmentSender sender = AttachmentSender::Editor);

} // namespace parcelo::store
