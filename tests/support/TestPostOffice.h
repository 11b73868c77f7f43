// SPDX-License-Identifier: MIT
// A post office for one test: a temporary directory mapped as drive F (or
// another letter), with a file system, scripted dialogs, a clock that stands
// still, a fixed environment and a Session wired over them. The drive table is
// {C = /, F = <temporary directory>}, the current drive is F at its root, and
// the session's PostOfficeDir is "F:\", to which the file system is confined
// (FileSystem::confineTo). More drives can be mapped below it.
//
// The helpers write and read the host files directly, byte for byte, and not
// through the file system under test, so that a fixture means what it says.
// Relative paths are host paths below the post office ("JOHN/EMAIL001.YMM";
// a backslash works as a separator too).
//
//   TestPostOffice po;
//   po.addUser("JOHN", "Miller, John");
//   po.addMessage("JOHN", "EMAIL001.YMM", "07-03-95", "MARY", "Hallo", "Zeile 1\r\nZeile 2");
//   SomeStoreCall(po.session());
//   QCOMPARE(po.readFile("JOHN/EMAIL002.YMS"), TestPostOffice::messageRecord(...));
#pragma once

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "session/Session.h"
#include "support/FakeDialogs.h"
#include "support/TreeSnapshot.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace parcelo::test {

class TestPostOffice
{
public:
    explicit TestPostOffice(QChar drive = u'F');
    // With further drives, each mapped onto the directory "drive-x" below the
    // post office (x its letter in lower case); C among them replaces C = /.
    TestPostOffice(QChar drive, const QList<QChar> &moreDrives);
    TestPostOffice(const TestPostOffice &) = delete;
    TestPostOffice &operator=(const TestPostOffice &) = delete;

    platform::FileSystem &fs() { return *m_fs; }
    FakeDialogs &dialogs() { return m_dialogs; }
    platform::ManualClock &clock() { return m_clock; }
    platform::FixedEnvironment &env() { return m_env; }
    platform::Services services() { return {*m_fs, m_dialogs, m_clock, m_env}; }
    Session &session() { return *m_session; }

    QChar drive() const { return m_drive; }
    // Host directory of the post office (the drive's root), without a trailing slash.
    QString root() const { return m_root; }
    // Host path of a relative path below the post office.
    QString hostPath(const QString &relative) const;

    // Writes exactly these bytes, creating the directories on the way.
    void writeFile(const QString &relative, const QByteArray &bytes);
    // The file's bytes; fails the test (and returns empty) when it cannot be read.
    QByteArray readFile(const QString &relative) const;
    bool exists(const QString &relative) const;
    void makeDirectory(const QString &relative);
    // Dates the entry itself (a link is not followed) that many seconds
    // before the clock's now; fails the test when it cannot.
    void setAge(const QString &relative, qint64 seconds);
    // Every entry below the post office, of every kind (see TreeSnapshot.h),
    // to show that an operation changed nothing else.
    TreeSnapshot snapshot() const { return snapshotTree(m_root); }

    // Registers a user: "<id>.USR" holding the quoted name, and the directory <id>.
    void addUser(const QString &id, const QString &name);
    // Writes a message file <userId>/<fileName> as the program stores it.
    void addMessage(const QString &userId, const QString &fileName, const QString &date, const QString &senderId,
                    const QString &subject, const QString &body);

    // The stored forms, in Windows-1252 with CR LF: "name" and
    // "date","sender","subject","body" with each double quote of the body as
    // character 127.
    static QByteArray registryRecord(const QString &name);
    static QByteArray messageRecord(const QString &date, const QString &senderId, const QString &subject,
                                    const QString &body);

private:
    QTemporaryDir m_tmp;
    QChar m_drive;
    QString m_root;
    std::unique_ptr<platform::FileSystem> m_fs;
    FakeDialogs m_dialogs;
    platform::ManualClock m_clock;
    platform::FixedEnvironment m_env;
    std::unique_ptr<Session> m_session;
};

} // namespace parcelo::test
