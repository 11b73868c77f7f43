// SPDX-License-Identifier: MIT
// The subcommands of parcelo-admin. Each one finds the post office as
// start-up finds it, then does its work through the store: the records, the
// registry, delivery and the sweeps are the store's, so that the tool can
// never write a byte the program would not. Results go to standard output
// one per line, tab-separated, for scripts; messages go to standard error.
#include "admin/Admin.h"

#include "platform/AnsiText.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "startup/Startup.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/Outgoing.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>

#include <cerrno>

namespace parcelo::admin {

using platform::ErrorKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

namespace {

// The tool has no screen: the store reports its outcomes, which the tool
// turns into lines, and nothing it calls asks the user. Should anything ask
// all the same, it is answered as cancelled.
class NoDialogs : public platform::DialogServices
{
public:
    MsgResult messageBox(const QString &, const QString &, MsgButtons buttons, MsgIcon) override
    {
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    QString inputBox(const QString &, const QString &, bool) override { return QString(); }
    void beep() override {}
};

// Ends a subcommand with a message and an exit code.
struct Failure
{
    int code;
    QString message;
};

struct Context
{
    Session &s;
    Io &io;
    std::optional<QString> postOffice; // --post-office

    void line(const QStringList &fields) const;
    void message(const QString &text) const;
};

// A field of an output line, or a message. Names, subjects and file names
// come from a share every user can write to, and go to the keeper's
// terminal: tabs and line ends would split the line, and any other control
// character (C0, DEL, C1) could drive the terminal, so it shows as "?".
QString field(QString text)
{
    for (QChar &c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == u'\r' || u == u'\n')
            c = u' ';
        else if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            c = u'?';
    }
    return text;
}

void write(Io &io, Io::Stream stream, const QByteArray &bytes)
{
    if (io.sink)
        io.sink(stream, bytes);
    else
        (stream == Io::Stream::Out ? io.out : io.err).append(bytes);
}

void Context::line(const QStringList &fields) const
{
    QStringList shown;
    shown.reserve(fields.size());
    for (const QString &f : fields)
        shown.append(field(f));
    write(io, Io::Stream::Out, shown.join(u'\t').toUtf8() + '\n');
}

void Context::message(const QString &text) const
{
    write(io, Io::Stream::Err, "parcelo-admin: " + field(text).toUtf8() + '\n');
}

bool hasControlCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() < 160))
            return true;
    }
    return false;
}

// The post office as the program finds it: --post-office (a DOS path on a
// mapped drive, or a native absolute path) in place of EMAH, else EMAH (and
// EMAF), else the current directory; then made current and confined to as
// every store operation makes it. Returns where the store works.
store::PostOffice enterPostOffice(Session &s, const std::optional<QString> &option)
{
    platform::FileSystem &fs = s.sys.fs;
    const QString given = option ? *option : s.sys.env.value(QStringLiteral("EMAH"));
    const QString what = option ? QStringLiteral("--post-office ") : QStringLiteral("EMAH ");
    if (option && option->isEmpty())
        throw Failure{ExitUsage, QStringLiteral("--post-office needs a directory")};
    // A native path that no drive covers would leave the start directory
    // as the post office without a word.
    if (!given.isEmpty() && fs.acceptUserPath(given).isEmpty())
        throw Failure{ExitNoPostOffice, what + given + QStringLiteral(": on no mapped drive (PARCELO_DRIVES)")};
    try {
        if (option) {
            const QString dos = fs.absolute(fs.acceptUserPath(*option));
            fs.changeDrive(dos.at(0));
            s.PostOfficeDir = dos;
        } else {
            startup::EnterEmahDirectory(s);
        }
        return startup::SettlePostOffice(s);
    } catch (const SystemError &e) {
        throw Failure{ExitNoPostOffice, QStringLiteral("post office ") +
                                            (given.isEmpty() ? QStringLiteral(".") : given) + QStringLiteral(": ") +
                                            e.text()};
    }
}

