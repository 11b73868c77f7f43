// SPDX-License-Identifier: MIT
// One workstation as a test driver process builds it: drive P on the post
// office's host directory (also the start directory), drive C on /, the
// system's clock and environment, a session with P:\ as post office and home
// drive, and the file system confined to it as start-up confines it. Boxes
// are answered OK and printed on standard error under the driver's name,
// unless the driver brings dialogs of its own.
#pragma once

#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "session/Session.h"
#include "store/Delivery.h"

#include <QFileInfo>
#include <QStringList>

#include <cstdio>

namespace parcelo::test {

class PrintedDialogs : public platform::DialogServices
{
public:
    explicit PrintedDialogs(const char *driver) : m_driver(driver) {}
    platform::MsgResult messageBox(const QString &text, const QString &, platform::MsgButtons,
                                   platform::MsgIcon) override
    {
        std::fprintf(stderr, "%s: message box \"%s\"\n", m_driver, qPrintable(text));
        return platform::MsgResult::Ok;
    }
    QString inputBox(const QString &, const QString &, bool) override { return QString(); }
    void beep() override {}

private:
    const char *m_driver;
};

// Drive C on /, drive P on the post office's host directory.
inline platform::DriveTable officeDrives(const QString &hostDir)
{
    return {{QChar(u'C'), QStringLiteral("/")}, {QChar(u'P'), QFileInfo(hostDir).absoluteFilePath()}};
}

struct DriverWorkstation
{
    // hostDir: the post office; arguments: the driver's own (for the
    // environment's command line); dialogs: what answers the boxes.
    DriverWorkstation(const QString &hostDir, const QStringList &arguments, platform::DialogServices &dialogs,
                      const QString &userId)
        : fs(officeDrives(hostDir), QFileInfo(hostDir).absoluteFilePath()), env(arguments),
          s(platform::Services{fs, dialogs, clock, env})
    {
        s.PostOfficeDir = QStringLiteral("P:\\");
        s.HomeDrive = QStringLiteral("P");
        s.CurrentUserId = userId;
        fs.confineTo(s.PostOfficeDir);
    }

    platform::FileSystem fs;
    platform::SystemClock clock;
    platform::SystemEnvironment env;
    Session s;
};

// The user's own copy of the program a long time after a kill trial, as its
// sweeps see the post office: the same drives and confinement as a driver,
// the clock past every stale limit (the test may advance it further).
struct LaterWorkstation
{
    LaterWorkstation(const QString &hostDir, platform::DialogServices &dialogs, const QString &userId)
        : fs(officeDrives(hostDir), QFileInfo(hostDir).absoluteFilePath()),
          clock(QDateTime::currentDateTime().addSecs(store::kStaleReservationSeconds + 3600)),
          s(platform::Services{fs, dialogs, clock, env})
    {
        s.PostOfficeDir = QStringLiteral("P:\\");
        s.HomeDrive = QStringLiteral("P");
        s.CurrentUserId = userId;
        fs.confineTo(s.PostOfficeDir);
    }

    platform::FileSystem fs;
    platform::ManualClock clock;
    platform::FixedEnvironment env;
    Session s;
};

} // namespace parcelo::test
