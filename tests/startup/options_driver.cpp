// SPDX-License-Identifier: MIT
// The options driver: one workstation that saves the options again and again,
// for the kill trial that stops it in the middle of a save. It builds a session
// the way the program does (drive P on the given directory) and writes
// USERID\Pref.yma with WriteOptionsFile, record FIRST, FIRST+1, ... (see
// OptionsDriverRecord.h) until it is killed or has written LAST.
//
//   options_driver HOSTDIR USERID FIRST [LAST]
//
// On standard output it prints "ready" before the first write and, flushed as
// soon as the write of record N has returned, "wrote N", or "failed N: TEXT"
// when it threw (the program shows TEXT in a box; the user may save again):
// it goes on with the next record either way.
#include "OptionsDriverRecord.h"

#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"
#include "support/DriverWorkstation.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <climits>
#include <cstdio>

using namespace parcelo;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool firstOk = false, lastOk = true;
    const int first = args.size() >= 4 ? args.at(3).toInt(&firstOk) : 0;
    const int last = args.size() == 5 ? args.at(4).toInt(&lastOk) : INT_MAX;
    if (args.size() < 4 || args.size() > 5 || !firstOk || !lastOk) {
        std::fprintf(stderr, "usage: options_driver HOSTDIR USERID FIRST [LAST]\n");
        return 2;
    }
    test::PrintedDialogs dialogs("options_driver");
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, args.at(2));
    Session &s = workstation.s;

    std::printf("ready\n");
    std::fflush(stdout);
    for (int n = first; n <= last; ++n) {
        test::SetDriverOptions(s, n);
        try {
            startup::WriteOptionsFile(s, store::EnterPostOffice(s));
            std::printf("wrote %d\n", n);
        } catch (const platform::SystemError &e) {
            std::printf("failed %d: %s\n", n, qPrintable(e.text()));
        }
        std::fflush(stdout);
        if (n == INT_MAX)
            break;
    }
    return 0;
}
