// SPDX-License-Identifier: MIT
// The real launcher and the recording fake.
#include "platform/Launcher.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace parcelo::platform {

// Starts programs detached after checking the file, and looks names up on the search path; the
// recording variant answers the same calls from its public lists and keeps each start for
// inspection. Errors leave start as SystemError, while a failed lookup returns an empty string.
void ProcessLauncher::start(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    const QByteArray path = QFile::encodeName(program);
    struct stat st
    {
    };
    // stat follows a link: a dangling one is "No such file or directory".
    if (::stat(path.constData(), &st) != 0)
        throw SystemError::fromErrno(errno);
    if (S_ISDIR(st.st_mode))
        throw SystemError::fromErrno(EISDIR);
    // Devices, sockets and pipes are refused with the text for denied permission.
    if (!S_ISREG(st.st_mode))
        throw SystemError::fromErrno(EACCES);
    if (::access(path.constData(), X_OK) != 0)
        throw SystemError::fromErrno(errno);

    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(workingDirectory);
    // The detached program outlives this object and reads end of file instead of sharing our
    // input.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        throw SystemError(ErrorKind::Other, process.errorString());
}

QString ProcessLauncher::findExecutable(const QString &name) const
{
    return QStandardPaths::findExecutable(name);
}

QString ProcessLauncher::findOnSearchPath(const QString &name) const
{
    // Empty entries are dropped; QDir would take one as the current directory.
    const QStringList dirs = qEnvironmentVariable("PATH").split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString &dir : dirs) {
        // The name acts as a wildcard filter that ignores case, so the comparison below rejects
        // entries that match only as a pattern. "Help.hlp" finds "HELP.HLP".
        const QStringList found = QDir(dir).entryList({name}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString &entry : found)
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return QFileInfo(QDir(dir), entry).absoluteFilePath();
    }
    return {};
}

void RecordingLauncher::start(const QString &program, const QStringList &arguments, const QString &workingDirectory)
{
    starts.append({program, arguments, workingDirectory});
    if (failNext) {
        // Copied first, because reset destroys the stored error; after that the next start
        // succeeds.
        const SystemError e = *failNext;
        failNext.reset();
        throw e;
    }
}

QString RecordingLauncher::findExecutable(const QString &name) const
{
    // Names must match exactly here, unlike in findOnSearchPath; the first match wins.
    for (const auto &[installedName, path] : installed)
        if (installedName == name)
            return path;
    return {};
}

QString RecordingLauncher::findOnSearchPath(const QString &name) const
{
    for (const auto &[fileName, path] : searchPathFiles)
        if (fileName.compare(name, Qt::CaseInsensitive) == 0)
            return path;
    return {};
}

} // namespace parcelo::platform
