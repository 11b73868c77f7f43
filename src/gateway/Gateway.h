// SPDX-License-Identifier: MIT
// parcelo-gateway: the post office as one more mail domain of the internet.
// `send` collects outgoing\EMAILnnn.OGM and hands each message to the
// system's MTA through the sendmail interface; `deliver` is the MDA that an
// MTA (Postfix's mailbox_command, fetchmail's --mda) gives one message on
// standard input, and it publishes the message into a user's mailbox with
// the store's own delivery. QtCore and GMime only: it runs on a server
// without a display. Run() is the whole program without the process around
// it, so that tests call it in-process; main.cpp wires the real outside
// world. The exit codes are those of sysexits.h, which MTAs read:
// EX_TEMPFAIL makes them try again later, EX_NOUSER makes them bounce.
#pragma once

#include <QByteArray>
#include <QHash>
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

namespace parcelo::gateway {

// The configuration file read when --config names none.
inline const QString kDefaultConfigFile = QStringLiteral("/etc/parcelo/gateway.conf");
// The submission command when neither the file nor --sendmail names one.
inline const QString kDefaultSendmail = QStringLiteral("/usr/sbin/sendmail -oi");
// The size limit of an incoming message when none is set: 25 MB.
inline constexpr qint64 kDefaultMaxSize = 25 * 1024 * 1024;

struct Config
{
    QString domain;      // the office's mail domain, lower case
    QString gatewayUser; // the id of the gateway's own registered user
    QStringList sendmail;
    qint64 maxSize = kDefaultMaxSize;
    // The table: an address (lower case) and the id it stands for. An id
    // that has an entry is sent as its first address.
    QList<std::pair<QString, QString>> addresses;
};

// Splits a command as a POSIX shell splits words: blanks separate, single
// quotes keep everything, double quotes keep all but \" \\ \$ \`, a
// backslash outside quotes keeps the next character. Nothing is expanded.
// nullopt for an unterminated quote or a trailing backslash.
std::optional<QStringList> SplitCommand(const QString &command);

// Reads the configuration file's text into `config` (its settings replace
// those already there). Returns an error text naming the line, or empty.
QString ParseConfig(const QByteArray &text, Config &config);

// What the MTA made of one message.
struct Submission
{
    bool started = false; // false: the command could not be started at all
    int exitCode = -1;    // its exit code; -1 when it was killed or timed out
    QString errorText;    // what it wrote on standard error, or why it did not run
};
// Hands one message (RFC 5322 bytes, LF line ends) to the command, which
// gets the envelope after its own arguments.
using Submit = std::function<Submission(const QStringList &command, const QByteArray &message)>;
// The real one: the command run without a shell, the message on its
// standard input, given kSubmitTimeoutSeconds.
Submission RunSubmission(const QStringList &command, const QByteArray &message);
inline constexpr int kSubmitTimeoutSeconds = 300;

// Standard input and output of one run; err carries the messages, UTF-8.
struct Io
{
    QIODevice &in;
    QByteArray &out;
    QByteArray &err;
};

// The outside world of one run besides files, clock and environment.
struct Outside
{
    Submit submit = RunSubmission;
    // Waits between two rounds of --watch; returns false when the program
    // is to stop (a signal, or a test that has seen enough rounds).
    std::function<bool(int seconds)> wait;
};

// Runs one command line (the arguments after the program's name) and
// returns its exit code. The drives are the file system's (PARCELO_DRIVES);
// env gives EMAH and the envelope recipient ($ORIGINAL_RECIPIENT, $RECIPIENT).
// Whether the command line is the MDA's, `deliver`: there a fault of the
// configuration (a missing or broken file, no domain, the gateway's user not
// registered, a malformed PARCELO_DRIVES) or of the command line itself (an
// unknown option, `--max-size 25M`) is EX_TEMPFAIL, not EX_CONFIG or
// EX_USAGE, so that the MTA keeps the mail until the keeper mends it
// (Postfix bounces both for good, and every message of the office would be
// lost).
bool IsDeliverCommand(const QStringList &arguments);

// The addresses of deliver's --to: several separated by blanks or commas, as
// fetchmail's %T hands over every recipient of the office it found in one
// message (one argument, the addresses separated by blanks).
QStringList RecipientsOf(const QString &to);

int Run(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock, platform::Environment &env,
        Io &io, const Outside &outside);

// The text of --help.
QString HelpText();

// A claim of send: outgoing\EMAILnnn.OGM renamed to EMAILnnn.YTG followed by
// eight hex digits of the time of the claim (seconds since 1970, UTC) and
// four random ones. A claim older than this is left by a run that stopped,
// and a later run takes it back.
inline const QString kSendClaimExtension = QStringLiteral("YTG");
inline constexpr qint64 kStaleSendClaimSeconds = 2 * kSubmitTimeoutSeconds;
// A message the MTA has not taken for this long (by the time its file was
// written) goes back to its sender as refused: as long as Postfix keeps a
// message in its queue.
inline constexpr qint64 kGiveUpSendSeconds = 5 * 86400;
// Where a message the MTA refused for good is moved, below outgoing\.
inline const QString kFailedDirectory = QStringLiteral("failed");

} // namespace parcelo::gateway
