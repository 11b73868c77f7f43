// SPDX-License-Identifier: MIT
// Stored names decoded and checked; see EntryName.h.
#include "platform/EntryName.h"

#include <QByteArray>
#include <QFile>
#include <cstring>

namespace parcelo::platform::fileio {

// ASCII, nearly every name in the post office, reads the same in every
// locale, much faster as Latin-1 than through the codec, and always encodes
// back to itself; only other names are encoded again to see that they do.
bool decodeEntryName(const char *stored, QString *name)
{
    const char *end = stored;
    bool ascii = true;
    bool fit = true;
    for (; *end; ++end) {
        const unsigned char c = static_cast<unsigned char>(*end);
        if (c >= 0x80)
            ascii = false;
        else if (c < 0x20 || c == 0x7F || c == '\\' || c == ':' || c == '/')
            fit = false;
    }
    const qsizetype size = end - stored;
    if (ascii) {
        *name = QString::fromLatin1(stored, size);
        return fit;
    }
    const QByteArray bytes = QByteArray::fromRawData(stored, size);
    *name = QFile::decodeName(bytes);
    if (!fit)
        return false;
    for (const QChar c : std::as_const(*name)) {
        if (c.unicode() >= 0x80 && c.unicode() <= 0x9F)
            return false;
    }
    // Bytes that are no UTF-8 decode to replacement characters, a name that
    // another file may hold: acting on it would act on that one, or fail.
    return QFile::encodeName(*name) == bytes;
}

namespace {

// The length of the UTF-8 sequence that starts at p (before end), or 0 where
// none does: a byte that starts none, a sequence cut short, an overlong
// form, a surrogate or a code point past U+10FFFF.
int utf8SequenceAt(const unsigned char *p, const unsigned char *end)
{
    const auto continues = [&](int i, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + i < end && p[i] >= low && p[i] <= high;
    };
    const unsigned char c = *p;
    if (c < 0x80)
        return 1;
    if (c >= 0xC2 && c <= 0xDF)
        return continues(1) ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        const bool second = c == 0xE0 ? continues(1, 0xA0) : c == 0xED ? continues(1, 0x80, 0x9F) : continues(1);
        return second && continues(2) ? 3 : 0;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        const bool second = c == 0xF0 ? continues(1, 0x90) : c == 0xF4 ? continues(1, 0x80, 0x8F) : continues(1);
        return second && continues(2) && continues(3) ? 4 : 0;
    }
    return 0;
}

} // namespace

// Decoded, a byte that is no UTF-8 is a replacement character, the same for
// every byte; shown as \xNN the name can be found again.
QString shownEntryName(const char *stored)
{
    const auto *p = reinterpret_cast<const unsigned char *>(stored);
    const unsigned char *end = p + std::strlen(stored);
    QString shown;
    while (p < end) {
        const int n = utf8SequenceAt(p, end);
        if (n == 0) {
            shown += QStringLiteral("\\x") + QString::number(*p, 16).rightJustified(2, u'0').toUpper();
            ++p;
            continue;
        }
        shown += QString::fromUtf8(reinterpret_cast<const char *>(p), n);
        p += n;
    }
    return shown;
}

} // namespace parcelo::platform::fileio
