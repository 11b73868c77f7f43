// SPDX-License-Identifier: MIT
// Temporary files and their names; see TemporaryFile.h.
#include "platform/TemporaryFile.h"

#include "platform/HostPath.h"
#include "platform/SystemError.h"

#include <QRandomGenerator>
#include <algorithm>
#include <fcntl.h>

namespace parcelo::platform::fileio {

QByteArray cutBeforeCharacter(QByteArray bytes, qsizetype maxBytes)
{
    if (bytes.size() <= maxBytes)
        return bytes;
    qsizetype cut = std::max<qsizetype>(maxBytes, 0);
    // Looks at the first byte to be dropped, which exists because the text is longer than
    // maxBytes. With 61 C3 A9 and a limit of 2, A9 continues a character, so cut steps back to 1
    // and only 61 stays.
    while (cut > 0 && (static_cast<unsigned char>(bytes.at(cut)) & 0xC0) == 0x80)
        --cut;
    bytes.truncate(cut);
    return bytes;
}

QByteArray temporaryNameFor(const QString &name)
{
    const QByteArray random =
        QByteArray::number(QRandomGenerator::system()->generate64(), 16).rightJustified(16, '0') + ".YTW";
    // The random part takes 20 bytes and the two dots 2, which leaves 233 of the 255 for the name.
    return '.' + cutBeforeCharacter(encoded(name), kNameMax - 2 - random.size()) + '.' + random;
}

bool isTemporaryName(const QString &name)
{
    // Looks at the ends only; the 16 digits are not checked, so ".ab.YTW" passes too.
    return name.size() > 6 && name.startsWith(u'.') && name.endsWith(QStringLiteral(".YTW"), Qt::CaseInsensitive);
}

TemporaryFile createTemporaryFile(int dirFd, const QString &forName, FaultSite create)
{
    TemporaryFile file;
    for (int attempt = 0; !file.fd.isOpen(); ++attempt) {
        file.name = temporaryNameFor(forName);
        file.fd.reset(sys::openat(dirFd, file.name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                  0666, create));
        // Only a taken name is tried again, 17 attempts in all; any other error, EINTR included,
        // is thrown at once.
        if (!file.fd.isOpen() && (errno != EEXIST || attempt == 16))
            throw SystemError::fromErrno(errno);
    }
    return file;
}

} // namespace parcelo::platform::fileio
