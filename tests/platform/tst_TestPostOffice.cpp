// SPDX-License-Identifier: MIT
// The post office's snapshot sees every kind of entry a test can leave
// behind, and reads none of them through a link or by opening a FIFO: a
// leftover FIFO, socket or dangling link shows as a difference, and a link to
// a directory stands as a link, not as what it points at.
#include "support/TestPostOffice.h"

#include <QFile>
#include <QTest>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

using parcelo::test::TestPostOffice;
using parcelo::test::TreeSnapshot;

class TestTestPostOffice : public QObject
{
    Q_OBJECT

    static QByteArray host(const TestPostOffice &po, const QString &relative)
    {
        return QFile::encodeName(po.hostPath(relative));
    }

private slots:
    void snapshotSeesEveryKindOfEntry()
    {
        TestPostOffice po;
        po.writeFile("JOHN/EMAIL001.YMM", "\"07-03-95\",\"MARY\",\"Hallo\",\"Text\"\r\n");
        po.writeFile("JOHN.USR", "");
        po.makeDirectory("MARY/inner");
        po.writeFile("elsewhere/hidden.txt", "behind a link");
        QCOMPARE(::mkfifo(host(po, "JOHN/pipe").constData(), 0600), 0);
        QCOMPARE(::symlink("NOWHERE.YMM", host(po, "JOHN/dangling").constData()), 0);
        QCOMPARE(::symlink("../elsewhere", host(po, "JOHN/linkdir").constData()), 0);
        QCOMPARE(::symlink(po.hostPath("JOHN.USR").toUtf8().constData(), host(po, "filelink").constData()), 0);

        const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(sock >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray socketPath = host(po, "MARY/sock");
        QVERIFY(socketPath.size() < int(sizeof address.sun_path));
        std::memcpy(address.sun_path, socketPath.constData(), socketPath.size());
        QCOMPARE(::bind(sock, reinterpret_cast<const sockaddr *>(&address), sizeof address), 0);
        ::close(sock);

        const TreeSnapshot expected{
            {"JOHN", "<dir>"},
            {"JOHN/EMAIL001.YMM", "\"07-03-95\",\"MARY\",\"Hallo\",\"Text\"\r\n"},
            {"JOHN/pipe", "<fifo>"},
            {"JOHN/dangling", "<link> NOWHERE.YMM"},
            {"JOHN/linkdir", "<link> ../elsewhere"},
            {"JOHN.USR", ""},
            {"MARY", "<dir>"},
            {"MARY/inner", "<dir>"},
            {"MARY/sock", "<socket>"},
            {"elsewhere", "<dir>"},
            {"elsewhere/hidden.txt", "behind a link"},
            {"filelink", "<link> " + host(po, "JOHN.USR")},
        };
        QCOMPARE(po.snapshot(), expected);
    }
};

QTEST_GUILESS_MAIN(TestTestPostOffice)
#include "tst_TestPostOffice.moc"