// A user id given on the command line: valid, registered and with a
// directory. Returns the registered name.
QString requireUser(Session &s, const store::PostOffice &po, const QString &id)
{
    if (!store::IsValidUserId(id))
        throw Failure{ExitUnknown, QStringLiteral("not a user id: ") + id};
    QString name;
    try {
        name = store::ReadRegistryName(s, po, id + QStringLiteral(".USR"));
    } catch (const SystemError &e) {
        throw Failure{ExitUnknown, QStringLiteral("unknown user ") + id + QStringLiteral(": ") + e.text()};
    }
    if (!s.sys.fs.isDirectory(id))
        throw Failure{ExitUnknown, QStringLiteral("user ") + id + QStringLiteral(" has no directory")};
    return name;
}

// --- passwd ------------------------------------------------------------------------------------

std::optional<QString> readSecret(Context &c, const QString &prompt)
{
    if (c.io.readHidden)
        return c.io.readHidden(prompt);
    if (c.io.in.atEnd())
        return std::nullopt;
    QByteArray line = c.io.in.readLine();
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

int passwd(Context &c, const QStringList &args)
{
    if (args.size() != 1)
        throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin passwd ID")};
    Session &s = c.s;
    const QString id = args.at(0);
    const store::PostOffice po = enterPostOffice(s, c.postOffice);
    requireUser(s, po, id);

    const std::optional<QString> first = readSecret(c, QStringLiteral("New password for ") + id + QStringLiteral(": "));
    const std::optional<QString> second = first ? readSecret(c, QStringLiteral("Retype the password: ")) : first;
    if (!first || !second)
        throw Failure{ExitRefused, QStringLiteral("the password must be given twice")};
    if (*first != *second)
        throw Failure{ExitRefused, QStringLiteral("the two passwords differ; nothing changed")};
    // The log-in compares the typed answer with blanks (code 32 only) at both
    // ends removed.
    const QString password = store::TrimBlanks(*first);
    const QString refusal = startup::PasswordRefusal(password);
    if (!refusal.isEmpty())
        throw Failure{ExitRefused,
                      QStringLiteral("password refused: ") + refusal + QStringLiteral("; nothing changed")};

    const QString path = id + QStringLiteral("\\pref.ymp");
    try {
        if (password.isEmpty()) {
            if (s.sys.fs.exists(path))
                s.sys.fs.remove(path);
            c.line({QStringLiteral("cleared"), id});
        } else {
            s.sys.fs.writeReplace(path, startup::PasswordFileBytes(password));
            c.line({QStringLiteral("set"), id});
        }
    } catch (const SystemError &e) {
        throw Failure{ExitFailed, path + QStringLiteral(": ") + e.text()};
    }
    return ExitOk;
}

// --- send ----------------------------------------------------------------------------------------

// The recipients of --to. Registered names are written last name, comma,
// first name, so a comma may belong to a name: from each position on, the
// longest run of two or more comma-separated parts that is a registered name
// is taken whole; otherwise one part, as an id or else as a name. A name with
// a comma is never taken by its pieces: of "Beker, Paul" (a typo of "Becker,
// Paul") the part "Paul" may well be another user. Blanks around a part do
// not count; empty parts are passed over. Every part that is left over and
// names no one is returned in `unknown`.
QList<store::RegisteredUser> parseRecipients(const Session &s, const QString &list, QStringList &unknown)
{
    const auto entryUser = [&s](int entry) {
        return store::RegisteredUser{store::RegistryLineName(s.Registry.at(entry)),
                                     store::RegistryLineId(s.Registry.at(entry))};
    };
    const QStringList parts = list.split(u',');
    QList<store::RegisteredUser> out;
    for (qsizetype i = 0; i < parts.size();) {
        qsizetype taken = 0;
        for (qsizetype n = parts.size() - i; n > 1 && taken == 0; --n) {
            const int entry = store::FindUserByName(s.Registry, parts.mid(i, n).join(u',').trimmed());
            if (entry >= 0) {
                out.append(entryUser(entry));
                taken = n;
            }
        }
        if (taken == 0) {
            const QString one = parts.at(i).trimmed();
            taken = 1;
            if (!one.isEmpty()) {
                const std::optional<store::RegisteredUser> user = store::ResolveRecipient(s, one, one);
                if (user)
                    out.append(*user);
                else
                    unknown.append(one);
            }
        }
        i += taken;
    }
    return out;
}

// The message text as the editor hands it to delivery: lines separated by
// CR LF, whatever the line ends of standard input.
QString messageText(const QByteArray &input)
{
    QString text = QString::fromUtf8(input);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    text.replace(u'\n', QLatin1String("\r\n"));
    return text;
}

// The registry entries send needs. --to one registered id (no comma, so
// no name of several parts can be meant) needs only the registry files of
// the two ids: one listing and two reads, not a read of every user's file.
// Anything else is looked up in the whole registry, as the address book
// would be.
void readSendersRegistry(Session &s, const store::PostOffice &po, const QString &from, const QString &to)
{
    try {
        const QString toId = to.trimmed();
        if (!to.contains(u',') && store::IsValidUserId(toId)) {
            store::ScanRegistryFor(s, po, {from, toId});
            if (!store::FindRegisteredUser(s, toId).id.isEmpty())
                return;
        }
        store::ScanRegistry(s, po, {});
    } catch (const SystemError &e) {
        throw Failure{ExitNoPostOffice, QStringLiteral("registry: ") + e.text()};
    }
}

int send(Context &c, const QStringList &args)
{
    std::optional<QString> from, to, subjectOption;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if ((a == u"--from" || a == u"--to" || a == u"--subject") && i + 1 < args.size()) {
            std::optional<QString> &value = a == u"--from" ? from : a == u"--to" ? to : subjectOption;
            // Which of two would count is a guess; a script that repeats one
            // has a fault of its own.
            if (value)
                throw Failure{ExitUsage, a + QStringLiteral(" given twice")};
            value = args.at(++i);
        } else {
            throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin send --from ID --to NAME[,NAME...] "
                                                    "[--subject S]")};
        }
    }
    if (!from || !to)
        throw Failure{ExitUsage, QStringLiteral("send needs --from and --to")};
    const QString subject = subjectOption.value_or(QString());
    if (hasControlCharacter(subject))
        throw Failure{ExitRefused, QStringLiteral("the subject is one line, without control characters")};
    // As long as the editor's subject field takes, so that every reader of
    // the message's head (the list, the program's and this tool's) reads it.
    constexpr qsizetype kLongestSubject = 32767;
    if (subject.size() > kLongestSubject)
        throw Failure{ExitRefused, QStringLiteral("the subject is longer than %1 characters").arg(kLongestSubject)};

    Session &s = c.s;
    const store::PostOffice po = enterPostOffice(s, c.postOffice);
    readSendersRegistry(s, po, *from, *to);
    const store::RegisteredUser sender = store::FindRegisteredUser(s, *from);
    if (sender.id.isEmpty())
        throw Failure{ExitUnknown, QStringLiteral("unknown sender: ") + *from};
    s.CurrentUserId = sender.id;
    s.CurrentUserName = sender.name;

    // Every recipient is known before anything goes out: a name that finds
    // no one may be a typo of one that the others were meant to go with.
    QStringList unknown;
    const QList<store::RegisteredUser> recipients = parseRecipients(s, *to, unknown);
    if (!unknown.isEmpty()) {
        for (const QString &name : unknown)
            c.message(QStringLiteral("unknown recipient: ") + name);
        throw Failure{ExitUnknown, QStringLiteral("nothing sent")};
    }
    if (recipients.isEmpty())
        throw Failure{ExitUsage, QStringLiteral("--to names no recipient")};
    const QString body = messageText(c.io.in.readAll());

    int sent = 0, failed = 0;
    QSet<QString> done;
    for (const store::RegisteredUser &r : recipients) {
        if (done.contains(r.id.toUpper()))
            continue;
        done.insert(r.id.toUpper());
        // The entry as delivery by id names it (the registry's name, in
        // the line of a full mailbox).
        const store::RegisteredUser to = store::ResolveRecipient(s, r.id, r.name).value_or(r);
        const store::Outcome outcome = store::SendMail(s, po, to, subject, body);
        if (outcome.isDone()) {
            c.line({QStringLiteral("sent"), r.id});
            ++sent;
            continue;
        }
        // The texts of the program's boxes.
        const QString why = outcome.kind() == store::Outcome::Kind::Failed
                                ? QStringLiteral("Error in SendMail: ") + outcome.text()
                                : outcome.text();
        c.message(QStringLiteral("not sent to ") + r.id + QStringLiteral(": ") + why);
        ++failed;
    }
    if (failed == 0)
        return ExitOk;
    return sent > 0 ? ExitFinding : ExitFailed;
}

