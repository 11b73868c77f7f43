// SPDX-License-Identifier: MIT
// The program-wide state: one Session per running program, owned by main()
// and handed by reference to every window and store call. It holds values
// only; every layer may include it (it includes nothing above the platform
// layer). The names are the system's own, so that each variable is found by
// the name the rest of the program uses for it.
#pragma once

#include "platform/Services.h"

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

namespace parcelo {

struct WindowSet; // the loaded windows; defined and used by the window layer only

struct Session
{
    explicit Session(platform::Services services) : sys(services) {}

    platform::Services sys;

    // Who is logged in, and where the post office is.
    QString CurrentUserId;   // 1-8 characters; names the user's directory and registry file
    QString CurrentUserName; // registered name, last name first
    QString PostOfficeDir;   // full DOS path of the post office
    QString HomeDrive;       // empty or a drive letter, made current before store operations

    bool SlowPolling = false;

    // Options of the options file; start-up sets FastMode and PopUpOption on.
    bool FastMode = false;
    bool PopUpOption = false;
    bool DistOption = false;
    bool AttachOption = false;
    bool NoConfirmOption = false;
    bool Monitor8514Option = false;
    int ColorScheme = 0; // 0 standard, 1 black and white, 2 reds, 3 greens, 4 blues

    // Light edges of the painted frames, as 0xRRGGBB (QtCore has no colour
    // type; windows turn it into a QColor).
    quint32 FrameHighlightColor = 0xFFFFFF;

    // The main list.
    bool MailWaiting = false;
    bool MailboxView = true;
    QString ListKind = QStringLiteral("YMM");
    QString SelectedDate, SelectedSender, SelectedSubject;

    // Composing.
    bool DistributionMode = false;
    QString PickedUserName, PickedUserId;
    // Pick-up claims (store/PickUp.h) the sweep of stale reservations has
    // seen, by directory and name in upper case, with when it first saw
    // each (s.sys.clock): a claim seen again under the same name ten minutes
    // on belongs to a workstation that stopped in the middle.
    QHash<QString, QDateTime> SeenPickUpClaims;
    bool AttachMode = false;
    QString AttachedFile;
    // The ids of the distribution list's entries whose copy of AttachedFile
    // arrived: the note on the file goes into their messages only.
    QStringList AttachedFileReceivers;

    // The registry list: one line per registry file, the name padded or cut to
    // 22 characters followed by the id; kept sorted. The address book shows it.
    QStringList Registry;

    WindowSet *windows = nullptr;
};

// Title of message and input boxes that give none of their own.
inline const QString kProgramTitle = QStringLiteral("Email");

} // namespace parcelo
