// SPDX-License-Identifier: MIT
// Starting another program: the help viewer and the bulletin-board program.
// The program is named by its host path and gets an argument list and a
// working directory; it is never run through a shell (an argument is passed
// as it is, whatever characters it holds), and nothing waits for it. The real
// launcher uses QProcess::startDetached; tests use the recording fake.
#pragma once

#include "platform/SystemError.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace parcelo::platform {

class Launcher
{
public:
    virtual ~Launcher() = default;
    // Starts program (a host path) with arguments in workingDirectory (a host
    // path). Throws SystemError with the system's text when it cannot be
    // started.
    virtual void start(const QString &program, const QStringList &arguments, const QString &workingDirectory) = 0;
    // Host path of the executable of that name on the search path, or empty.
    virtual QString findExecutable(const QString &name) const = 0;
    // Host path of a regular file of that name (in any letter case) in a
    // directory of the search path, the first directory first; or empty.
    virtual QString findOnSearchPath(const QString &name) const = 0;
};

class ProcessLauncher : public Launcher
{
public:
    // Before starting, the program file is checked (it exists, also behind a
    // link, is a regular file and may be executed by this user), so that
    // these common faults get the system's own wording; whatever else goes
    // wrong is reported with QProcess's text.
    void start(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
    QString findExecutable(const QString &name) const override;
    QString findOnSearchPath(const QString &name) const override;
};

// Records every start instead of running anything; a start can be made to
// fail, and the search path is a table of names.
class RecordingLauncher : public Launcher
{
public:
    struct Start
    {
        QString program;
        QStringList arguments;
        QString workingDirectory;
    };
    void start(const QString &program, const QStringList &arguments, const QString &workingDirectory) override;
    QString findExecutable(const QString &name) const override;
    QString findOnSearchPath(const QString &name) const override;

    QList<Start> starts;
    // Host paths by name of the programs "installed" on the search path, and
    // of the other files there.
    QList<std::pair<QString, QString>> installed;
    QList<std::pair<QString, QString>> searchPathFiles;
    // The error the next start throws (it is then recorded all the same).
    std::optional<SystemError> failNext;
};

} // namespace parcelo::platform
