// SPDX-License-Identifier: MIT
// Preloaded (LD_PRELOAD) into the program by desktop_entry_starts.sh: writes
// each name the program gives QGuiApplication::setDesktopFileName to the file
// that PARCELO_DESKTOP_FILE_NAME_LOG names, one a line, and passes it on to
// Qt. What the program tells the desktop its entry is can be seen nowhere
// else on X11.
#include <QFile>
#include <QGuiApplication>

#include <dlfcn.h>

void QGuiApplication::setDesktopFileName(const QString &name)
{
    using Setter = void (*)(const QString &);
    static const auto qts =
        reinterpret_cast<Setter>(dlsym(RTLD_NEXT, "_ZN15QGuiApplication18setDesktopFileNameERK7QString"));
    QFile log(qEnvironmentVariable("PARCELO_DESKTOP_FILE_NAME_LOG"));
    if (log.open(QIODevice::WriteOnly | QIODevice::Append))
        log.write(name.toUtf8() + '\n');
    if (qts)
        qts(name);
}
