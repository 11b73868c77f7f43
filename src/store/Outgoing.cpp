// SPDX-License-Identifier: MIT
// SendWAN; see Outgoing.h. The directory is listed once: the number search and
// the sweep of reservations that a stopped workstation left behind both work
// on that one listing.
#include "store/Outgoing.h"

#include "platform/AnsiText.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Registry.h"

namespace parcelo::store {

using platform::ErrorKind;
using platform::SystemError;

namespace {

constexpr int kFirstOutgoingNumber = 0;

} // namespace

QByteArray OutgoingFile(const QString &to, const QString &from, const QString &subject, const QString &text)
{
    const QString crLf = QString::fromLatin1(platform::kCrLf);
    return platform::toAnsi(QStringLiteral("An: ") + to + crLf + QStringLiteral("Von: ") + from + crLf +
                            QStringLiteral("Subject: ") + subject + crLf + crLf + text + crLf);
}

Outcome SendWAN(Session &s, const PostOffice &po, const QString &to, const QString &subject, const QString &text)
{
    platform::FileSystem &fs = s.sys.fs;
    try {
        const QString outgoing = po.path(kOutgoingDirectory);
        try {
            fs.makeDirectory(outgoing);
        } catch (const SystemError &e) {
            // Some shares refuse to create an existing directory with another
            // error than "exists"; either way an existing one will do.
            if (e.kind() != ErrorKind::FileExists && !fs.isDirectory(outgoing))
                throw;
        }
        const QString directory = kOutgoingDirectory + u'\\';
        const QStringList listing = fs.list(po.path(directory + QStringLiteral("EMAIL*.*")));
        try {
            RemoveStaleReservationsIn(s, po, directory, listing);
        } catch (const SystemError &) {
            // Housekeeping only: a reservation that cannot go now keeps its
            // number until a later message sweeps it.
        }
        const QByteArray bytes = OutgoingFile(to, DisplayName(s.CurrentUserName), subject, text);
        if (PublishNumberedFile(s, po, directory, QStringLiteral("OGM"), kFirstOutgoingNumber, bytes, listing)
                .isEmpty())
            return Outcome::refused(QStringLiteral("OUTGOING directory is Full"));
    } catch (const SystemError &e) {
        // A later step cannot make up for a failed one, so the first failure
        // is the one reported, and the command ends with nothing written.
        return Outcome::failed(e.text());
    }
    return Outcome::done();
}

} // namespace parcelo::store
