// SPDX-License-Identifier: MIT
// FindRegisteredUser and ResolveRecipient; see Recipient.h.
#include "store/Recipient.h"

#include "session/Session.h"
#include "store/Registry.h"

namespace parcelo::store {

// Resolves a recipient in two stages: ResolveRecipient passes the id to FindRegisteredUser, takes
// an empty id in the result as no match, and only then searches by name.
RegisteredUser FindRegisteredUser(const Session &s, const QString &id)
{
    // Checked before any comparison, so an invalid id matches nothing even if a registry line or
    // CurrentUserId holds the same text.
    if (!IsValidUserId(id))
        return {};
    for (const QString &line : s.Registry) {
        const QString entryId = RegistryLineId(line);
        if (entryId.compare(id, Qt::CaseInsensitive) == 0)
            return {RegistryLineName(line), entryId};
    }
    if (id.compare(s.CurrentUserId, Qt::CaseInsensitive) == 0)
        return {s.CurrentUserName, s.CurrentUserId};
    return {};
}

std::optional<RegisteredUser> ResolveRecipient(const Session &s, const QString &id, const QString &name)
{
    RegisteredUser byId = FindRegisteredUser(s, id);
    if (!byId.id.isEmpty())
        return byId;
    // This searches the registry list alone: an own account that is not in it can be found by id
    // but not by name.
    const int entry = FindUserByName(s.Registry, name);
    if (entry >= 0)
        return RegisteredUser{name, RegistryLineId(s.Registry.at(entry))};
    return std::nullopt;
}

} // namespace parcelo::store
