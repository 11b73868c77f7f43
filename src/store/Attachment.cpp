// SPDX-License-Identifier: MIT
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
#include "store/Registry.h"

#include <cerrno>
#include <memory>

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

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

Outcome CopyFile(Session &s, const QString &source, const QString &destination, const CopyProgress &progress)
{
    try {
        CopyFileContents(s.sys.fs, source, destination, progress);
        return Outcome::done();
    } catch (const SystemError &e) {
        if (progress)
            progress(-1, 0);
        return Outcome::failed(e.text());
    }
}

QString AttachmentFileName(const QString &dosPath)
{
    qsizetype cut = -1;
    for (const QChar separator : {u'\\', u'/', u':'})
        cut = qMax(cut, dosPath.lastIndexOf(separator));
    return dosPath.mid(cut + 1);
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

Outcome SendAttachment(Session &s, const PostOffice &po, const QString &source, const RegisteredUser &to,
                       const CopyProgress &progress)
{
    const QString fileName = AttachmentFileName(source);
    if (!IsSendableFileName(fileName))
        return Outcome::refused(NotSendableFileText(fileName));
    // An id that could name a directory outside the user's own is a
    // directory that is not there.
    if (!IsValidUserId(to.id)) {
        if (progress)
            progress(-1, 0);
        return Outcome::failed(SystemError::fromErrno(ENOENT).text());
    }
    return CopyFile(s, source, po.path(to.id + u'\\' + fileName), progress);
}

} // namespace parcelo::store
