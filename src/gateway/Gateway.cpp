// SPDX-License-Identifier: MIT
// The command line, the configuration file and the way into the post office
// of parcelo-gateway; send and deliver are in Send.cpp and Deliver.cpp.
#include "gateway/Gateway.h"

#include "gateway/Internal.h"

#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemCalls.h"
#include "platform/SystemError.h"
#include "startup/Startup.h"
#include "store/Recipient.h"
#include "store/Registry.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryFile>

#include <gmime/gmime.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sysexits.h>

namespace parcelo::gateway {

using platform::SystemError;

// Turns the command line and the configuration file into one checked Config, enters the post
// office as the gateway's user and runs send or deliver there. Run hands everything to runCommand,
// which layers built-in defaults, file settings and options in that order and builds the Session
// and Context once all of them have passed. The steps below it report trouble by throwing Failure,
// which carries an exit code, or SystemError; runCommand turns either into a line on the error
// output and a status, which Run may still change for deliver. EnterGatewayPostOffice has to come
// before EnterAsGatewayUser, which needs the post office it returns. RunSubmission stands apart
// and feeds one message to an external command.
std::optional<QStringList> SplitCommand(const QString &command)
{
    QStringList words;
    QString word;
    // Kept apart from word so that an empty quoted word counts: a '' b gives three words, the
    // middle one empty, while a run of blanks gives none.
    bool inWord = false;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command.at(i);
        if (c == u' ' || c == u'\t' || c == u'\n') {
            if (inWord)
                words.append(word);
            word.clear();
            inWord = false;
        } else if (c == u'\'') {
            // Between single quotes nothing is special, not even a backslash. The loop's own step
            // then passes the closing quote.
            const qsizetype end = command.indexOf(u'\'', i + 1);
            if (end < 0)
                return std::nullopt;
            word += command.mid(i + 1, end - i - 1);
            i = end;
            inWord = true;
        } else if (c == u'"') {
            qsizetype j = i + 1;
            for (; j < command.size() && command.at(j) != u'"'; ++j) {
                // Inside double quotes a backslash is dropped only before one of these four
                // characters: "a\"b" gives a"b, but "a\b" keeps its backslash.
                if (command.at(j) == u'\\' && j + 1 < command.size() &&
                    QStringView(u"\"\\$`").contains(command.at(j + 1)))
                    ++j;
                word += command.at(j);
            }
            // The scan ran off the end, so the quote was never closed and the whole command is
            // refused.
            if (j >= command.size())
                return std::nullopt;
            i = j;
            inWord = true;
        } else if (c == u'\\') {
            if (i + 1 >= command.size())
                return std::nullopt;
            word += command.at(++i);
            inWord = true;
        } else {
            // Every other character is plain text, so a dollar sign, a pipe or an asterisk reaches
            // the program unchanged.
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it to end it.
    if (inWord)
        words.append(word);
    return words;
}

// Returns an empty string on success, else the first error with its line number counted from 1.
// Settings read before the error are already in config, so a caller must not go on with it then. A
// repeated key replaces the earlier value, but address lines add up, and recipientOf in
// Deliver.cpp takes the first that matches.
QString ParseConfig(const QByteArray &text, Config &config)
{
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Trimming also takes off the CR of a file with CR LF line ends.
        const QString line = lines.at(n).trimmed();
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first equals sign divides the line, so a value may hold more of them: "sendmail
        // = /bin/x --a=b" gives the value "/bin/x --a=b".
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return where + QStringLiteral("no '=' in \"") + line + u'"';
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (key == u"domain") {
            // Not checked here, since --domain may still replace it; runCommand checks the domain
            // that is finally in force.
            config.domain = value.toLower();
        } else if (key == u"gateway-user") {
            config.gatewayUser = value;
        } else if (key == u"sendmail") {
            const std::optional<QStringList> words = SplitCommand(value);
            if (!words || words->isEmpty())
                return where + QStringLiteral("sendmail: not a command: ") + value;
            config.sendmail = *words;
        } else if (key == u"max-size") {
            bool ok = false;
            // The whole value must be a number, so "10M" is refused, as are zero and negative
            // sizes.
            const qint64 size = value.toLongLong(&ok);
            if (!ok || size <= 0)
                return where + QStringLiteral("max-size: not a number of bytes: ") + value;
            config.maxSize = size;
        } else if (key.startsWith(QLatin1String("address "))) {
            const QString address = key.mid(8).trimmed().toLower();
            if (!IsPlainAddress(address) || value.isEmpty())
                return where + QStringLiteral("address: needs \"address ADDRESS = ID\"");
            config.addresses.append({address, value});
        } else {
            // A misspelt key ends the run with EX_CONFIG instead of being passed over in silence.
            return where + QStringLiteral("unknown setting: ") + key;
        }
    }
    return QString();
}

// Runs the command once with the message as its standard input and waits for it to end. The result
// tells three cases apart: started still false (nothing ran), started with no exit code set (timed
// out or crashed), and an exit code from a normal end. The program is started directly from its
// words, without a shell.
Submission RunSubmission(const QStringList &command, const QByteArray &message)
{
    Submission result;
    if (command.isEmpty()) {
        result.errorText = QStringLiteral("no submission command");
        return result;
    }
    // The MTA reads the message from a file that is whole before it starts,
    // never from a pipe: sendmail takes the end of its input for the end of
    // the message, so a gateway stopped in the middle of writing (a kill, a
    // machine switched off) would have it send the part it got, or an empty
    // message, and its exit 0 would be no one's. The file has no name
    // (O_TMPFILE) where the temporary directory allows it, so a stop leaves
    // nothing behind; elsewhere its name is removed before the MTA starts.
    // The MTA opens it by its descriptor.
    using namespace platform::fileio;
    int fd = sys::open(QFile::encodeName(QDir::tempPath()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // Constructing this creates nothing yet; a file appears only if open() is called below, when
    // the nameless one could not be had.
    QTemporaryFile named(QDir::tempPath() + QStringLiteral("/parcelo-gateway-XXXXXX"));
    if (fd < 0 && named.open()) {
        fd = named.handle();
        // Once the name is gone the automatic removal is switched off, as it would act on a name
        // that is no longer this file's.
        if (sys::unlinkat(AT_FDCWD, QFile::encodeName(named.fileName()).constData(), 0) == 0)
            named.setAutoRemove(false);
    }
    // In the fallback case the descriptor belongs to named, which closes it itself; closing it
    // here too would close it twice. Being declared after named, this guard runs while named still
    // exists.
    const auto closeInput = qScopeGuard([&] {
        if (fd >= 0 && fd != named.handle())
            sys::close(fd);
    });
    qsizetype written = 0;
    // A write may take only part of the bytes, so the loop goes on from where the last one
    // stopped. Anything short of the full size is an error below, and the command is not started.
    while (fd >= 0 && written < message.size()) {
        const ssize_t n = sys::write(fd, message.constData() + written, size_t(message.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    if (fd < 0 || written < message.size()) {
        result.errorText = QStringLiteral("the message's temporary file: ") + QString::fromLocal8Bit(strerror(errno));
        return result;
    }
    QProcess process;
    process.setProgram(command.first());
    process.setArguments(command.mid(1));
    // Opening through /proc works although the file has no name, and it gives a fresh file
    // position at the start, so fd needs no rewinding after the writes.
    process.setStandardInputFile(QStringLiteral("/proc/self/fd/%1").arg(fd));
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(30000)) {
        result.errorText = command.first() + QStringLiteral(": ") + process.errorString();
        return result;
    }
    result.started = true;
    // On a timeout the child is killed and given five seconds to be reaped. started stays true and
    // no exit code is set, so the caller can see that the command ran without giving an answer.
    if (!process.waitForFinished(kSubmitTimeoutSeconds * 1000)) {
        process.kill();
        process.waitForFinished(5000);
        result.errorText = command.first() + QStringLiteral(": no answer in %1 seconds").arg(kSubmitTimeoutSeconds);
        return result;
    }
    // Kept even when the exit code is 0. After a crash it is preferred to the process error, which
    // only fills in when the command wrote nothing.
    result.errorText = QString::fromUtf8(process.readAllStandardError()).trimmed();
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    else if (result.errorText.isEmpty())
        result.errorText = command.first() + QStringLiteral(": ") + process.errorString();
    return result;
}

// Defaults, option names and exit codes are written out by hand here, so a change to the parsing
// in runCommand or to the mapping in Run needs the same change in this text.
QString HelpText()
{
    return QStringLiteral("usage: parcelo-gateway [OPTION...] send [--watch SECONDS]\n"
                          "       parcelo-gateway [OPTION...] deliver [--to ADDRESS]\n"
                          "\n"
                          "Connects the post office to internet mail.\n"
                          "  send      hands every message of outgoing\\ to the MTA (the sendmail\n"
                          "            interface); --watch SECONDS keeps doing so every SECONDS.\n"
                          "            A message the MTA refuses (its exit 65 or 67) goes to\n"
                          "            outgoing\\failed\\ with a notice to its sender; on any other\n"
                          "            failing exit it stays in outgoing\\ for the next run\n"
                          "  deliver   reads one message on standard input and delivers it into\n"
                          "            the mailbox of its recipient: --to ADDRESS (several,\n"
                          "            separated by blanks or commas: each), else\n"
                          "            $ORIGINAL_RECIPIENT or $RECIPIENT, else Delivered-To: or To:\n"
                          "\n"
                          "Options (they override the configuration file):\n"
                          "  --config FILE         the configuration file (default /etc/parcelo/gateway.conf)\n"
                          "  --domain DOMAIN       the office's mail domain\n"
                          "  --gateway-user ID     the id of the gateway's registered user\n"
                          "  --sendmail COMMAND    the submission command (default /usr/sbin/sendmail -oi),\n"
                          "                        split into words as a shell would, run without one\n"
                          "  --max-size BYTES      the size limit of an incoming message\n"
                          "  --help                this text\n"
                          "\n"
                          "The post office is found from EMAH and PARCELO_DRIVES, as for parcelo.\n"
                          "\n"
                          "Exit codes (sysexits.h):\n"
                          "  0   done\n"
                          "  64  bad command line (EX_USAGE); 75 for deliver\n"
                          "  65  a message over the size limit or not readable as mail (EX_DATAERR)\n"
                          "  67  no user of that address (EX_NOUSER)\n"
                          "  74  a step in the post office failed (EX_IOERR)\n"
                          "  75  try again later: the post office unreachable, a full mailbox, a\n"
                          "      message the MTA did not take yet, whatever its exit code said\n"
                          "      (EX_TEMPFAIL)\n"
                          "  78  the configuration is wrong or incomplete (EX_CONFIG); 75 for deliver,\n"
                          "      so that the MTA keeps the mail until the keeper mends it\n");
}

namespace {

// For messages given before a Context exists. It writes the text as it is; Context::message masks
// control characters first and then comes here.
void message(Io &io, const QString &text)
{
    io.err.append("parcelo-gateway: " + text.toUtf8() + '\n');
}

// Reads the value of an option that takes one: "--name VALUE" or "--name=VALUE".
bool takeValue(const QStringList &args, qsizetype &i, const QString &name, std::optional<QString> &value)
{
    // With the two-word form, i is moved onto the value and the caller's loop then steps past it.
    // The next argument is taken whatever it looks like. An option at the very end has no value
    // and yields false, which runCommand reports. "--to=" counts as given, with an empty value,
    // and a repeated option keeps its last value.
    const QString &a = args.at(i);
    if (a == name && i + 1 < args.size()) {
        value = args.at(++i);
        return true;
    }
    if (a.startsWith(name + u'=')) {
        value = a.mid(name.size() + 1);
        return true;
    }
    return false;
}

} // namespace

void InitMime()
{
    // GMime is set up once per process, however many times Run is called.
    static std::once_flag once;
    std::call_once(once, [] { g_mime_init(); });
}

store::PostOffice EnterGatewayPostOffice(Session &s)
{
    // Every failure in here is EX_TEMPFAIL, so that an MTA calling deliver retries and a --watch
    // run goes on to its next round.
    const QString emah = s.sys.env.value(QStringLiteral("EMAH"));
    // Checked ahead of entering so that the message can point at the drive mapping rather than at
    // a failed directory change.
    if (!emah.isEmpty() && s.sys.fs.acceptUserPath(emah).isEmpty())
        throw Failure{EX_TEMPFAIL,
                      QStringLiteral("EMAH ") + emah + QStringLiteral(": on no mapped drive (PARCELO_DRIVES)")};
    try {
        startup::EnterEmahDirectory(s);
        return startup::SettlePostOffice(s);
    } catch (const SystemError &e) {
        throw Failure{EX_TEMPFAIL, QStringLiteral("post office ") + (emah.isEmpty() ? QStringLiteral(".") : emah) +
                                       QStringLiteral(": ") + e.text()};
    }
}

void EnterAsGatewayUser(Context &c, const store::PostOffice &po)
{
    // A missing or unregistered gateway user is EX_CONFIG, which ends a --watch run, while a
    // registry that cannot be scanned is EX_TEMPFAIL and is tried again. The session's user is set
    // only after the id, the name and the directory have passed.
    Session &s = c.s;
    const QString &id = c.config.gatewayUser;
    QString name;
    try {
        // Tested before the id becomes part of a file name. Throwing inside the try lets the
        // handler below word this case like a failed read.
        if (!store::IsValidUserId(id))
            throw SystemError(platform::ErrorKind::FileNotFound, QStringLiteral("not a user id"));
        name = store::ReadRegistryName(s, po, id + QStringLiteral(".USR"));
    } catch (const SystemError &e) {
        throw Failure{EX_CONFIG,
                      QStringLiteral("the gateway user ") + id + QStringLiteral(" is not registered: ") + e.text()};
    }
    // The id is used as a relative path, so the post office directory must have been entered
    // already.
    if (!s.sys.fs.isDirectory(id))
        throw Failure{EX_CONFIG, QStringLiteral("the gateway user ") + id + QStringLiteral(" has no directory")};
    s.CurrentUserId = id;
    s.CurrentUserName = name;
    try {
        // The files collected here let recipientOf tell a user whose registry file is out of reach
        // (retry) from one who does not exist.
        store::ScanRegistry(s, po,
                            [&c](const QString &file, const QString &) { c.unreadableRegistryFiles.append(file); });
    } catch (const SystemError &e) {
        throw Failure{EX_TEMPFAIL, QStringLiteral("registry: ") + e.text()};
    }
    // The registry's spelling of the id.
    const store::RegisteredUser user = store::FindRegisteredUser(s, id);
    // Without a match the id stays as it was configured.
    if (!user.id.isEmpty())
        s.CurrentUserId = user.id;
}

namespace {
int runCommand(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock,
               platform::Environment &env, Io &io, const Outside &outside);
} // namespace

int Run(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock, platform::Environment &env,
        Io &io, const Outside &outside)
{
    // For deliver a bad command line or configuration becomes EX_TEMPFAIL: a missing domain gives
    // 78 from runCommand and 75 from here. EX_DATAERR and EX_NOUSER pass unchanged, since they
    // concern the message itself.
    const int status = runCommand(arguments, fs, clock, env, io, outside);
    return (status == EX_CONFIG || status == EX_USAGE) && IsDeliverCommand(arguments) ? EX_TEMPFAIL : status;
}

QStringList RecipientsOf(const QString &to)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,]+"));
    return to.split(separators, Qt::SkipEmptyParts);
}

bool IsDeliverCommand(const QStringList &arguments)
{
    // The word is looked for anywhere in the arguments, because Run also asks this about a line
    // that runCommand could not parse.
    return arguments.contains(QStringLiteral("deliver"));
}

namespace {

int runCommand(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock,
               platform::Environment &env, Io &io, const Outside &outside)
{
    // An optional tells an option that was not given from one given an empty value.
    std::optional<QString> configFile, domain, gatewayUser, sendmail, maxSize, to, watch;
    std::optional<QString> command;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments.at(i);
        // Ends the run at once; arguments after it are not looked at, and no configuration is
        // needed.
        if (a == u"--help" || a == u"-h") {
            io.out.append(HelpText().toUtf8());
            return EX_OK;
        }
        if (takeValue(arguments, i, QStringLiteral("--config"), configFile) ||
            takeValue(arguments, i, QStringLiteral("--domain"), domain) ||
            takeValue(arguments, i, QStringLiteral("--gateway-user"), gatewayUser) ||
            takeValue(arguments, i, QStringLiteral("--sendmail"), sendmail) ||
            takeValue(arguments, i, QStringLiteral("--max-size"), maxSize) ||
            takeValue(arguments, i, QStringLiteral("--to"), to) ||
            takeValue(arguments, i, QStringLiteral("--watch"), watch))
            continue;
        // Has to follow the value options: one that lacks its value, such as a final --to, was
        // turned down by takeValue and lands here.
        if (a.startsWith(u'-')) {
            message(io, QStringLiteral("unknown option or one without its value: ") + a);
            return EX_USAGE;
        }
        if (command) {
            message(io, QStringLiteral("one command only: ") + *command + QStringLiteral(" or ") + a);
            return EX_USAGE;
        }
        command = a;
    }
    if (!command || (*command != u"send" && *command != u"deliver")) {
        message(io, command ? QStringLiteral("unknown command: ") + *command + QStringLiteral("; see --help")
                            : QStringLiteral("no command; see parcelo-gateway --help"));
        return EX_USAGE;
    }
    if ((to && *command != u"deliver") || (watch && *command != u"send")) {
        message(io, (to ? QStringLiteral("--to") : QStringLiteral("--watch")) + QStringLiteral(" does not go with ") +
                        *command);
        return EX_USAGE;
    }

    Config config;
    // The lowest layer; the file and then the options write over it. The result is used unchecked,
    // so kDefaultSendmail must stay a command that SplitCommand accepts.
    config.sendmail = *SplitCommand(kDefaultSendmail);
    const QString path = configFile.value_or(kDefaultConfigFile);
    QFile file(path);
    // A missing default file is fine, as the options may supply everything. A file named with
    // --config must open, and so must a default file that exists.
    if (file.open(QIODevice::ReadOnly)) {
        const QString error = ParseConfig(file.readAll(), config);
        if (!error.isEmpty()) {
            message(io, path + QStringLiteral(", ") + error);
            return EX_CONFIG;
        }
    } else if (configFile || file.exists()) {
        message(io, path + QStringLiteral(": ") + file.errorString());
        return EX_CONFIG;
    }
    if (domain)
        config.domain = domain->toLower();
    if (gatewayUser)
        config.gatewayUser = *gatewayUser;
    if (sendmail) {
        // The same mistake in the file is EX_CONFIG; on the command line it is EX_USAGE.
        const std::optional<QStringList> words = SplitCommand(*sendmail);
        if (!words || words->isEmpty()) {
            message(io, QStringLiteral("--sendmail: not a command: ") + *sendmail);
            return EX_USAGE;
        }
        config.sendmail = *words;
    }
    if (maxSize) {
        bool ok = false;
        config.maxSize = maxSize->toLongLong(&ok);
        if (!ok || config.maxSize <= 0) {
            message(io, QStringLiteral("--max-size: not a number of bytes: ") + *maxSize);
            return EX_USAGE;
        }
    }
    int watchSeconds = 0;
    if (watch) {
        bool ok = false;
        watchSeconds = watch->toInt(&ok);
        // Zero is refused because watchSeconds == 0 means a single run further down.
        if (!ok || watchSeconds <= 0) {
            message(io, QStringLiteral("--watch: not a number of seconds: ") + *watch);
            return EX_USAGE;
        }
    }
    if (config.domain.isEmpty() || !IsPlainAddress(QStringLiteral("x@") + config.domain)) {
        message(io, QStringLiteral("no mail domain (domain = in ") + path + QStringLiteral(", or --domain)"));
        return EX_CONFIG;
    }
    if (config.gatewayUser.isEmpty()) {
        message(io,
                QStringLiteral("no gateway user (gateway-user = in ") + path + QStringLiteral(", or --gateway-user)"));
        return EX_CONFIG;
    }

    InitMime();
    // Declared before the session that is given it, so that it is destroyed after it.
    NoDialogs dialogs;
    Session s(platform::Services{fs, dialogs, clock, env});
    Context c{s, io, config, outside};
    try {
        if (*command == u"deliver")
            return Deliver(c, to ? RecipientsOf(*to) : QStringList{});
        if (watchSeconds == 0)
            return SendAll(c);
        // A post office out of reach for a while (a share that reconnects)
        // is told and tried again the next round; a wrong configuration
        // ends the run.
        do {
            try {
                // The status of a round is dropped. Only a Failure with EX_TEMPFAIL leads to
                // another round; a SystemError passes this handler and ends the run with EX_IOERR.
                SendAll(c);
            } catch (const Failure &f) {
                if (f.code != EX_TEMPFAIL)
                    throw;
                message(io, f.message);
            }
        } while (outside.wait && outside.wait(watchSeconds));
        // Reached when there is no wait function or it returns false; the status is 0 whatever the
        // earlier rounds reported.
        return EX_OK;
    } catch (const Failure &f) {
        message(io, f.message);
        return f.code;
    } catch (const SystemError &e) {
        message(io, e.text());
        return EX_IOERR;
    }
}

} // namespace

void Context::message(const QString &text) const
{
    QString shown = text;
    for (QChar &ch : shown) {
        // Covers the line feed too, so a message stays on one line whatever text from outside it
        // quotes.
        if (ch.unicode() < 0x20 || (ch.unicode() >= 0x7F && ch.unicode() <= 0x9F))
            ch = u'?';
    }
    gateway::message(io, shown);
}

// Writes one record to the output, its fields parted by tabs; Deliver's is the word delivered, the
// user id and the number of files saved. The fields are cleaned before they are joined, so a tab
// in the result is always a separator. A CR LF inside a field becomes two blanks.
void Context::line(const QStringList &fields) const
{
    // A field (the MTA's error text) may span lines or hold a tab; the
    // result stays one line of its fields.
    QStringList shown = fields;
    for (QString &field : shown) {
        for (QChar &ch : field) {
            if (ch == u'\r' || ch == u'\n' || ch == u'\t')
                ch = u' ';
        }
    }
    io.out.append(shown.join(u'\t').toUtf8() + '\n');
}

bool IsPlainAddress(const QString &address)
{
    const qsizetype at = address.lastIndexOf(u'@');
    // A position of -1 (no @ at all) or 0 (nothing before it) fails here, as does an @ at the very
    // end. A leading hyphen is refused because such an address would look like an option on a
    // command line.
    if (at <= 0 || at == address.size() - 1 || address.startsWith(u'-') || address.size() > 254)
        return false;
    for (qsizetype i = 0; i < address.size(); ++i) {
        const char16_t u = address.at(i).unicode();
        if (u <= 0x20 || u >= 0x7F || QStringView(u"<>()[]\\,;:\"").contains(QChar(u)))
            return false;
        // Only printable ASCII gets this far, so the domain is held to the letters A to Z in
        // either case, digits, dots and hyphens.
        if (i > at && !(QChar(u).isLetterOrNumber() || u == u'.' || u == u'-'))
            return false;
        if (u == u'@' && i != at)
            return false;
    }
    const QString domain = address.mid(at + 1);
    // Each of these would leave an empty label in the domain.
    return !domain.startsWith(u'.') && !domain.endsWith(u'.') && !domain.contains(QLatin1String(".."));
}

} // namespace parcelo::gateway
