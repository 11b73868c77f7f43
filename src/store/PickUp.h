// The store side of new-mail polling: finding a message that a sender has
// published in the user's directory (EMAILnnn.YMS) and taking it into the
// mailbox by renaming it to .YMM. The rename is the only signal there is: a
// message is picked up once, by whoever renames it, and never copied.
// Deliveries still under way sit in reservations (EMAILnnn.YTM, Delivery.h),
// which no *.YMS listing shows, so a half-written message is never found.
#pragma once

#include <QString>
#include <QStringList>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

// Every CurrentUserId\*.YMS file, in directory order, from one listing.
// Makes HomeDrive and then PostOfficeDir current first. Throws SystemError
// (the drive, the post office or the directory missing).
QStringList ListNewMessages(Session &s);

// The first of ListNewMessages, or an empty string when there is none.
QString FindNewMessage(Session &s);

// Renames CurrentUserId\fileName to the same name with the extension YMM,
// never replacing an existing file, and returns the new file name. Makes
// HomeDrive and PostOfficeDir current first. Throws SystemError.
QString PickUpMessage(Session &s, const QString &fileName);

} // namespace parcelo::store
