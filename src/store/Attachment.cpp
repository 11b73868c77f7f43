// CopyFile and SendAttachment (see Attachment.h). The copy reads the source
// in blocks at their positions and streams them into FileSystem's replacing
// write, so that neither a big file is ever held in memory nor a torn one
// ever stands under the destination's name; the caller hears of each block,
// for a progress display.
#include "store/Attachment.h"

#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "platform/Wildcard.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/Registry.h"

#include <cerrno>
#include <memory>

namespace parcelo::store {

using platform::ErrorKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::SystemError;

namespace {

const QString kAttachmentTitle = QStringLiteral("Verbundene Datei");

// The last component of a DOS path: after the last backslash, slash or the
// colon of a drive ("C:REPORT.DOC").
QString lastComponent(const QString &dosPath)
{
    qsizetype cut = -1;
    for (const QChar separator : {u'\\', u'/', u':'})
        cut = qMax(cut, dosPath.lastIndexOf(separator));
    return dosPath.mid(cut + 1);
}

// Reads exactly `size` bytes at `position`; a source that ends early changed
// while it was copied, and the copy must not pass for the whole file.
void readBlock(const platform::PositionedReader &source, qint64 position, char *buffer, qint64 size)
{
    if (source.readAt(position, buffer, size) != size)
        throw SystemError(ErrorKind::Other,
                          QStringLiteral("Die Quelldatei ist während des Kopierens kürzer geworden."));
}

} // namespace

void CopyFileContents(platform::FileSystem &fs, const QString &source, const QString &destination,
                      const CopyProgress &progress)
{
    // Replacing a file by itself would leave it whole, but a move deletes its
    // source after the copy: the file would be gone.
    if (fs.sameFile(source, destination))
        throw SystemError(
            ErrorKind::Other,
            QStringLiteral("Quelle und Ziel sind dieselbe Datei; sie wird nicht auf sich selbst kopiert."));
    const platform::PositionedReader in = fs.openPositioned(source);
    const qint64 length = in.size();
    platform::ReplaceWriter out = fs.beginReplace(destination);
    const auto buffer = std::make_unique<char[]>(kCopyBlockBytes);
    for (qint64 position = 0; position < length;) {
        const qint64 block = qMin(kCopyBlockBytes, length - position);
        readBlock(in, position, buffer.get(), block);
        out.write(buffer.get(), block);
        position += block;
        if (progress)
            progress(position, length);
    }
    out.commit();
}

namespace {

// A name that stands for itself in one directory: no drive, no directory,
// not "." or "..", nothing a name on the shares may not hold.
bool isPlainFileName(const QString &fileName)
{
    if (fileName.isEmpty() || fileName == u"." || fileName == u"..")
        return false;
    if (!platform::holdsOnlyNameCharacters(fileName))
        return false;
    // A Windows server drops trailing dots and blanks: "pref.ymp." would be
    // stored as pref.ymp.
    return !fileName.endsWith(u'.') && !fileName.endsWith(u' ');
}

// The first letter of a name's extension, lower case; nothing without one.
QChar extensionLetter(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    return dot < 0 || dot + 1 >= fileName.size() ? QChar() : fileName.at(dot + 1).toLower();
}

} // namespace

bool CopyFile(Session &s, const QString &source, const QString &destination, const CopyProgress &progress)
{
    try {
        CopyFileContents(s.sys.fs, source, destination, progress);
        return true;
    } catch (const SystemError &e) {
        if (progress)
            progress(-1, 0);
        s.sys.dialogs.messageBox(QStringLiteral("Error in CopyFile: ") + e.text(), kProgramTitle, MsgButtons::Ok,
                                 MsgIcon::None);
        return false;
    }
}

bool IsSendableFileName(const QString &fileName)
{
    // What the recipient's attachment viewer lists: an extension that begins
    // with a letter a-z other than y. Files of other names would arrive and
    // never be seen; those beginning with y are the program's own.
    if (!isPlainFileName(fileName))
        return false;
    const QChar letter = extensionLetter(fileName);
    return letter >= u'a' && letter <= u'z' && letter != u'y';
}

QString NotSendableFileText(const QString &fileName)
{
    const QString start = QStringLiteral("Die Datei \"%1\" wird nicht gesendet: ").arg(fileName);
    if (!isPlainFileName(fileName))
        return start + QStringLiteral("Ihr Name ist kein einfacher Dateiname.");
    if (extensionLetter(fileName) == u'y')
        return start + QStringLiteral("Dateien, deren Erweiterung mit Y beginnt, gehören dem Programm selbst und "
                                      "würden beim Empfänger seine Mitteilungen, Optionen oder sein Kennwort "
                                      "ersetzen.");
    return start + QStringLiteral("Der Empfänger sähe sie unter \"Verbundene Dateien\" nicht, wo nur Dateien "
                                  "erscheinen, deren Erweiterung mit einem Buchstaben (außer Y) beginnt.");
}

bool SendAttachment(Session &s, const QString &fullPath, const QString &recipient, const QString &recipientId,
                    const CopyProgress &progress, AttachmentSender sender)
{
    const QString fileName = lastComponent(fullPath);
    if (!IsSendableFileName(fileName)) {
        s.sys.dialogs.messageBox(NotSendableFileText(fileName), kAttachmentTitle, MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }

    RegisteredUser to = FindRegisteredUser(s, recipientId);
    if (to.id.isEmpty()) {
        const int entry = FindUserByName(s.Registry, recipient);
        if (entry >= 0) {
            to = {recipient, RegistryLineId(s.Registry.at(entry))};
        } else {
            // A choice left from an earlier pick must not stand in for this one.
            s.PickedUserName.clear();
            s.PickedUserId.clear();
            if (s.PickRecipient)
                s.PickRecipient();
            if (s.PickedUserName.isEmpty())
                return false;
            if (s.SetEditorRecipient && sender == AttachmentSender::Editor)
                s.SetEditorRecipient(s.PickedUserName);
            // The entry picked is the recipient, and the name the box shows.
            to = {s.PickedUserName, s.PickedUserId};
        }
    }

    QString source;
    try {
        // The path is taken where the caller meant it, before the post
        // office is made current.
        source = s.sys.fs.absolute(fullPath);
        if (!s.HomeDrive.isEmpty())
            s.sys.fs.changeDrive(s.HomeDrive.at(0));
        MakePostOfficeCurrent(s);
    } catch (const SystemError &e) {
        s.sys.dialogs.messageBox(QStringLiteral("Error in SendAttachment: ") + e.text(), kProgramTitle, MsgButtons::Ok,
                                 MsgIcon::None);
        return false;
    }
    // An id that could name a directory outside the user's own is a
    // directory that is not there.
    const QString destination = IsValidUserId(to.id) ? to.id + u'\\' + fileName : QString();
    if (destination.isEmpty()) {
        if (progress)
            progress(-1, 0);
        s.sys.dialogs.messageBox(QStringLiteral("Error in CopyFile: ") + SystemError::fromErrno(ENOENT).text(),
                                 kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        return false;
    }
    if (!CopyFile(s, source, destination, progress))
        return false;
    if (!s.DistributionMode || sender == AttachmentSender::Reply)
        s.sys.dialogs.messageBox(QStringLiteral("Diese Datei wurde gesendet an ") + to.name + u'.', kAttachmentTitle,
                                 MsgButtons::Ok, MsgIcon::None);
    return true;
}

} // namespace parcelo::store
