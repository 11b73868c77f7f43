// SPDX-License-Identifier: MIT
// What the parts of parcelo-gateway share: one run's context, the way out
// of a command with an exit code, and the rules both directions apply.
#pragma once

#include "gateway/Gateway.h"

#include "platform/Dialogs.h"
#include "session/Session.h"
#include "store/PostOffice.h"

#include <optional>

namespace parcelo::gateway {

// Ends a command with a message and an exit code of sysexits.h.
struct Failure
{
    int code;
    QString message;
};

// The gateway has no screen; should anything of the store ask, it is
// answered as cancelled.
class NoDialogs : public platform::DialogServices
{
public:
    platform::MsgResult messageBox(const QString &, const QString &, platform::MsgButtons buttons,
                                   platform::MsgIcon) override
    {
        return buttons == platform::MsgButtons::YesNo ? platform::MsgResult::No : platform::MsgResult::Ok;
    }
    QString inputBox(const QString &, const QString &, bool) override { return QString(); }
    void beep() override {}
};

struct Context
{
    Session &s;
    Io &io;
    const Config &config;
    const Outside &outside;
    // The registry files the scan could not read (names as listed): their
    // users are not unknown, only out of reach for now.
    QStringList unreadableRegistryFiles = {};

    // A line on standard error, control characters shown as "?".
    void message(const QString &text) const;
    // A result on standard output, one line, tab-separated (a line end or
    // tab in a field shown as a blank).
    void line(const QStringList &fields) const;
};

// GMime's set-up, once per process.
void InitMime();

// The post office from EMAH (and PARCELO_DRIVES), entered as start-up
// enters it. Failure EX_TEMPFAIL when it cannot be reached.
store::PostOffice EnterGatewayPostOffice(Session &s);

// Reads the registry and makes the gateway's user the current one (the
// sender of what the gateway delivers). Failure EX_CONFIG when the id has no
// registry file or no directory, EX_TEMPFAIL when the registry cannot be read.
void EnterAsGatewayUser(Context &c, const store::PostOffice &po);

// An address as the gateway takes it: local@domain, nothing around it, no
// blank, control or special character, not beginning with '-' (it goes on
// the MTA's command line).
bool IsPlainAddress(const QString &address);

// Text as the store keeps it, in Windows-1252: a character it lacks becomes
// its decomposed letters where they are in it (é stays, ő becomes o, the
// ligature fi becomes fi), else "?".
QString ToAnsiRepertoire(const QString &text);

// A name an attachment from outside may be saved under in a mailbox
// directory: its last component, control and reserved characters made "_",
// and, where the store would not send it along (IsSendableFileName: a Y
// extension, none at all) or the mailbox would count it as a message's
// number (MessageNumberOf: EMAILnnn with any extension or none), its dots
// made "_" (and "_" added after a bare EMAILnnn) and ".dat" added.
QString SendableAttachmentName(const QString &given);

int SendAll(Context &c);
// The recipients: `to` (--to and the addresses after it), else the
// envelope's, else the message's own.
int Deliver(Context &c, const QStringList &to);

} // namespace parcelo::gateway