// --- list ----------------------------------------------------------------------------------------

int list(Context &c, const QStringList &args)
{
    QString id;
    bool archive = false;
    for (const QString &a : args) {
        if (a == u"--archive")
            archive = true;
        else if (id.isEmpty() && !a.startsWith(u"--"))
            id = a;
        else
            throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin list ID [--archive]")};
    }
    if (id.isEmpty())
        throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin list ID [--archive]")};
    if (!store::IsValidUserId(id))
        throw Failure{ExitUnknown, QStringLiteral("not a user id: ") + id};

    Session &s = c.s;
    const store::PostOffice po = enterPostOffice(s, c.postOffice);
    s.CurrentUserId = id;
    QStringList names;
    try {
        names = store::ListMessageFiles(s, po, archive ? QStringLiteral("YMF") : QStringLiteral("YMM"));
    } catch (const SystemError &e) {
        throw Failure{e.kind() == ErrorKind::PathNotFound ? ExitUnknown : ExitFailed,
                      QStringLiteral("user ") + id + QStringLiteral(": ") + e.text()};
    }

    // The heads first, then the registry files of their senders only: a
    // mailbox has few senders, a post office thousands of users.
    QList<store::MessageHeaderRead> heads;
    try {
        heads = store::ReadMessageHeaders(s, po, id, names);
    } catch (const SystemError &e) {
        throw Failure{ExitFailed, QStringLiteral("user ") + id + QStringLiteral(": ") + e.text()};
    }
    QStringList senders;
    for (const store::MessageHeaderRead &h : heads) {
        if (h.errorText.isEmpty())
            senders.append(h.record.sender);
    }
    try {
        store::ScanRegistryFor(s, po, senders);
    } catch (const SystemError &e) {
        throw Failure{ExitNoPostOffice, QStringLiteral("registry: ") + e.text()};
    }
    // One lookup per sender, not per message.
    QHash<QString, QString> nameOf;
    int broken = 0;
    for (qsizetype i = 0; i < heads.size(); ++i) {
        const store::MessageHeaderRead &h = heads.at(i);
        if (!h.errorText.isEmpty()) {
            c.message(id + u'\\' + names.at(i) + QStringLiteral(": ") + h.errorText);
            ++broken;
            continue;
        }
        const store::MessageRecord &m = h.record;
        auto known = nameOf.constFind(m.sender);
        if (known == nameOf.cend())
            known = nameOf.insert(m.sender, store::GetUserName(s, m.sender));
        const store::ListLineFields f = store::MessageListFields(m.date, *known, m.subject, names.at(i));
        c.line({f.date, f.sender, f.subject, f.fileName});
    }
    return broken > 0 ? ExitFinding : ExitOk;
}

