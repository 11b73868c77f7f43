// SPDX-License-Identifier: MIT
// Listing a full mailbox and loading a large registry, on a post office of
// realistic size: 5000 registry files, and two users with 999 messages each,
// one with short bodies and one whose every body is about 2 MB. Listing reads
// three fields of each message, so both mailboxes must list in about the same
// time. The large bodies are sparse files: their full length is on disk as the
// reader sees it, without writing 2 GB.
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using test::TestPostOffice;

namespace {

constexpr int kUsers = 5000;
constexpr int kMessages = 999;
constexpr qint64 kLargeBody = 2 * 1024 * 1024;

QString userId(int n)
{
    return QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
}

QByteArray header(int n)
{
    return "\"07-03-95\",\"" + userId((n * 37) % kUsers + 1).toLatin1() + "\",\"Betreff Nummer " +
           QByteArray::number(n) + "\",\"";
}

} // namespace

class BenchListing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listMailbox_data();
    void listMailbox();
    void scanRegistry();

private:
    TestPostOffice m_po;
};

void BenchListing::initTestCase()
{
    QElapsedTimer timer;
    timer.start();
    for (int n = 1; n <= kUsers; ++n)
        m_po.writeFile(userId(n) + QStringLiteral(".USR"),
                       "\"Nachname" + QByteArray::number((n * 7919) % kUsers) + ", Vorname\"\r\n");

    m_po.makeDirectory("SHORT");
    m_po.makeDirectory("LARGE");
    for (int n = 1; n <= kMessages; ++n) {
        const QString name = MessageFileName(n, QStringLiteral("YMM"));
        m_po.writeFile("SHORT/" + name, header(n) + "Kurzer Text,\r\nzweite Zeile\"\r\n");

        QFile large(m_po.hostPath("LARGE/" + name));
        QVERIFY(large.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QVERIFY(large.write(header(n) + "Anfang, ") > 0);
        QVERIFY(large.resize(kLargeBody - 3));
        QVERIFY(large.seek(kLargeBody - 3));
        QVERIFY(large.write("\"\r\n") == 3);
    }
    m_po.session().CurrentUserId = "LARGE";
    ScanRegistry(m_po.session(), store::EnterPostOffice(m_po.session()), {});
    qInfo("generated %d registry files and 2 x %d messages in %lld ms", kUsers, kMessages,
          static_cast<long long>(timer.elapsed()));
}

void BenchListing::listMailbox_data()
{
    QTest::addColumn<QString>("user");
    QTest::newRow("short bodies") << "SHORT";
    QTest::newRow("2 MB bodies") << "LARGE";
}

void BenchListing::listMailbox()
{
    QFETCH(QString, user);
    Session &s = m_po.session();
    s.CurrentUserId = user;
    QStringList lines;
    QBENCHMARK
    {
        lines.clear();
        const PostOffice office = EnterPostOffice(s);
        for (const QString &file : ListMessageFiles(s, office, QStringLiteral("YMM")))
            lines.append(ReadListLine(s, office, file));
    }
    QCOMPARE(lines.size(), kMessages);
    QVERIFY(!ListLineSender(lines.last()).trimmed().isEmpty());
}

void BenchListing::scanRegistry()
{
    Session &s = m_po.session();
    QBENCHMARK
    {
        ScanRegistry(s, store::EnterPostOffice(s), {});
    }
    QCOMPARE(s.Registry.size(), kUsers);
}

QTEST_GUILESS_MAIN(BenchListing)
#include "bench_listing.moc"
