// SPDX-License-Identifier: MIT
// Start-up: the procedure Main runs once before any window is shown. It reads
// the workstation's settings and the command line, makes the post office
// current, loads the registry, logs the user in (registering a new id), reads
// the options, checks the password and finally shows the main window
// minimized. The windows it loads are reached through StartupWindows, so that
// start-up knows no widget and its steps can be tested on their own.
#pragma once

#include "store/PostOffice.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace parcelo {
struct Session;
}

namespace parcelo::platform {
class ErrorTally;
}

namespace parcelo::startup {

// The command line: up to three items separated by single blanks.
struct CommandLine
{
    QString userId;
    QString postOfficeDir; // empty when not given
    QString homeDrive;     // empty when not given
};

// No blank: the whole line is the user id. Otherwise the id is the text before
// the first blank; with a second blank the directory is the text between the
// two and the drive everything after the second; else the directory is
// everything after the first blank.
CommandLine ParseCommandLine(const QString &line);

// The windows start-up loads, in the order it needs them.
class StartupWindows
{
public:
    virtual ~StartupWindows() = default;
    virtual void LoadAddressBook() = 0;   // before the registry scan
    virtual void FillAddressBook() = 0;   // after it: the list shows Session::Registry
    virtual void ShowLoginDialog() = 0;   // leaves its choice in PickedUserId / PickedUserName
    virtual void LoadOptionsWindow() = 0; // hidden; loading it reads the options file
    virtual void UnloadOptionsWindow() = 0;
    virtual void PreloadWindows() = 0;   // fast mode: the secondary windows loaded now, hidden
    virtual void LoadMainWindow() = 0;   // created, its window state set to minimized
    virtual void BuildMailboxList() = 0; // the list of kind "YMM"
    virtual void UpdateMailIcon() = 0;
    virtual void PrepareAddressBook() = 0; // own entry removed unless EMAS, OK disabled, colours
    virtual void StartPolling(int intervalMs) = 0;
    virtual void ShowMainWindow() = 0;
    // The address book, for a recipient that no id or name names; leaves the
    // choice in PickedUserName / PickedUserId (both empty on cancel).
    virtual void PickRecipient() = 0;
};

// The notice of a failed log-in: when it happened, the workstation's first
// twenty environment strings and its host name. The notice lands in a mailbox
// that the whole post office can read, so only variables that tell the
// workstation, the user and the program's settings show their values (USER,
// HOME, DISPLAY, LANG, EMAH, ...); every other value is written as "***",
// and the name stays.
QString FailedLoginNotice(const Session &s);

// The password kept in <id>\pref.ymp (a DOS path; start-up passes the one
// in the post office): eight fields, each the character code (0-255) of one
// character, padded with blanks; blanks at both ends do not count. Throws
// SystemError when the file cannot be read, ends before the eighth field or
// holds a field that is no such code.
QString StoredPassword(Session &s, const QString &path);

// The bytes of <id>\pref.ymp for a password, in the form StoredPassword
// reads: eight bare decimal character codes separated by commas, padded with
// 32 (blank), ended by CR LF. The password must pass PasswordRefusal.
QByteArray PasswordFileBytes(const QString &password);

// Why a password cannot be kept in the password file, or an empty string
// when it can: more than eight characters, a character that Windows-1252
// cannot hold, or a control character (none can be typed at the prompt).
QString PasswordRefusal(const QString &password);

// Steps 1-3: EMAH (with EMAF, HomeDrive) makes the post office's drive and
// directory current; PostOfficeDir becomes the current directory, to which
// the file system is confined. EMAH may be a native absolute path (converted
// to the drive whose root is its longest prefix). Throws SystemError.
void EnterEmahDirectory(Session &s);

// Enters the post office as every command does (store::EnterPostOffice:
// HomeDrive, then PostOfficeDir on its drive) and settles PostOfficeDir on
// the directory the store works in, the file system confined to it, so that
// every later entry finds the two agreeing. Returns that post office. Throws
// SystemError when it cannot be entered.
store::PostOffice SettlePostOffice(Session &s);

// Registration of a new user, as start-up registers an id it does not know
// and as parcelo-admin register does, so that both write the same bytes.
//
// The longest name registration stores, and the box shown for a name that a
// registered user has already (followed by the name).
inline constexpr int kRegisteredNameLength = 20;
inline const QString kNameTakenText = QStringLiteral("Name bereits vergeben: ");
// The name as it is registered from the name typed: blanks at both ends
// removed, cut to kRegisteredNameLength characters (blanks at the new end
// removed again), a double quote written as an apostrophe. Empty when nothing
// is left.
QString RegistrationName(const QString &typed);
// Whether an entry of the registry list (Session::Registry) has that name
// already, as the lookup by name compares names.
bool IsNameTaken(const Session &s, const QString &name);
// Whether an id can be registered: a valid id (store::IsValidUserId), not
// of dots only and not beginning with "-" (it would read as an option).
bool IsRegistrableId(const QString &id);
// Writes <id>.USR with the name (store::WriteRegistryFile) and makes the
// directory <id>, in the post office given; a registry file that named nobody
// is replaced, and its directory kept. Throws SystemError: BadFileName for an
// id that IsRegistrableId refuses (nothing is written), FileExists when the
// id is registered already or being registered by another workstation.
void RegisterUser(Session &s, const store::PostOffice &po, const QString &id, const QString &name);

// Text of the box that ends a failed start-up.
QString StartupErrorText(const QString &errorText, const QString &registryFile);

// The boxes for the registry files the scan could not read: one per kind of
// failure, the start-up error text naming the first file of the kind, and,
// when more failed alike, a line that counts them (platform::MoreFilesNote).
QStringList RegistryErrorBoxes(const platform::ErrorTally &failures);

enum class StartupResult { MainWindowShown, ProgramEnded };

// Runs every step of start-up. Returns ProgramEnded when the user cancelled,
// the password was wrong or an error ended start-up (its box has been shown).
StartupResult Main(Session &s, StartupWindows &windows);

} // namespace parcelo::startup