// --- check ---------------------------------------------------------------------------------------

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot + 1);
}

int check(Context &c, const QStringList &args)
{
    bool repair = false;
    for (const QString &a : args) {
        if (a == u"--repair")
            repair = true;
        else
            throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin check [--repair]")};
    }
    Session &s = c.s;
    const store::PostOffice po = enterPostOffice(s, c.postOffice);
    platform::FileSystem &fs = s.sys.fs;
    int findings = 0;
    bool partial = false;
    const auto finding = [&](const QString &kind, const QString &what, const QString &detail = QString()) {
        c.line(detail.isEmpty() ? QStringList{kind, what} : QStringList{kind, what, detail});
        ++findings;
    };

    // The registry, read as start-up reads it. A broken registry file is
    // still a registry file for its directory.
    QSet<QString> registered;
    try {
        store::ScanRegistry(s, po, [&](const QString &fileName, const QString &errorText) {
            registered.insert(fileName.left(fileName.size() - 4).toUpper());
            // Only as much as a record's first field may take is read: a
            // broken file may be gigabytes.
            QByteArray bytes = "?";
            try {
                const auto in = fs.openRead(fileName);
                if (in->size() <= store::kRecordHeadLimit)
                    bytes = in->read(store::kRecordHeadLimit);
            } catch (const SystemError &) {
            }
            if (bytes.trimmed().isEmpty())
                finding(QStringLiteral("empty-registry"), fileName);
            else
                finding(QStringLiteral("broken-registry"), fileName, errorText);
        });
    } catch (const SystemError &e) {
        throw Failure{ExitNoPostOffice, QStringLiteral("registry: ") + e.text()};
    }
    QHash<QString, QStringList> idsOfName;
    QStringList namesInOrder;
    for (const QString &line : s.Registry) {
        const QString id = store::RegistryLineId(line);
        const QString name = store::RegistryLineName(line);
        registered.insert(id.toUpper());
        if (name.isEmpty()) {
            finding(QStringLiteral("empty-registry"), id + QStringLiteral(".USR"));
            continue;
        }
        const QString key = store::NameLookupKey(name);
        if (!idsOfName.contains(key))
            namesInOrder.append(name);
        idsOfName[key].append(id);
    }
    for (const QString &name : namesInOrder) {
        const QStringList &ids = idsOfName.value(store::NameLookupKey(name));
        if (ids.size() > 1)
            finding(QStringLiteral("duplicate-name"), name, ids.join(u' '));
    }

    // The users' directories.
    // A name that is no single component of its directory ("..\\BERND\\X",
    // bytes that are no UTF-8) is passed over by every listing of the store;
    // here it is told, as someone planted it or an old archive brought it.
    const auto badNames = [&](const QString &directory, const QStringList &names) {
        for (const QString &name : names)
            finding(QStringLiteral("bad-name"), directory + name);
    };
    QStringList directories, unfit;
    try {
        directories = fs.list(QStringLiteral("*.*"), platform::FileSystem::EntryKind::Directories, &unfit);
    } catch (const SystemError &e) {
        throw Failure{ExitNoPostOffice, QStringLiteral("post office: ") + e.text()};
    }
    badNames(QString(), unfit);
    QSet<QString> withDirectory;
    const store::SweepLog log{!repair,
                              [&](const QString &path) {
                                  if (repair) {
                                      c.line({QStringLiteral("removed"), path});
                                      return;
                                  }
                                  const QString name = path.mid(path.lastIndexOf(u'\\') + 1);
                                  finding(platform::FileSystem::isReplaceTemporary(name)
                                              ? QStringLiteral("stale-temporary")
                                              : QStringLiteral("stale-reservation"),
                                          path);
                              },
                              [&](const QString &path, const SystemError &e) {
                                  c.message(path + QStringLiteral(": ") + e.text());
                                  partial = true;
                              }};
    const auto sweep = [&](const QString &directory, const QStringList &listing) {
        try {
            store::RemoveStaleReservationsIn(s, po, directory, listing, &log);
        } catch (const SystemError &e) {
            c.message(directory + QStringLiteral(": ") + e.text());
            partial = true;
        }
    };
    for (const QString &dir : directories) {
        if (!store::IsValidUserId(dir))
            continue; // a reservation of the post office, or no user's
        withDirectory.insert(dir.toUpper());
        const bool isUser = registered.contains(dir.toUpper());
        const bool isOutgoing = dir.compare(store::kOutgoingDirectory, Qt::CaseInsensitive) == 0;
        if (!isUser && !isOutgoing)
            finding(QStringLiteral("no-registry"), dir);
        if (fs.isSymbolicLink(dir)) {
            // Whatever it leads to is not the post office's to look into.
            finding(QStringLiteral("linked-directory"), dir);
            continue;
        }
        QStringList listing;
        try {
            listing = fs.list(dir + QStringLiteral("\\*.*"), &unfit);
        } catch (const SystemError &e) {
            c.message(dir + QStringLiteral(": ") + e.text());
            partial = true;
            continue;
        }
        badNames(dir + u'\\', unfit);
        if (isOutgoing && !isUser) {
            sweep(dir + u'\\', listing);
            continue;
        }
        const qsizetype taken = store::kLastFileNumber - store::FreeMessageNumbers(listing).size();
        const QString count = QString::number(taken) + QStringLiteral(" of 999 numbers taken");
        if (taken >= store::kLastFileNumber)
            finding(QStringLiteral("mailbox-full"), dir, count);
        else if (taken >= kNearFullMessages)
            finding(QStringLiteral("mailbox-near-full"), dir, count);
        // A pick-up's claim holds a whole message out of its user's sight.
        // How long it has been there cannot be told (a rename keeps the
        // message's time), and the owner's own program gives it back once it
        // finds it again after a while, so it is told and never touched here.
        QStringList sweepable;
        for (const QString &name : listing) {
            const QString path = dir + u'\\' + name;
            if (store::IsPickUpClaimName(name) && !fs.isDirectoryEntry(path)) {
                finding(QStringLiteral("pickup-claim"), path);
                continue;
            }
            sweepable.append(name);
            // A directory named like the claim of a name other than EMAILnnn
            // is no claim (claims are files) and no reservation: the sweep
            // leaves it, and the keeper hears of it as of any foreign file.
            const bool foreignDirectory = store::IsPickUpClaimName(name) && store::MessageNumberOf(name) < 0;
            if (extensionOf(name).startsWith(u'Y', Qt::CaseInsensitive) &&
                (!store::IsProgramFileName(name) || foreignDirectory))
                finding(QStringLiteral("foreign-file"), path);
        }
        sweep(dir + u'\\', sweepable);
    }
    for (const QString &line : s.Registry) {
        const QString id = store::RegistryLineId(line);
        if (!withDirectory.contains(id.toUpper()))
            finding(QStringLiteral("no-directory"), id + QStringLiteral(".USR"));
    }
    try {
        store::RemoveStaleRegistrations(s, po, &log);
    } catch (const SystemError &e) {
        c.message(s.PostOfficeDir + QStringLiteral(": ") + e.text());
        partial = true;
    }
    return findings > 0 || partial ? ExitFinding : ExitOk;
}

