// SPDX-License-Identifier: MIT
// Who a message or a file goes to. A sender names the recipient by an id
// (an entry picked in the address book or in a distribution list, the sender
// of an answered message, the user's own account) and by a name (what the
// recipient field shows). Two users may carry the same name, or names that
// differ only beyond the part a caller holds, so the id decides whenever it
// names someone; the name is the fallback. A recipient that neither names is
// unknown, and the window that sends lets the user pick one in the address
// book: the store never asks.
#pragma once

#include <QString>

#include <optional>

namespace parcelo {
struct Session;
}

namespace parcelo::store {

// A registered user as delivery takes them: the id names the directory, the
// name is the one the boxes show.
struct RegisteredUser
{
    QString name;
    QString id;
};

// The user of a valid id (IsValidUserId, store/Registry.h) that equals,
// without regard to case, the id of a registry entry (with the registry's
// spelling of the id and its name) or CurrentUserId (with CurrentUserName:
// start-up takes the user's own entry out of the list); empty (an empty id)
// when there is none.
RegisteredUser FindRegisteredUser(const Session &s, const QString &id);

// The recipient of `id` and `name`: FindRegisteredUser of the id when it
// finds one; else the first registry entry of the name (FindUserByName),
// named as given; else nothing (unknown).
std::optional<RegisteredUser> ResolveRecipient(const Session &s, const QString &id, const QString &name);

} // namespace parcelo::store
