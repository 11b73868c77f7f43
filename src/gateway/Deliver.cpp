// SPDX-License-Identifier: MIT
// parcelo-gateway deliver: one message from standard input, converted
// (Conversion.h), into a user's mailbox. Attachments are published first,
// each under a name of its own that nothing else holds (written whole under
// a temporary name, then renamed with a rename that never replaces); the
// record comes last, through the store's SendMail, so that a reader who
// sees the message finds its files. Nothing is left when a step fails: the
// files published so far are removed again and the MTA is told to retry.
#include "gateway/Conversion.h"
#include "gateway/Internal.h"

#include "platform/AnsiText.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Attachment.h"
#include "store/Delivery.h"
#include "store/Recipient.h"
#include "store/Registry.h"

#include <QFileDevice>

#include <algorithm>
#include <sysexits.h>

namespace parcelo::gateway {

using platform::ErrorKind;
using platform::SystemError;

namespace {

// How much of standard input one read asks for.
constexpr qint64 kReadPiece = 1 << 20;

// The user an address names; none when nobody is registered under it.
// Failure EX_TEMPFAIL when its registry file is there but could not be read:
// an unknown user is bounced for good, this one is only out of reach.
store::RegisteredUser recipientOf(Context &c, const QString &address)
{
    const QString lower = BareAddress(address).toLower();
    QString id;
    for (const auto &[entry, tableId] : c.config.addresses) {
        if (entry == lower) {
            id = tableId;
            break;
        }
    }
    if (id.isEmpty()) {
        const qsizetype at = lower.lastIndexOf(u'@');
        id = at < 0 ? lower : lower.left(at);
        if (id.isEmpty() || !store::IsValidUserId(id))
            return {};
    }
    const store::RegisteredUser user = store::FindRegisteredUser(c.s, id);
    if (user.id.isEmpty() && c.unreadableRegistryFiles.contains(id + QStringLiteral(".USR"), Qt::CaseInsensitive))
        throw Failure{EX_TEMPFAIL,
                      QStringLiteral("the registry file of ") + id + QStringLiteral(" cannot be read now")};
    return user;
}

// Publishes one attachment into `directory` (with its backslash) under its
// name or the next free one, never replacing a file; returns the name.
QString saveAttachment(platform::FileSystem &fs, const QString &directory, const IncomingAttachment &a)
{
    const QString &name = a.name;
    const qsizetype dot = name.lastIndexOf(u'.');
    const QString stem = name.left(dot), ext = name.mid(dot);
    const QString temporary = directory + platform::FileSystem::temporaryName(name);
    fs.createNew(temporary, a.bytes);
    for (int n = 1; n <= 999; ++n) {
        const QString candidate = n == 1 ? name : stem + QStringLiteral("-%1").arg(n) + ext;
        if (fs.exists(directory + candidate))
            continue;
        try {
            fs.rename(temporary, directory + candidate);
            fs.flushDirectory(directory.chopped(1));
            return candidate;
        } catch (const SystemError &e) {
            if (e.kind() != ErrorKind::FileExists) {
                try {
                    fs.remove(temporary);
                } catch (const SystemError &) {
                }
                throw;
            }
        }
    }
    fs.remove(temporary);
    throw SystemError(ErrorKind::FileExists, QStringLiteral("no free name for ") + name);
}

} // namespace

namespace {

// Delivers the converted message to one registered user: its attachments
// first, then the record. Failure EX_TEMPFAIL when a step fails, with what
// was published of it removed again.
void deliverTo(Context &c, const store::PostOffice &po, const Incoming &message, const store::RegisteredUser &recipient)
{
    Session &s = c.s;
    QString text = message.text;
    platform::FileSystem &fs = s.sys.fs;
    const QString directory = recipient.id + u'\\';
    QStringList saved;
    const auto giveBack = [&] {
        for (const QString &name : saved) {
            try {
                fs.remove(directory + name);
            } catch (const SystemError &) {
            }
        }
    };
    try {
        for (const IncomingAttachment &a : message.attachments) {
            const QString name = saveAttachment(fs, directory, a);
            saved.append(name);
            AddAttachmentNote(text, name);
        }
    } catch (const SystemError &e) {
        giveBack();
        throw Failure{EX_TEMPFAIL, QStringLiteral("attachment for ") + recipient.id + QStringLiteral(": ") + e.text()};
    }
    const store::Outcome outcome = store::SendMail(s, po, recipient, message.subject, text);
    if (!outcome.isDone()) {
        giveBack();
        throw Failure{EX_TEMPFAIL, recipient.id + QStringLiteral(": ") + outcome.text()};
    }
    c.line({QStringLiteral("delivered"), recipient.id, QString::number(saved.size())});
}

} // namespace

int Deliver(Context &c, const QStringList &to)
{
    Session &s = c.s;
    // A pipe hands a message over a piece at a time: read until its end,
    // and no further than one byte past the limit.
    QByteArray input;
    while (input.size() <= c.config.maxSize) {
        const QByteArray piece = c.io.in.read(std::min<qint64>(kReadPiece, c.config.maxSize + 1 - input.size()));
        if (piece.isEmpty())
            break;
        input += piece;
    }
    // A read that failed is no end of the message: the MTA is to try again.
    if (const auto *file = qobject_cast<QFileDevice *>(&c.io.in); file && file->error() != QFileDevice::NoError)
        throw Failure{EX_TEMPFAIL, QStringLiteral("standard input: ") + file->errorString()};
    if (input.size() > c.config.maxSize)
        throw Failure{EX_DATAERR,
                      QStringLiteral("the message is over the size limit of %1 bytes").arg(c.config.maxSize)};

    Incoming message = ConvertMessage(input);
    if (!message.refused.isEmpty())
        throw Failure{EX_DATAERR, message.refused};

    QStringList addresses = to;
    for (const char *variable : {"ORIGINAL_RECIPIENT", "RECIPIENT"}) {
        if (addresses.isEmpty() && !s.sys.env.value(QString::fromLatin1(variable)).isEmpty())
            addresses = {s.sys.env.value(QString::fromLatin1(variable))};
    }
    if (addresses.isEmpty() && !message.deliveredTo.isEmpty())
        addresses = {message.deliveredTo};
    if (addresses.isEmpty() && !message.firstTo.isEmpty())
        addresses = {message.firstTo};
    if (addresses.isEmpty())
        throw Failure{EX_NOUSER, QStringLiteral("the message names no recipient")};

    const store::PostOffice po = EnterGatewayPostOffice(s);
    EnterAsGatewayUser(c, po);
    // Several recipients (fetchmail's multidrop hands over every one of the
    // office it found in one run): each is delivered; the run's exit code is
    // the message's, since the MTA keeps or drops it whole. One that waits
    // (a full mailbox) makes the MTA try the whole message again later, and
    // the others then get it twice rather than one of them never; an
    // unknown address among known ones is told and left out, as keeping the
    // message for it would hand the known ones a copy at every run.
    QStringList unknown;
    std::optional<Failure> waiting;
    bool delivered = false;
    QStringList done;
    for (const QString &address : std::as_const(addresses)) {
        try {
            const store::RegisteredUser recipient = recipientOf(c, address);
            if (recipient.id.isEmpty()) {
                unknown.append(address);
                continue;
            }
            if (done.contains(recipient.id, Qt::CaseInsensitive))
                continue;
            done.append(recipient.id);
            deliverTo(c, po, message, recipient);
            delivered = true;
        } catch (const Failure &f) {
            if (waiting)
                c.message(waiting->message);
            waiting = f;
        }
    }
    if (waiting)
        throw *waiting;
    for (const QString &address : std::as_const(unknown)) {
        if (!delivered)
            throw Failure{EX_NOUSER, QStringLiteral("no user of the address ") + address};
        c.message(QStringLiteral("no user of the address ") + address + QStringLiteral(", left out"));
    }
    return EX_OK;
}

} // namespace parcelo::gateway