// --- register ----------------------------------------------------------------------------------

// Registers a user as start-up registers an id it does not know (the same
// name rules, the same refusal of a namesake, the same registry file and
// directory), without the log-in dialog: the program then logs the user in
// without asking for a name.
int registerCommand(Context &c, const QStringList &args)
{
    if (args.size() != 2)
        throw Failure{ExitUsage, QStringLiteral("usage: parcelo-admin register ID NAME")};
    Session &s = c.s;
    const QString id = args.at(0);
    if (!startup::IsRegistrableId(id))
        throw Failure{ExitRefused, QStringLiteral("not a user id: ") + id +
                                       QStringLiteral(" (1-8 characters, no blank, dot, path separator or wildcard)")};
    if (hasControlCharacter(args.at(1)))
        throw Failure{ExitRefused, QStringLiteral("the name is one line, without control characters")};
    const QString name = startup::RegistrationName(args.at(1));
    if (name.isEmpty())
        throw Failure{ExitRefused, QStringLiteral("the name is empty")};

    const store::PostOffice po = enterPostOffice(s, c.postOffice);
    // The registry as start-up reads it: a file that cannot be read names
    // nobody, and its id may be registered again.
    store::ScanRegistry(s, po, [](const QString &, const QString &) {});
    const QString registered = store::GetUserName(s, id);
    if (!registered.isEmpty())
        throw Failure{ExitRefused,
                      QStringLiteral("user ") + id + QStringLiteral(" is registered already: ") + registered};
    if (startup::IsNameTaken(s, name))
        throw Failure{ExitRefused, startup::kNameTakenText + name};
    if (name != store::TrimBlanks(args.at(1)))
        c.message(QStringLiteral("the name is registered as: ") + name);

    try {
        startup::RegisterUser(s, po, id, name);
    } catch (const SystemError &e) {
        // The registry file went in, the directory did not: the next start
        // logs the user in all the same, as after start-up's registration.
        bool fileWritten = false;
        try {
            fileWritten = store::ReadRegistryName(s, po, id + QStringLiteral(".USR")) == name;
        } catch (const SystemError &) {
        }
        if (fileWritten) {
            c.line({QStringLiteral("registered"), id, name});
            // A directory without a registry file (check's "no-user") is
            // the user's mailbox as it stands.
            if (e.kind() == ErrorKind::FileExists && s.sys.fs.isDirectory(po.path(id))) {
                c.message(QStringLiteral("the directory ") + id + QStringLiteral(" was there already and is kept"));
                return ExitOk;
            }
            c.message(QStringLiteral("directory ") + id + QStringLiteral(": ") + e.text());
            return ExitFinding;
        }
        if (e.kind() == ErrorKind::FileExists)
            throw Failure{ExitRefused,
                          id + QStringLiteral(": registered or being registered at this moment: ") + e.text()};
        throw Failure{ExitFailed, id + QStringLiteral(".USR: ") + e.text()};
    }
    c.line({QStringLiteral("registered"), id, name});
    return ExitOk;
}

} // namespace

