// SPDX-License-Identifier: MIT
// The store's sending procedures with the boxes the sending windows show for
// their outcomes, for the store's tests and drivers: they state what the user
// reads after each delivery, as they did when the store showed the boxes
// itself. The recipient is resolved as a window resolves it; where no one is
// named, `book` plays the address book (none: nothing is sent or shown, as
// on a cancel). The windows' own tests check the windows.
#pragma once

#include "platform/Dialogs.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Attachment.h"
#include "store/Delivery.h"
#include "store/Outgoing.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"

#include <functional>
#include <optional>

namespace parcelo::test {

// The entry the user picks, or nothing on a cancel.
using AddressBook = std::function<std::optional<store::RegisteredUser>()>;

namespace shown {

inline void box(Session &s, const QString &text, const QString &title, platform::MsgIcon icon = platform::MsgIcon::None)
{
    s.sys.dialogs.messageBox(text, title, platform::MsgButtons::Ok, icon);
}

template <typename Procedure> store::Outcome inPostOffice(Session &s, Procedure &&procedure)
{
    try {
        const store::PostOffice po = store::EnterPostOffice(s);
        return procedure(po);
    } catch (const platform::SystemError &e) {
        return store::Outcome::failed(e.text());
    }
}

inline std::optional<store::RegisteredUser> recipient(Session &s, const QString &id, const QString &name,
                                                      const AddressBook &book)
{
    std::optional<store::RegisteredUser> to = store::ResolveRecipient(s, id, name);
    if (!to && book)
        to = book();
    return to;
}

} // namespace shown

// SendMail to the recipient of id or name; true when it was published.
inline bool SendMailShown(Session &s, const QString &id, const QString &name, const QString &subject,
                          const QString &body, const AddressBook &book = {})
{
    const std::optional<store::RegisteredUser> to = shown::recipient(s, id, name, book);
    if (!to)
        return false;
    const store::Outcome outcome =
        shown::inPostOffice(s, [&](const store::PostOffice &po) { return store::SendMail(s, po, *to, subject, body); });
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        if (!s.DistributionMode)
            shown::box(s, QStringLiteral("Mitteilung versendet."), QStringLiteral("Parcelo"));
        break;
    case store::Outcome::Kind::Refused:
        shown::box(s, outcome.text(), QStringLiteral("Error"), platform::MsgIcon::Stop);
        break;
    case store::Outcome::Kind::Failed:
        shown::box(s, QStringLiteral("Error in SendMail: ") + outcome.text(), kProgramTitle);
        break;
    }
    return outcome.isDone();
}

// SendWAN; true when the file was written. It shows no confirmation.
inline bool SendWANShown(Session &s, const QString &to, const QString &subject, const QString &text)
{
    const store::Outcome outcome =
        shown::inPostOffice(s, [&](const store::PostOffice &po) { return store::SendWAN(s, po, to, subject, text); });
    if (outcome.kind() == store::Outcome::Kind::Refused)
        shown::box(s, outcome.text(), QStringLiteral("Error"), platform::MsgIcon::Stop);
    else if (outcome.kind() == store::Outcome::Kind::Failed)
        shown::box(s, QStringLiteral("Error in SendWAN: ") + outcome.text(), kProgramTitle);
    return outcome.isDone();
}

// CopyFile; true when the whole copy is in place.
inline bool CopyFileShown(Session &s, const QString &source, const QString &destination,
                          const store::CopyProgress &progress = {})
{
    const store::Outcome outcome = store::CopyFile(s, source, destination, progress);
    if (!outcome.isDone())
        shown::box(s, QStringLiteral("Error in CopyFile: ") + outcome.text(), kProgramTitle);
    return outcome.isDone();
}

// SendAttachment of the file at fullPath to the recipient of id or name,
// from the editor or (fromReply) the reply window; true when it arrived.
inline bool SendAttachmentShown(Session &s, const QString &fullPath, const QString &recipient,
                                const QString &recipientId = {}, const store::CopyProgress &progress = {},
                                bool fromReply = false, const AddressBook &book = {})
{
    // The dialog refuses such a name before anyone is asked.
    const QString fileName = store::AttachmentFileName(fullPath);
    if (!store::IsSendableFileName(fileName)) {
        shown::box(s, store::NotSendableFileText(fileName), QStringLiteral("Verbundene Datei"),
                   platform::MsgIcon::Exclamation);
        return false;
    }
    const std::optional<store::RegisteredUser> to = shown::recipient(s, recipientId, recipient, book);
    if (!to)
        return false;
    QString source;
    std::optional<store::PostOffice> po;
    try {
        source = s.sys.fs.absolute(fullPath);
        po.emplace(store::EnterPostOffice(s));
    } catch (const platform::SystemError &e) {
        shown::box(s, QStringLiteral("Error in SendAttachment: ") + e.text(), kProgramTitle);
        return false;
    }
    const store::Outcome outcome = store::SendAttachment(s, *po, source, *to, progress);
    const QString title = QStringLiteral("Verbundene Datei");
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        if (!s.DistributionMode || fromReply)
            shown::box(s, QStringLiteral("Diese Datei wurde gesendet an ") + to->name + u'.', title);
        break;
    case store::Outcome::Kind::Refused:
        shown::box(s, outcome.text(), title, platform::MsgIcon::Exclamation);
        break;
    case store::Outcome::Kind::Failed:
        shown::box(s, QStringLiteral("Error in CopyFile: ") + outcome.text(), kProgramTitle);
        break;
    }
    return outcome.isDone();
}

} // namespace parcelo::test
