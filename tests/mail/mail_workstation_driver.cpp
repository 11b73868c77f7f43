// SPDX-License-Identifier: MIT
// A workstation of the internet mail test (internet_mail.sh), doing through
// the store what the program does: writing one message in the editor's
// remote mode (SendWAN, the text read from standard input as UTF-8 with LF
// line ends; the store writes it in Windows-1252 with CR LF), and taking the
// new mail into the mailbox as the main window does when it looks for mail.
//
//   mail_workstation_driver HOSTDIR ID wan TO SUBJECT < TEXT
//   mail_workstation_driver HOSTDIR ID pickup
//
// HOSTDIR is the post office; ID the registered user. Prints "wan TO" or
// "picked NAME" for each message; exit status 1 when the store refused or
// failed a step, 2 for a wrong command line.
#include "platform/SystemError.h"
#include "store/Outgoing.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/DriverWorkstation.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>

using namespace parcelo;

namespace {

int usage()
{
    std::fprintf(stderr, "usage: mail_workstation_driver HOSTDIR ID wan TO SUBJECT < TEXT | pickup\n");
    return 2;
}

int run(Session &s, const QStringList &args)
{
    const store::PostOffice po = store::EnterPostOffice(s);
    // Start-up's scan gives the user's registered name, the Von: line.
    store::ScanRegistry(s, po, [](const QString &file, const QString &error) {
        std::fprintf(stderr, "mail_workstation_driver: registry file %s: %s\n", qPrintable(file), qPrintable(error));
    });
    if (args.at(3) == u"wan" && args.size() == 6) {
        QFile in;
        if (!in.open(stdin, QIODevice::ReadOnly))
            return 1;
        QString text = QString::fromUtf8(in.readAll());
        text.replace(QLatin1String("\n"), QLatin1String("\r\n"));
        const store::Outcome outcome = store::SendWAN(s, po, args.at(4), args.at(5), text);
        if (!outcome.isDone()) {
            std::fprintf(stderr, "mail_workstation_driver: %s\n", qPrintable(outcome.text()));
            return 1;
        }
        std::printf("wan %s\n", qPrintable(args.at(4)));
        return 0;
    }
    if (args.at(3) == u"pickup" && args.size() == 4) {
        for (const QString &name : store::ListNewMessages(s, po)) {
            const QString picked = store::PickUpMessage(s, po, name);
            if (picked.isEmpty())
                return 1;
            std::printf("picked %s\n", qPrintable(picked));
        }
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
    test::PrintedDialogs dialogs("mail_workstation_driver");
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, args.at(2));
    try {
        return run(workstation.s, args);
    } catch (const platform::SystemError &e) {
        std::fprintf(stderr, "mail_workstation_driver: %s: %s\n", qPrintable(args.at(3)), qPrintable(e.text()));
        return 1;
    }
}