QString HelpText()
{
    return QStringLiteral(
        "Usage: parcelo-admin [--post-office DIR] COMMAND ...\n"
        "Keeps a Parcelo post office.\n"
        "\n"
        "Commands:\n"
        "  passwd ID                  set the password of user ID (asked twice; empty input clears it)\n"
        "  send --from ID --to NAME[,NAME...] [--subject S]\n"
        "                             deliver standard input as a message to names or ids;\n"
        "                             a name with a comma is taken whole; when any part of the\n"
        "                             list names no one, nothing is sent\n"
        "  list ID [--archive]        the mailbox (or archive) of ID, one message per line:\n"
        "                             date, sender, subject, file name, separated by tabs\n"
        "  check [--repair]           report faults of the post office, one per line, kind first;\n"
        "                             --repair removes stale reservations and temporary files\n"
        "                             (pick-up claims are reported, never removed)\n"
        "  register ID NAME           register user ID with NAME (last name, comma, first name;\n"
        "                             at most 20 characters), as a first log-in registers it\n"
        "\n"
        "The post office is --post-office DIR (a DOS path on a drive of PARCELO_DRIVES, or a\n"
        "native absolute path), else EMAH, else the current directory.\n"
        "\n"
        "Exit codes:\n"
        "  0  done, nothing found\n"
        "  1  check found something, or only part of the work was done\n"
        "  2  usage error, or a malformed PARCELO_DRIVES\n"
        "  3  the post office cannot be found or read\n"
        "  4  unknown user id or recipient\n"
        "  5  input refused (password, subject, an id or name taken or invalid)\n"
        "  6  nothing done: a full mailbox, a failed write\n");
}

