// SPDX-License-Identifier: MIT
// Start-up in the order the program has always run it; see Startup.h. Every
// step that can fail throws SystemError, and one handler at the end shows
// "Error in Main " with the registry file being read and ends the program.
#include "startup/Startup.h"

#include "platform/AnsiText.h"
#include "platform/ErrorTally.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Recipient.h"
#include "store/Records.h"
#include "store/Registry.h"

#include <algorithm>
#include <optional>

namespace parcelo::startup {

using platform::ErrorKind;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::SystemError;

namespace {

bool isYes(const QString &v)
{
    return v.compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

// The id prompt, repeated while the answer holds a dot or a blank. Only
// blanks (code 32) are removed at its ends, as from every answer at the
// prompts; any other white space in an id counts as a blank: a tab or a
// no-break space (AltGr+Space) that nobody sees must not make an id that
// looks like another. Returns an empty id when the prompt was cancelled or
// left empty.
QString promptForId(Session &s)
{
    for (;;) {
        QString id =
            store::TrimBlanks(s.sys.dialogs.inputBox(QStringLiteral("Enter userid (1-8 chars)"), kProgramTitle));
        id.truncate(8);
        if (id.isEmpty())
            return id;
        if (!id.contains(QLatin1Char('.')) && std::none_of(id.cbegin(), id.cend(), [](QChar c) { return c.isSpace(); }))
            return id;
    }
}

// Registers a new id: asks for the name, writes <id>.USR and makes the
// directory <id> in the post office given. Returns false when the name
// prompt was cancelled.
bool registerUser(Session &s, const store::PostOffice &po)
{
    QString name;
    for (;;) {
        name =
            RegistrationName(s.sys.dialogs.inputBox(QStringLiteral("Benutzer Name (max. 20 Zeichen)"), kProgramTitle));
        if (name.isEmpty()) {
            s.sys.dialogs.beep();
            return false;
        }
        if (!IsNameTaken(s, name))
            break;
        s.sys.dialogs.messageBox(kNameTakenText + name, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    }
    RegisterUser(s, po, s.CurrentUserId, name);
    s.CurrentUserName = name;
    return true;
}

// The notice of a failed log-in, sent as a window sends (the address book
// where the account names no one), with the boxes of the outcome.
void sendFailedLoginNotice(Session &s, StartupWindows &windows)
{
    std::optional<store::RegisteredUser> to = store::ResolveRecipient(s, s.CurrentUserId, s.CurrentUserName);
    if (!to) {
        // A choice left from an earlier pick must not stand in for this one.
        s.PickedUserName.clear();
        s.PickedUserId.clear();
        windows.PickRecipient();
        if (s.PickedUserName.isEmpty())
            return;
        to = store::RegisteredUser{s.PickedUserName, s.PickedUserId};
    }
    const store::Outcome outcome = [&] {
        try {
            const store::PostOffice po = store::EnterPostOffice(s);
            return store::SendMail(s, po, *to, QStringLiteral("Failed Log-in Attempt"), FailedLoginNotice(s));
        } catch (const SystemError &e) {
            return store::Outcome::failed(e.text());
        }
    }();
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        if (!s.DistributionMode)
            s.sys.dialogs.messageBox(QStringLiteral("Mitteilung versendet."), QStringLiteral("Parcelo"), MsgButtons::Ok,
                                     MsgIcon::None);
        break;
    case store::Outcome::Kind::Refused:
        s.sys.dialogs.messageBox(outcome.text(), QStringLiteral("Error"), MsgButtons::Ok, MsgIcon::Stop);
        break;
    case store::Outcome::Kind::Failed:
        s.sys.dialogs.messageBox(QStringLiteral("Error in SendMail: ") + outcome.text(), kProgramTitle, MsgButtons::Ok,
                                 MsgIcon::None);
        break;
    }
}

// One attempt per start. Returns false when the password was wrong. The post
// office is the settled one (SettlePostOffice): the password file is read
// from the user's directory as the mailbox will be, so that no way of naming
// the post office leads past the password kept beside the mailbox.
bool checkPassword(Session &s, const store::PostOffice &po, StartupWindows &windows)
{
    const QString path = po.path(s.CurrentUserId + QStringLiteral("\\pref.ymp"));
    if (!s.sys.fs.exists(path))
        return true;
    const QString stored = StoredPassword(s, path);
    // Blanks only: a password that ends in a tab or a no-break space is
    // another password.
    const QString answer = store::TrimBlanks(
        s.sys.dialogs.inputBox(QStringLiteral("Enter your password:"), QStringLiteral("Parcelo"), true));
    if (answer == stored)
        return true;
    // The notice comes from the account itself and lands in its own mailbox,
    // where its owner finds it at the next log-in.
    sendFailedLoginNotice(s, windows);
    s.sys.dialogs.messageBox(QStringLiteral("Password is incorrect"), kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    return false;
}

// The variables whose values the notice shows: they tell which workstation,
// which user and which settings, and carry no secret. The notice lands in a
// mailbox that every user of the share can read, so any other value (a
// database URL, a proxy with its password, a token under any name) is
// written as "***"; the name stays.
bool showsValue(const QString &name)
{
    static const char *const shown[] = {
        // who and where
        "USER", "USERNAME", "LOGNAME", "HOSTNAME", "COMPUTERNAME", "USERDOMAIN", "HOME", "PWD", "OLDPWD",
        // the program's own settings
        "USR", "EMAH", "EMAF", "EMAT", "EMAS", "EMAW", "PARCELO_DRIVES",
        // the session and the system
        "DISPLAY", "LANG", "LANGUAGE", "LC_ALL", "LC_CTYPE", "LC_MESSAGES", "TZ", "SHELL", "TERM", "PATH", "OS",
        "OSTYPE", "HOSTTYPE", "MACHTYPE", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"};
    for (const char *allowed : shown) {
        if (name.compare(QLatin1String(allowed), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString maskedEnvironmentString(const QString &entry)
{
    const qsizetype eq = entry.indexOf(u'=');
    if (eq < 0)
        return entry;
    const QString name = entry.left(eq);
    return showsValue(name) ? entry : name + QStringLiteral("=***");
}

} // namespace

// Under DOS rules a command-line directory on a drive that is not current
// names a directory the store never reads: the mailbox comes from the
// current directory of the current drive. So the post office is entered as
// every command enters it, and from here on the options, the password and
// every listing are read from that one directory.
store::PostOffice SettlePostOffice(Session &s)
{
    store::PostOffice po = store::EnterPostOffice(s);
    s.PostOfficeDir = po.directory();
    // No link inside it leads a write, removal or rename out of it.
    s.sys.fs.confineTo(s.PostOfficeDir);
    return po;
}

void EnterEmahDirectory(Session &s)
{
    auto &fs = s.sys.fs;
    auto &env = s.sys.env;
    const QString emah = fs.acceptUserPath(env.value(QStringLiteral("EMAH")));
    if (isYes(env.value(QStringLiteral("EMAF"))) && !emah.isEmpty()) {
        s.HomeDrive = emah.left(1);
        fs.changeDrive(emah.at(0));
    }
    if (!emah.isEmpty()) {
        fs.changeDrive(emah.at(0));
        fs.changeDirectory(emah.mid(2));
    }
    s.PostOfficeDir = fs.currentDirectory();
    // The registry is read and written here.
    fs.confineTo(s.PostOfficeDir);
}

QString PasswordRefusal(const QString &password)
{
    if (password.size() > 8)
        return QStringLiteral("more than eight characters");
    for (const QChar c : password) {
        const QString one(c);
        if (c.unicode() < 32 || (c.unicode() >= 127 && c.unicode() < 160) ||
            platform::fromAnsi(platform::toAnsi(one)) != one)
            return QStringLiteral("a character outside Windows-1252 or a control character");
    }
    return QString();
}

QByteArray PasswordFileBytes(const QString &password)
{
    const QByteArray bytes = platform::toAnsi(password).leftJustified(8, ' ', true);
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (i > 0)
            out.append(',');
        out.append(QByteArray::number(static_cast<unsigned char>(bytes.at(i))));
    }
    return out + platform::kCrLf;
}

QString StoredPassword(Session &s, const QString &path)
{
    auto in = s.sys.fs.openRead(path);
    const QStringList fields = store::ReadFields(*in, 8, store::kRecordHeadLimit);
    QByteArray bytes;
    for (const QString &f : fields) {
        bool ok = false;
        const int code = f.trimmed().toInt(&ok);
        if (!ok || code < 0 || code > 255)
            throw SystemError(ErrorKind::Other, QStringLiteral("Invalid password file"));
        bytes.append(char(code));
    }
    return store::TrimBlanks(platform::fromAnsi(bytes));
}

QString FailedLoginNotice(const Session &s)
{
    const QString crlf = QStringLiteral("\r\n");
    QString text = QStringLiteral("The password") + QStringLiteral(" was attempted on ") + s.sys.clock.storedDate() +
                   QStringLiteral(" at ") + s.sys.clock.timeOfDay() + crlf + crlf +
                   QStringLiteral("This is the offending machine's environment string table:") + crlf + crlf;
    const QStringList strings = s.sys.env.strings();
    for (int i = 0; i < 20; ++i)
        text += (i < strings.size() ? maskedEnvironmentString(strings.at(i)) : QString()) + crlf;
    // Which workstation it was, also when its environment does not say.
    text += QStringLiteral("Host name: ") + s.sys.env.hostName() + crlf;
    return text;
}

CommandLine ParseCommandLine(const QString &line)
{
    CommandLine c;
    const int first = line.indexOf(QLatin1Char(' '));
    if (first < 0) {
        c.userId = line;
        return c;
    }
    c.userId = line.left(first);
    const int second = line.indexOf(QLatin1Char(' '), first + 1);
    if (second >= 0) {
        c.postOfficeDir = line.mid(first + 1, second - first - 1);
        c.homeDrive = line.mid(second + 1);
    } else {
        c.postOfficeDir = line.mid(first + 1);
    }
    return c;
}

QString RegistrationName(const QString &typed)
{
    QString name = store::TrimBlanks(typed);
    name.truncate(kRegisteredNameLength);
    name = store::TrimBlanks(name);
    // The registry file keeps a double quote out of its record as an
    // apostrophe; the running program uses the name as it is written.
    name.replace(u'"', u'\'');
    return name;
}

bool IsNameTaken(const Session &s, const QString &name)
{
    // Every message for a name goes to the first entry of that name: a
    // second user of a name would take the first one's mail.
    if (store::FindUserByName(s.Registry, name) >= 0)
        return true;
    // "John Miller" beside "Miller, John": the same name to whoever reads
    // it, and one Von: line of remote mail, which the gateway sends under
    // the first one's address.
    // Blanks around the form do not count: "Miller," shows as " Miller".
    const auto shownKey = [](const QString &n) { return store::NameLookupKey(store::DisplayName(n).trimmed()); };
    const QString shown = shownKey(name);
    for (const QString &line : s.Registry) {
        if (!shown.isEmpty() && shownKey(store::RegistryLineName(line)) == shown)
            return true;
    }
    return false;
}

bool IsRegistrableId(const QString &id)
{
    return store::IsValidUserId(id) && !store::IsDotsOnly(id) && !id.startsWith(u'-');
}

void RegisterUser(Session &s, const store::PostOffice &po, const QString &id, const QString &name)
{
    // An id names a registry file and a directory in the shared post office,
    // so one that could step outside it must never reach the file system.
    if (!IsRegistrableId(id))
        throw SystemError(ErrorKind::BadFileName, QStringLiteral("Bad file name"));
    const bool again = store::WriteRegistryFile(s, po, id, name);
    // A user registered again (the registry file named nobody) has a
    // directory already.
    const QString directory = po.path(id);
    if (!again || !s.sys.fs.isDirectory(directory))
        s.sys.fs.makeDirectory(directory);
}

QString StartupErrorText(const QString &errorText, const QString &registryFile)
{
    return QStringLiteral("Error in Main ") + errorText + QStringLiteral("\r\rFileName: ") + registryFile;
}

QStringList RegistryErrorBoxes(const platform::ErrorTally &failures)
{
    QStringList boxes;
    for (const platform::ErrorTally::Kind &kind : failures.kinds())
        boxes << StartupErrorText(kind.errorText, kind.firstFile) + platform::MoreFilesNote(kind.files);
    return boxes;
}

StartupResult Main(Session &s, StartupWindows &windows)
{
    auto &fs = s.sys.fs;
    auto &env = s.sys.env;
    try {
        // 1-3: the post office from EMAH, written with its drive. The
        // registry is read and a new user registered there, also where the
        // command line names another post office (steps 7-11).
        EnterEmahDirectory(s);
        const store::PostOffice found = store::EnterPostOffice(s);

        // 4: the command line.
        const QString line = env.commandLine();
        if (!line.isEmpty()) {
            const CommandLine c = ParseCommandLine(line);
            s.CurrentUserId = c.userId;
            if (!c.postOfficeDir.isEmpty())
                s.PostOfficeDir = fs.absolute(fs.acceptUserPath(c.postOfficeDir));
            if (!c.homeDrive.isEmpty())
                s.HomeDrive = c.homeDrive;
        }

        // EMAT sets slow polling; fast mode and the new-mail notice start on;
        // without an id from the command line, USR names the user.
        s.SlowPolling = isYes(env.value(QStringLiteral("EMAT")));
        s.FastMode = true;
        s.PopUpOption = true;
        if (s.CurrentUserId.isEmpty())
            s.CurrentUserId = env.value(QStringLiteral("USR"));

        // 7: the registry. Unreadable registry files must not keep every
        // workstation from starting: they are left out and reported once the
        // scan is done, one box per kind of failure (RegistryErrorBoxes).
        windows.LoadAddressBook();
        platform::ErrorTally broken;
        store::ScanRegistry(
            s, found, [&](const QString &fileName, const QString &errorText) { broken.add(fileName, errorText); });
        for (const QString &text : RegistryErrorBoxes(broken))
            s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        windows.FillAddressBook();

        // 8-9: log-in dialog, then the id prompt.
        if (s.CurrentUserId.isEmpty()) {
            windows.ShowLoginDialog();
            s.CurrentUserId = s.PickedUserId;
        }
        bool typedAtPrompt = false;
        if (s.CurrentUserId.isEmpty()) {
            s.CurrentUserId = promptForId(s);
            if (s.CurrentUserId.isEmpty())
                return StartupResult::ProgramEnded;
            typedAtPrompt = true;
        }
        // An id of dots only would make the post office itself, or the
        // directory above it, the user's directory. One that begins with "-"
        // reads as an option: "parcelo --help" must not register a user, and
        // no command line of a keeper's tool could name such an id.
        if (store::IsDotsOnly(s.CurrentUserId) || s.CurrentUserId.startsWith(u'-'))
            throw SystemError(ErrorKind::BadFileName, QStringLiteral("Bad file name"));
        // The scan could name the user only when the id was known before it;
        // an id chosen in the log-in dialog or typed at the prompt is looked up
        // now, so that a registered user is never registered a second time.
        if (s.CurrentUserName.isEmpty())
            s.CurrentUserName = store::GetUserName(s, s.CurrentUserId);

        // 10: mail is waiting when the id was not typed at the prompt and the
        // mailbox holds a message.
        if (!typedAtPrompt)
            s.MailWaiting = store::HasMailboxMessages(s, found);

        // 11: an id the registry does not know is registered now.
        if (s.CurrentUserName.isEmpty() && !registerUser(s, found))
            return StartupResult::ProgramEnded;

        // 12-13: read where the store reads, as the main window will.
        const store::PostOffice po = SettlePostOffice(s);
        windows.LoadOptionsWindow();
        if (!checkPassword(s, po, windows))
            return StartupResult::ProgramEnded;

        // 14: in fast mode the secondary windows are loaded now, so that
        // they open quickly later; otherwise nothing stays loaded ahead.
        if (s.FastMode)
            windows.PreloadWindows();
        else
            windows.UnloadOptionsWindow();

        // The main window: loaded minimized, the mailbox's list built, the
        // mail icon set, the address book made ready, polling started, shown.
        windows.LoadMainWindow();
        s.MailboxView = true;
        windows.BuildMailboxList();
        windows.UpdateMailIcon();
        windows.PrepareAddressBook();
        windows.StartPolling(100);
        windows.ShowMainWindow();
        return StartupResult::MainWindowShown;
    } catch (const SystemError &e) {
        // Files of the registry that cannot be read are left out and
        // reported after the scan, so no registry file is being read when an
        // error gets here.
        s.sys.dialogs.messageBox(StartupErrorText(e.text(), QString()), kProgramTitle, MsgButtons::Ok, MsgIcon::None);
        return StartupResult::ProgramEnded;
    }
}

} // namespace parcelo::startup
