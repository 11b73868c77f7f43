// SPDX-License-Identifier: MIT
// The pick-up driver: one workstation of a user who is logged in on two at
// once, for the load test that lets two of them take the same new messages
// into the mailbox at the same moment. It builds a session the way the
// program does (drive P on the given directory) and, as polling does, lists
// the user's new messages and picks each one up, again and again, until the
// listing has stayed empty for a while.
//
//   pickup_driver HOSTDIR USERID BARRIER
//
// It waits until BARRIER exists before its first listing. On standard output
// it prints "ready" at the start, "picked NAME" for each message it took (the
// new name), "failed NAME: TEXT" for a pick-up that failed (the program shows
// it in a box and tries again at its next tick; so does the driver at its
// next listing) and "done" at the end. A listing that fails ends the driver
// with 1.
#include "platform/SystemError.h"
#include "store/PickUp.h"
#include "support/DriverWorkstation.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace parcelo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: pickup_driver HOSTDIR USERID BARRIER\n");
        return 2;
    }
    test::PrintedDialogs dialogs("pickup_driver");
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, args.at(2));
    Session &s = workstation.s;

    std::printf("ready\n");
    std::fflush(stdout);
    QDeadlineTimer patience(120 * 1000);
    while (!QFileInfo::exists(args.at(3))) {
        if (patience.hasExpired()) {
            std::fprintf(stderr, "pickup_driver: the barrier %s never came\n", qPrintable(args.at(3)));
            return 1;
        }
        QThread::msleep(2);
    }

    for (int emptyListings = 0; emptyListings < 10;) {
        QStringList waiting;
        try {
            waiting = store::ListNewMessages(s, store::EnterPostOffice(s));
        } catch (const platform::SystemError &e) {
            std::fprintf(stderr, "pickup_driver: listing: %s\n", qPrintable(e.text()));
            return 1;
        }
        if (waiting.isEmpty()) {
            ++emptyListings;
            QThread::msleep(20);
            continue;
        }
        emptyListings = 0;
        for (const QString &name : waiting) {
            try {
                const QString picked = store::PickUpMessage(s, store::EnterPostOffice(s), name);
                if (!picked.isEmpty())
                    std::printf("picked %s\n", qPrintable(picked));
            } catch (const platform::SystemError &e) {
                std::printf("failed %s: %s\n", qPrintable(name), qPrintable(e.text()));
            }
        }
        std::fflush(stdout);
    }
    std::printf("done\n");
    return 0;
}
