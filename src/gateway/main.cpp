// SPDX-License-Identifier: MIT
// parcelo-gateway's entry: the real drives (PARCELO_DRIVES), clock and
// environment, standard input and output, the MTA run as a process, and
// --watch's pause, which SIGTERM and SIGINT end between two rounds. The
// group keeps its rights in what the gateway writes whatever umask it was
// started with: Postfix runs its pipe transports with 077, which would keep
// every user's workstation out of the mail delivered to them.
#include "gateway/Gateway.h"

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>
#include <sysexits.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t g_stop = 0;

void stop(int)
{
    g_stop = 1;
}

void writeAll(int fd, QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n <= 0)
            break;
        done += n;
    }
    bytes.clear();
}

} // namespace

int main(int argc, char **argv)
{
    std::signal(SIGPIPE, SIG_IGN);
    ::umask(::umask(0) & ~mode_t(070));
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);

    parcelo::platform::SystemEnvironment env(args);
    parcelo::platform::DriveTable drives;
    try {
        drives = parcelo::platform::FileSystem::drivesFromSetting(qEnvironmentVariable("PARCELO_DRIVES"));
    } catch (const parcelo::platform::SystemError &e) {
        std::fprintf(stderr, "parcelo-gateway: PARCELO_DRIVES: %s\n", e.what());
        return parcelo::gateway::IsDeliverCommand(args) ? EX_TEMPFAIL : EX_CONFIG;
    }
    parcelo::platform::FileSystem fs(std::move(drives), QDir::currentPath());
    parcelo::platform::SystemClock clock;

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return EX_OSERR;
    QByteArray out, err;
    parcelo::gateway::Io io{in, out, err};
    parcelo::gateway::Outside outside;
    std::signal(SIGTERM, stop);
    std::signal(SIGINT, stop);
    outside.wait = [&](int seconds) {
        writeAll(STDOUT_FILENO, out);
        writeAll(STDERR_FILENO, err);
        for (int i = 0; i < seconds * 10 && !g_stop; ++i)
            ::usleep(100000);
        return !g_stop;
    };
    const int status = parcelo::gateway::Run(args, fs, clock, env, io, outside);
    writeAll(STDOUT_FILENO, out);
    writeAll(STDERR_FILENO, err);
    return status;
}
