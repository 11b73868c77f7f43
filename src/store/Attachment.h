// SPDX-License-Identifier: MIT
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

#include "store/Outcome.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"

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
// once with done = -1 when the copy fails, before the copy returns its
// outcome (a progress display closes before the error box).
using CopyProgress = std::function<void(qint64 done, qint64 total)>;

// Copies source to destination (full DOS paths), replacing a file of that
// name, as described above. Shows nothing and throws nothing: done when the
// whole copy is in place; failed, with the system's text, on any error
// (source missing or unreadable, destination directory missing or not
// writable, a full disk, source and destination the same file), which the
// caller shows as "Error in CopyFile: " and that text.
Outcome CopyFile(Session &s, const QString &source, const QString &destination, const CopyProgress &progress = {});
// The copy itself: throws SystemError.
void CopyFileContents(platform::FileSystem &fs, const QString &source, const QString &destination,
                      const CopyProgress &progress = {});

// Whether a file of this name may be sent along: a plain file name (no
// drive, no directory, not "." or "..", nothing a name on the shares may not
// hold, no trailing dot or blank) whose extension begins with a letter a-z
// other than y, in either case: the names the recipient's attachment viewer
// lists. Y is the program's own (messages, options, password); a file of any
// other name would arrive where the recipient never sees it.
bool IsSendableFileName(const QString &fileName);
// The name a file is sent under: the last component of its DOS path (after
// the last backslash, slash or the colon of a drive, "C:REPORT.DOC").
QString AttachmentFileName(const QString &dosPath);
// The text of the box that refuses such a name (title "Verbundene Datei",
// exclamation icon), the same wherever the refusal is made.
QString NotSendableFileText(const QString &fileName);

// Sends the file at `source` (a full DOS path, taken as the caller meant it
// before entering the post office) to one registered user (the sending
// window resolves who, store/Recipient.h), under the name of its last
// component, into the recipient's directory in the post office entered.
// Shows nothing and throws nothing: refused with NotSendableFileText for a
// name IsSendableFileName refuses (nothing copied); failed, with the system's
// text, as CopyFile fails (and an id that is no valid id as a missing
// directory, progress told -1 first); else done. The window confirms.
Outcome SendAttachment(Session &s, const PostOffice &po, const QString &source, const RegisteredUser &to,
                       const CopyProgress &progress = {});

} // namespace parcelo::store
