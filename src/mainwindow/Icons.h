// SPDX-License-Identifier: MIT
// The main window's three icons, which tell at a glance on the desktop what
// the program holds: IsMail (messages are waiting: an envelope with a letter
// and a red flag), NoMail (a plain closed envelope) and MailFiles (the archive
// is shown: a filing box). Each is 32 x 32 pixels in the colours of the
// classic 16-colour palette. The main window keeps one QIcon of each.
#pragma once

#include <QIcon>
#include <QImage>

namespace parcelo::icons {

// The pictures (transparent where the desktop shows through).
QImage IsMailImage();
QImage NoMailImage();
QImage MailFilesImage();

QIcon IconOf(const QImage &image);

} // namespace parcelo::icons
