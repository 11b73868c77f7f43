// SPDX-License-Identifier: MIT
// The copy driver: one workstation that sends a file along, for the kill
// trial that stops it in the middle of the copy. It builds a session the way
// the program does (drive P on the given directory, confined to it) and
// copies SOURCE to DESTINATION (DOS paths, relative ones to P:\) with
// CopyFile.
//
//   copy_driver HOSTDIR SOURCE DESTINATION
//
// On standard output it prints "ready" just before the copy and "copied"
// once CopyFile has returned true; it then waits until its standard input is
// closed and ends with status 0, so that a kill after the copy meets a
// process that waits, never one that is ending (under the sanitizers the
// leak check at the end would report the kill). A box CopyFile shows is
// printed on standard error, and the driver then ends with status 1.
#include "support/DriverWorkstation.h"
#include "support/ShownOutcome.h"

#include "store/Attachment.h"

#include <QCoreApplication>

#include <cstdio>

using namespace parcelo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr, "usage: copy_driver HOSTDIR SOURCE DESTINATION\n");
        return 2;
    }
    test::PrintedDialogs dialogs("copy_driver");
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, QStringLiteral("MARY"));

    std::printf("ready\n");
    std::fflush(stdout);
    if (!test::CopyFileShown(workstation.s, args.at(2), args.at(3)))
        return 1;
    std::printf("copied\n");
    std::fflush(stdout);
    while (std::fgetc(stdin) != EOF) {
    }
    return 0;
}
