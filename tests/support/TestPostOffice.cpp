// SPDX-License-Identifier: MIT
// The per-test post office: a temporary directory behind a drive letter, and
// fixture helpers that write the stored formats byte for byte.
#include "support/TestPostOffice.h"

#include "platform/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace parcelo::test {

TestPostOffice::TestPostOffice(QChar drive) : TestPostOffice(drive, {}) {}

TestPostOffice::TestPostOffice(QChar drive, const QList<QChar> &moreDrives) : m_drive(drive.toUpper())
{
    // qFail does not leave the constructor; the steps below run even then.
    if (!m_tmp.isValid())
        QTest::qFail("TestPostOffice: cannot create a temporary directory", __FILE__, __LINE__);
    // Symbolic links in the temporary path are resolved once here, and the drive table, the start
    // directory and hostPath() all build on the result.
    m_root = QFileInfo(m_tmp.path()).canonicalFilePath();
    platform::DriveTable drives{{QChar(u'C'), QStringLiteral("/")}, {m_drive, m_root}};
    for (const QChar letter : moreDrives) {
        // A further drive is a subdirectory of the post office's own directory: letter D is
        // drive-d under the root, so tests can reach its files through the same helpers.
        // makeDirectory() and hostPath() need m_root, which is why it is set first.
        const QString dir = QStringLiteral("drive-") + letter.toLower();
        makeDirectory(dir);
        drives.insert(letter.toUpper(), hostPath(dir));
    }
    m_fs = std::make_unique<platform::FileSystem>(drives, m_root);
    m_session = std::make_unique<Session>(services());
    m_session->PostOfficeDir = QString(m_drive) + QStringLiteral(":\\");
    // As the program does once it knows its post office.
    m_fs->confineTo(m_session->PostOfficeDir);
}

QString TestPostOffice::hostPath(const QString &relative) const
{
    QString rel = relative;
    // On the host a backslash is an ordinary character of a file name, so JOHN\A.TXT has to become
    // JOHN/A.TXT. An empty path gives the root itself, without a trailing slash.
    rel.replace(u'\\', u'/');
    return rel.isEmpty() ? m_root : m_root + u'/' + rel;
}

void TestPostOffice::writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = hostPath(relative);
    // Missing parent directories are made on the way, so a test can write into a subdirectory
    // without preparing it.
    if (!QDir().mkpath(QFileInfo(path).path()))
        QTest::qFail(qPrintable(QStringLiteral("TestPostOffice: cannot create the directory of ") + path), __FILE__,
                     __LINE__);
    QFile file(path);
    // Opened without text mode, so CR LF and other bytes arrive as given; an existing file is
    // replaced. A short write counts as a failure too.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        QTest::qFail(qPrintable(QStringLiteral("TestPostOffice: cannot write ") + path + QStringLiteral(": ") +
                                file.errorString()),
                     __FILE__, __LINE__);
}

QByteArray TestPostOffice::readFile(const QString &relative) const
{
    QFile file(hostPath(relative));
    if (!file.open(QIODevice::ReadOnly)) {
        QTest::qFail(qPrintable(QStringLiteral("TestPostOffice: cannot read ") + file.fileName() +
                                QStringLiteral(": ") + file.errorString()),
                     __FILE__, __LINE__);
        // An empty file gives the same result; only the failure raised above tells the two apart.
        return {};
    }
    return file.readAll();
}

bool TestPostOffice::exists(const QString &relative) const
{
    // True for a directory as well as for a file.
    return QFileInfo::exists(hostPath(relative));
}

void TestPostOffice::makeDirectory(const QString &relative)
{
    // mkpath also succeeds when the directory is already there, so repeating the call does no
    // harm.
    if (!QDir().mkpath(hostPath(relative)))
        QTest::qFail(qPrintable(QStringLiteral("TestPostOffice: cannot create ") + hostPath(relative)), __FILE__,
                     __LINE__);
}

void TestPostOffice::setAge(const QString &relative, qint64 seconds)
{
    // The age counts from the test's own clock, not the host's: with that clock at 1000000
    // seconds, an age of 3600 dates the file 996400. Moving the clock on afterwards makes the file
    // older still.
    const qint64 when = m_clock.now().toSecsSinceEpoch() - seconds;
    // Access and modification time are both set, to the whole second; for a symbolic link, the
    // link itself is dated and not its target.
    const struct timespec times[2] = {{static_cast<time_t>(when), 0}, {static_cast<time_t>(when), 0}};
    if (::utimensat(AT_FDCWD, QFile::encodeName(hostPath(relative)).constData(), times, AT_SYMLINK_NOFOLLOW) != 0)
        QTest::qFail(qPrintable("cannot date " + relative), __FILE__, __LINE__);
}

void TestPostOffice::addUser(const QString &id, const QString &name)
{
    // JOHN gets the file JOHN.USR in the root and, beside it, the directory JOHN that addMessage()
    // writes into.
    writeFile(id + QStringLiteral(".USR"), registryRecord(name));
    makeDirectory(id);
}

void TestPostOffice::addMessage(const QString &userId, const QString &fileName, const QString &date,
                                const QString &senderId, const QString &subject, const QString &body)
{
    // The user's directory is created if need be, but no .USR file: a message alone does not
    // register its user.
    writeFile(userId + u'/' + fileName, messageRecord(date, senderId, subject, body));
}

QByteArray TestPostOffice::registryRecord(const QString &name)
{
    // One quoted field closed by CR LF: the name John is stored as 8 bytes, six for "John" and two
    // for the line end.
    return '"' + platform::toAnsi(name) + "\"\r\n";
}

QByteArray TestPostOffice::messageRecord(const QString &date, const QString &senderId, const QString &subject,
                                         const QString &body)
{
    QString storedBody = body;
    // Quotes delimit the fields, so one inside the body would end it early; it is stored as
    // character 127 instead. Line breaks in the body stay as they are, within the quotes. The
    // other three fields are written as given, so a test passes them without quotes.
    storedBody.replace(u'"', QChar(127));
    return '"' + platform::toAnsi(date) + "\",\"" + platform::toAnsi(senderId) + "\",\"" + platform::toAnsi(subject) +
           "\",\"" + platform::toAnsi(storedBody) + "\"\r\n";
}

} // namespace parcelo::test
