// SPDX-License-Identifier: MIT
// parcelo-admin's entry: the real drives (PARCELO_DRIVES and the directory
// it was started in; a malformed entry is a usage error), clock and
// environment, standard input and output, and the terminal for a password
// typed without echo. Each line of output is
// written as it is made, unbuffered. No QCoreApplication: the
// tool needs no event loop, and a script may run it a thousand times.
#include "admin/Admin.h"

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

// The terminal's settings while echo is off, so that an interrupt puts them back.
termios savedTerminal;
volatile sig_atomic_t echoOff = 0;

void restoreTerminal(int signal)
{
    if (echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// Echo goes off before the prompt shows: what is typed once the prompt is
// there is never echoed, and never thrown away with the input that came
// before it (which the switch discards, as getpass does).
std::optional<QString> readHiddenLine(const QString &prompt)
{
    const bool quiet = tcgetattr(STDIN_FILENO, &savedTerminal) == 0;
    if (quiet) {
        termios noEcho = savedTerminal;
        noEcho.c_lflag &= ~tcflag_t(ECHO);
        echoOff = 1;
        std::signal(SIGINT, restoreTerminal);
        std::signal(SIGTERM, restoreTerminal);
        std::signal(SIGHUP, restoreTerminal);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &noEcho);
    }
    std::fputs(prompt.toUtf8().constData(), stderr);
    std::fflush(stderr);
    std::string line;
    int ch = 0;
    while ((ch = std::getchar()) != EOF && ch != '\n')
        line.push_back(static_cast<char>(ch));
    if (quiet) {
        tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTerminal);
        echoOff = 0;
    }
    std::fputc('\n', stderr);
    if (ch == EOF && line.empty())
        return std::nullopt;
    return QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
}

// Set when a line could not be written (a reader that went away, a full
// disk): the command still finishes its work, and then ends as failed.
bool g_writeFailed = false;

void writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            g_writeFailed = true;
            return;
        }
        done += n;
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A reader that closes the pipe (`| head -1`) must not end a send or a
    // repair halfway: each line is written as it is made, and a write into
    // a closed pipe would otherwise kill the process between two deliveries.
    std::signal(SIGPIPE, SIG_IGN);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));

    parcelo::platform::SystemEnvironment env(args);
    parcelo::platform::DriveTable drives;
    try {
        drives = parcelo::platform::FileSystem::drivesFromSetting(qEnvironmentVariable("PARCELO_DRIVES"));
    } catch (const parcelo::platform::SystemError &e) {
        // A setting that names nothing must not leave the tool on a drive
        // the keeper did not mean (check --repair on the wrong directory).
        writeAll(STDERR_FILENO, "parcelo-admin: " + e.text().toUtf8() + '\n');
        return parcelo::admin::ExitUsage;
    }
    parcelo::platform::FileSystem fs(std::move(drives), QDir::currentPath());
    parcelo::platform::SystemClock clock;

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return parcelo::admin::ExitFailed;
    QByteArray out, err;
    using parcelo::admin::Io;
    Io io{in, out, err, {}, [](Io::Stream stream, const QByteArray &line) {
              writeAll(stream == Io::Stream::Out ? STDOUT_FILENO : STDERR_FILENO, line);
          }};
    if (isatty(STDIN_FILENO))
        io.readHidden = readHiddenLine;
    const int status = parcelo::admin::Run(args, fs, clock, env, io);
    return status == parcelo::admin::ExitOk && g_writeFailed ? parcelo::admin::ExitFailed : status;
}