int Run(const QStringList &arguments, platform::FileSystem &fs, platform::Clock &clock, platform::Environment &env,
        Io &io)
{
    NoDialogs dialogs;
    Session s(platform::Services{fs, dialogs, clock, env});
    Context c{s, io, std::nullopt};
    std::optional<QString> &postOffice = c.postOffice;
    // The tool's own options come before the command: after it, every word
    // is the command's (a subject may well read "--help").
    qsizetype i = 0;
    for (; i < arguments.size() && arguments.at(i).startsWith(u'-'); ++i) {
        const QString &a = arguments.at(i);
        if (a == u"--help" || a == u"-h") {
            write(io, Io::Stream::Out, HelpText().toUtf8());
            return ExitOk;
        }
        if (a == u"--post-office" && i + 1 < arguments.size()) {
            postOffice = arguments.at(++i);
        } else if (a.startsWith(u"--post-office=")) {
            postOffice = a.mid(14);
        } else {
            c.message(a == u"--post-office" ? QStringLiteral("--post-office needs a directory")
                                            : QStringLiteral("unknown option: ") + a);
            return ExitUsage;
        }
    }
    QStringList rest = arguments.mid(i);
    if (rest.isEmpty()) {
        c.message(QStringLiteral("no command; see parcelo-admin --help"));
        return ExitUsage;
    }
    const QString command = rest.takeFirst();
    using Command = int (*)(Context &, const QStringList &);
    Command run = nullptr;
    if (command == u"passwd")
        run = passwd;
    else if (command == u"send")
        run = send;
    else if (command == u"list")
        run = list;
    else if (command == u"check")
        run = check;
    else if (command == u"register")
        run = registerCommand;
    if (!run) {
        c.message(QStringLiteral("unknown command: ") + command + QStringLiteral("; see parcelo-admin --help"));
        return ExitUsage;
    }
    try {
        return run(c, rest);
    } catch (const Failure &f) {
        c.message(f.message);
        return f.code;
    } catch (const SystemError &e) {
        c.message(e.text());
        return ExitFailed;
    }
}

} // namespace parcelo::admin
