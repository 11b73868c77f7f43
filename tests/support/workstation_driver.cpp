// SPDX-License-Identifier: MIT
// One user's workstation, doing through the store what the windows do, for
// the tests that run the office as separate processes: the two users on the
// deployment guide's share (guide_two_users_share.sh, run as that user's
// Linux account on that user's own mount) and the internet mail test
// (internet_mail.sh). parcelo-admin does the rest (send, list, check).
//
//   workstation_driver HOSTDIR ID register NAME     registers ID as log-in does
//   workstation_driver HOSTDIR ID pickup            takes every new message in,
//                                                   as the main window's polling does
//   workstation_driver HOSTDIR ID archive FILE      FILE (a .YMM) to the archive
//   workstation_driver HOSTDIR ID delete FILE       removes ID\FILE
//   workstation_driver HOSTDIR ID attach PATH TOID  sends the file at PATH (a
//                                                   DOS path) to the user TOID
//   workstation_driver HOSTDIR ID wan TO SUBJECT < TEXT
//                                                   one message to the gateway, as
//                                                   the editor's remote mode writes it
//
// HOSTDIR is the post office as the user's mount shows it. The text of wan is
// UTF-8 with LF line ends, as a script writes it; the editor hands the store
// CR LF, and the store writes Windows-1252. Each command prints what it did on
// standard output ("picked NAME", "archived NAME"); a box the store shows goes
// to standard error. Exit status 0 when the step did what it should, 1 when
// the store refused or failed it, 2 for a wrong command line.
#include "platform/SystemError.h"
#include "store/Attachment.h"
#include "store/Mailbox.h"
#include "store/Outgoing.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"
#include "store/Registry.h"
#include "support/DriverWorkstation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace parcelo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: workstation_driver HOSTDIR ID register NAME | pickup | archive FILE | delete FILE"
                         " | attach PATH TOID | wan TO SUBJECT < TEXT\n");
    return 2;
}

// The registered name of the user, as start-up finds it (the Von: line of
// remote mail).
store::PostOffice logIn(Session &s)
{
    store::PostOffice po = store::EnterPostOffice(s);
    store::ScanRegistry(s, po, [](const QString &file, const QString &error) {
        std::fprintf(stderr, "workstation_driver: registry file %s: %s\n", qPrintable(file), qPrintable(error));
    });
    return po;
}

// Whether the store did it; what it refused or what failed goes to standard error.
bool done(const store::Outcome &outcome)
{
    if (!outcome.isDone())
        std::fprintf(stderr, "workstation_driver: %s\n", qPrintable(outcome.text()));
    return outcome.isDone();
}

int run(Session &s, const QStringList &args)
{
    const QString command = args.at(3);
    const QStringList rest = args.mid(4);
    if (command == u"register" && rest.size() == 1) {
        const store::PostOffice po = store::EnterPostOffice(s);
        // Log-in's registration of a new id (startup): the registry file,
        // then the user's directory.
        const bool again = store::WriteRegistryFile(s, po, s.CurrentUserId, rest.at(0));
        if (!again || !s.sys.fs.isDirectory(po.path(s.CurrentUserId)))
            s.sys.fs.makeDirectory(po.path(s.CurrentUserId));
        std::printf("registered %s\n", qPrintable(s.CurrentUserId));
        return 0;
    }
    if (command == u"pickup" && rest.isEmpty()) {
        const store::PostOffice po = logIn(s);
        for (const QString &name : store::ListNewMessages(s, po)) {
            const QString picked = store::PickUpMessage(s, po, name);
            if (picked.isEmpty())
                return 1;
            std::printf("picked %s\n", qPrintable(picked));
        }
        return 0;
    }
    if (command == u"archive" && rest.size() == 1) {
        const store::PostOffice po = logIn(s);
        const QString moved =
            store::ArchiveMessageFile(s, po, s.CurrentUserId + u'\\' + rest.at(0), QStringLiteral("YMM"));
        std::printf("archived %s\n", qPrintable(moved));
        return 0;
    }
    if (command == u"delete" && rest.size() == 1) {
        const store::PostOffice po = logIn(s);
        store::RemoveMessageFile(s, po, s.CurrentUserId + u'\\' + rest.at(0));
        std::printf("deleted %s\n", qPrintable(rest.at(0)));
        return 0;
    }
    if (command == u"attach" && rest.size() == 2) {
        // The file is named where the user stands, before the post office is entered.
        const QString source = s.sys.fs.absolute(rest.at(0));
        const store::PostOffice po = logIn(s);
        const std::optional<store::RegisteredUser> to = store::ResolveRecipient(s, rest.at(1), QString());
        if (!to) {
            std::fprintf(stderr, "workstation_driver: %s is not registered\n", qPrintable(rest.at(1)));
            return 1;
        }
        if (!done(store::SendAttachment(s, po, source, *to)))
            return 1;
        std::printf("attached %s\n", qPrintable(rest.at(0)));
        return 0;
    }
    if (command == u"wan" && rest.size() == 2) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly)) {
            std::fprintf(stderr, "workstation_driver: cannot read the text: %s\n", qPrintable(in.errorString()));
            return 1;
        }
        QString text = QString::fromUtf8(in.readAll());
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        const store::PostOffice po = logIn(s);
        if (!done(store::SendWAN(s, po, rest.at(0), rest.at(1), text)))
            return 1;
        std::printf("wan %s\n", qPrintable(rest.at(0)));
        return 0;
    }
    return usage();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 4)
        return usage();
    test::PrintedDialogs dialogs("workstation_driver");
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, args.at(2));
    try {
        return run(workstation.s, args);
    } catch (const platform::SystemError &e) {
        std::fprintf(stderr, "workstation_driver: %s: %s\n", qPrintable(args.at(3)), qPrintable(e.text()));
        return 1;
    }
}
