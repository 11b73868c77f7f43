// SPDX-License-Identifier: MIT
// parcelo-admin: the tool of whoever keeps the post office. It sets
// passwords, sends messages from scripts, lists a mailbox, registers users
// without the log-in dialog and checks the post office for what a stopped
// workstation or a hand edit left behind, all on the store's own code, so
// that what it writes is what every copy of the program reads and writes.
// QtCore only: it runs on a server without a display. Run() is the whole
// tool without the process around it, so that tests call it in-process;
// main.cpp wires the real outside world.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace parcelo::platform {
class Clock;
class Environment;
class FileSystem;
} // namespace parcelo::platform

namespace parcelo::admin {

// The exit codes, as --help and the man page give them.
enum ExitCode : int {
    ExitOk = 0,
    ExitFinding = 1,      // check found something, or only part of the work succeeded
    ExitUsage = 2,        // bad command line
    ExitNoPostOffice = 3, // the post office cannot be found or entered
    ExitUnknown = 4,      // unknown user id or recipient
    ExitRefused = 5,      // input refused (a password, a subject, an id or name to register)
    ExitFailed = 6,       // nothing done: a full mailbox, a write that failed
};

// Standard input and output of one run. Lines written to out and err are
// UTF-8; err carries every message, out only the results.
struct Io
{
    QIODevice &in;
    QByteArray &out;
    QByteArray &err;
    // Reads one line without echo after showing the prompt, where standard
    // input is a terminal; nullopt at its end. Empty where standard input is
    // no terminal: passwd then reads its two lines from `in`.
    std::function<std::optional<QString>(const QString &prompt)> readHidden;
    // Where each line goes the moment it is made, with its line end, when
    // set (the process writes them to its file descriptors: a run that is
    // stopped halfway has told what it did so far); out and err then stay
    // empty. Without it the lines are collected in out and err.
    enum class Stream { Out, Err };
    std::function<void(Stream, const QByteArray &line)> sink;
};

// Runs one command line (the arguments after the program's name) and
// returns its exit code. The file system's drives and current directory are
// the process's (PARCELO_DRIVES, the directory it was started in); env gives
// EMAH and EMAF.
int Run(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock, platform::Environment &env,
        Io &io);

// The text of --help.
QString HelpText();

// How many numbers of a mailbox's 999 may be taken before check reports it
// as nearly full.
inline constexpr int kNearFullMessages = 950;

} // namespace parcelo::admin
