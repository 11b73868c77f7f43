// SPDX-License-Identifier: MIT
// The workstation's environment and command line as an interface, so that
// tests can give the program any settings without touching the real process.
#pragma once

#include <QString>
#include <QStringList>

namespace parcelo::platform {

class Environment
{
public:
    virtual ~Environment() = default;
    // Value of a variable; empty when unset. Names match without regard to case.
    virtual QString value(const QString &name) const = 0;
    // The environment strings "name=value" in order (the n-th string is at n-1).
    virtual QStringList strings() const = 0;
    // The command line after the program name, as one string.
    virtual QString commandLine() const = 0;
    // The workstation's host name.
    virtual QString hostName() const = 0;
};

// The real process: environ, and the arguments joined by single blanks.
// arguments: the command-line arguments after the program name, that is
// QCoreApplication::arguments().mid(1).
class SystemEnvironment : public Environment
{
public:
    explicit SystemEnvironment(QStringList arguments);
    QString value(const QString &name) const override;
    QStringList strings() const override;
    QString commandLine() const override { return m_commandLine; }
    QString hostName() const override;

private:
    QString m_commandLine;
};

// An environment given as a list of "name=value" strings.
class FixedEnvironment : public Environment
{
public:
    explicit FixedEnvironment(QStringList strings = {}, QString commandLine = {})
        : m_strings(std::move(strings)), m_commandLine(std::move(commandLine))
    {
    }
    QString value(const QString &name) const override;
    QStringList strings() const override { return m_strings; }
    QString commandLine() const override { return m_commandLine; }
    QString hostName() const override { return m_hostName; }
    void set(const QString &name, const QString &value);
    void setCommandLine(const QString &line) { m_commandLine = line; }
    void setHostName(const QString &name) { m_hostName = name; }

private:
    QStringList m_strings;
    QString m_commandLine;
    QString m_hostName = QStringLiteral("WORKSTATION");
};

} // namespace parcelo::platform
