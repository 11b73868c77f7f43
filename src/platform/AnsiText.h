// SPDX-License-Identifier: MIT
// Windows-1252 ("ANSI") text, the character set of every file in the post
// office. Decoding accepts every byte value (the five bytes that the code page
// leaves undefined map to the C1 controls of the same value, so they survive a
// round trip); encoding writes '?' for a character the code page cannot hold.
#pragma once

#include <QByteArray>
#include <QString>

namespace parcelo::platform {

QString fromAnsi(const QByteArray &bytes);
QString fromAnsi(const char *data, qsizetype size);
QByteArray toAnsi(const QString &text);

// Line break of every text file the program writes.
inline constexpr const char *kCrLf = "\r\n";

} // namespace parcelo::platform
