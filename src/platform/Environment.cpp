// SPDX-License-Identifier: MIT
// The environment as Windows programs see it: variable names match without
// regard to case, the strings keep their order, and the command line is one
// string (the arguments joined by single blanks, so an empty first argument
// still shows as a leading blank).
#include "platform/Environment.h"

#include <QSysInfo>

extern char **environ;

namespace parcelo::platform {

namespace {

// Value of the first "name=value" string whose name matches, or a null string.
QString lookUp(const QStringList &strings, const QString &name)
{
    for (const QString &entry : strings) {
        const qsizetype eq = entry.indexOf(u'=');
        if (eq >= 0 && QStringView(entry).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return entry.mid(eq + 1);
    }
    return QString();
}

} // namespace

SystemEnvironment::SystemEnvironment(QStringList arguments) : m_commandLine(arguments.join(u' ')) {}

QString SystemEnvironment::value(const QString &name) const
{
    return lookUp(strings(), name);
}

QStringList SystemEnvironment::strings() const
{
    QStringList list;
    for (char **entry = environ; entry && *entry; ++entry)
        list.append(QString::fromLocal8Bit(*entry));
    return list;
}

QString SystemEnvironment::hostName() const
{
    return QSysInfo::machineHostName();
}

QString FixedEnvironment::value(const QString &name) const
{
    return lookUp(m_strings, name);
}

void FixedEnvironment::set(const QString &name, const QString &value)
{
    const QString entry = name + u'=' + value;
    for (QString &existing : m_strings) {
        const qsizetype eq = existing.indexOf(u'=');
        if (eq >= 0 && QStringView(existing).left(eq).compare(name, Qt::CaseInsensitive) == 0) {
            existing = entry;
            return;
        }
    }
    m_strings.append(entry);
}

} // namespace parcelo::platform
