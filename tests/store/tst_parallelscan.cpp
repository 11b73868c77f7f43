// SPDX-License-Identifier: MIT
// The registry scan and the read of a mailbox's heads read their files on
// several threads at once: the list they give must be the one a read of one
// file after another gives, also while other workstations change the post
// office under them. Files vanish, change, turn into something else or
// appear between the listing and the reads (at a fixed point, through the
// scan's hooks), and a writer keeps changing a registry while it is scanned
// again and again.
#include "platform/SystemError.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QTest>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::store;
using test::TestPostOffice;

namespace {

// Enough users that the scan hands its reads to several threads.
constexpr int kUsers = 200;

QString userId(int i)
{
    return QStringLiteral("U%1").arg(i, 3, 10, QLatin1Char('0'));
}

QString userName(int i)
{
    return QStringLiteral("Name %1, Vorname").arg(kUsers - i);
}

void addUsers(TestPostOffice &po)
{
    for (int i = 0; i < kUsers; ++i)
        po.addUser(userId(i), userName(i));
}

// The registry list the scan gives for these (name, id) entries.
QStringList sortedRegistry(const QList<QPair<QString, QString>> &entries)
{
    QStringList lines;
    for (const auto &e : entries)
        InsertRegistryLine(lines, RegistryLine(e.first, e.second));
    return lines;
}

struct ScanResult
{
    QStringList registry;
    QStringList brokenFiles;
};

ScanResult scan(Session &s)
{
    ScanResult r;
    ScanRegistry(s, EnterPostOffice(s), [&](const QString &file, const QString &) { r.brokenFiles.append(file); });
    r.registry = s.Registry;
    return r;
}

// Writes a file under a temporary name and renames it into place, as
// registration does: a reader sees the old file or the new one.
void replaceFile(const QString &host, const QByteArray &bytes)
{
    const QString draft = host + QStringLiteral(".new");
    QFile f(draft);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(draft));
    f.close();
    if (::rename(QFile::encodeName(draft).constData(), QFile::encodeName(host).constData()) != 0)
        qFatal("cannot rename %s", qPrintable(draft));
}

} // namespace

class TestParallelScan : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { SetRegistryScanHooks({}); }
    void changedBetweenListingAndReads_data();
    void changedBetweenListingAndReads();
    void readsOnSeveralThreadsListInOrder();
    void registryChangedWhileScanned();
    void headsInTheirPlaces();
};

// What another workstation does to U050.USR (or beside it) after the listing
// and before the reads, and what the scan makes of it.
void TestParallelScan::changedBetweenListingAndReads_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("name"); // U050's name listed, or "-" for no entry
    QTest::addColumn<bool>("broken");  // U050.USR told as broken

    QTest::newRow("left alone") << "none" << userName(50) << false;
    QTest::newRow("vanishes") << "remove"
                              << "-" << true;
    QTest::newRow("gets another name") << "rename user"
                                       << "Neu, Name" << false;
    QTest::newRow("is cut short") << "truncate"
                                  << "-" << true;
    QTest::newRow("becomes a directory") << "directory"
                                         << "-" << true;
    QTest::newRow("becomes a link") << "link"
                                    << "-" << true;
    // Not in the listing, so not in this start-up's list: the next one has it.
    QTest::newRow("a new one is planted") << "plant" << userName(50) << false;
}

void TestParallelScan::changedBetweenListingAndReads()
{
    QFETCH(QString, change);
    QFETCH(QString, name);
    QFETCH(bool, broken);

    TestPostOffice po;
    addUsers(po);
    const QString host = po.hostPath("U050.USR");
    const QByteArray hostBytes = QFile::encodeName(host);
    SetRegistryScanHooks({[&] {
                              if (change == u"remove" || change == u"directory" || change == u"link")
                                  QVERIFY(::unlink(hostBytes.constData()) == 0);
                              if (change == u"rename user")
                                  replaceFile(host, TestPostOffice::registryRecord("Neu, Name"));
                              else if (change == u"truncate")
                                  QVERIFY(::truncate(hostBytes.constData(), 0) == 0);
                              else if (change == u"directory")
                                  QVERIFY(QDir().mkdir(host));
                              else if (change == u"link")
                                  QVERIFY(::symlink("U051.USR", hostBytes.constData()) == 0);
                              else if (change == u"plant")
                                  po.addUser("NEU", "Aaa, Neu");
                          },
                          {}});

    const ScanResult r = scan(po.session());

    QList<QPair<QString, QString>> expected;
    for (int i = 0; i < kUsers; ++i) {
        if (i != 50)
            expected.append({userName(i), userId(i)});
        else if (name != u"-")
            expected.append({name, userId(i)});
    }
    QCOMPARE(r.registry, sortedRegistry(expected));
    QCOMPARE(r.brokenFiles, broken ? QStringList{"U050.USR"} : QStringList());
}

// Broken files spread over the listing, the first of them read slowest: the
// boxes still come in the order of the listing, and the list is the one of
// the sequential read. The reads did run on several threads.
void TestParallelScan::readsOnSeveralThreadsListInOrder()
{
    TestPostOffice po;
    addUsers(po);
    const QStringList broken{"U010.USR", "U011.USR", "U090.USR", "U150.USR", "U199.USR"};
    for (const QString &file : broken)
        po.writeFile(file, QByteArray("\"halb"));
    po.session().CurrentUserId = "u120";

    std::mutex lock;
    std::set<std::thread::id> threads;
    SetRegistryScanHooks({{}, [&](const QString &file) {
                              {
                                  const std::lock_guard<std::mutex> hold(lock);
                                  threads.insert(std::this_thread::get_id());
                              }
                              // The earlier in the listing, the later it is done.
                              const qsizetype at = broken.indexOf(file);
                              if (at >= 0)
                                  ::usleep(static_cast<useconds_t>((broken.size() - at) * 20000));
                          }});

    const ScanResult r = scan(po.session());

    QList<QPair<QString, QString>> expected;
    for (int i = 0; i < kUsers; ++i) {
        if (!broken.contains(userId(i) + QStringLiteral(".USR")))
            expected.append({userName(i), userId(i)});
    }
    QCOMPARE(r.brokenFiles, broken);
    QCOMPARE(r.registry, sortedRegistry(expected));
    QCOMPARE(po.session().CurrentUserName, userName(120));
    QVERIFY2(threads.size() > 1, "the registry files were read on one thread");
}

// A writer renames names, removes and brings back registry files while the
// registry is scanned again and again. Each scan lists each id at most once,
// with one of the names its file ever held, in the registry's order; every
// other file it listed is told as broken, each once.
void TestParallelScan::registryChangedWhileScanned()
{
    TestPostOffice po;
    addUsers(po);
    Session &s = po.session();

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int round = 0; !done.load(); ++round) {
            for (int i = round % 3; i < kUsers; i += 3) {
                const QString host = po.hostPath(userId(i) + QStringLiteral(".USR"));
                if (i % 2 == 0) {
                    replaceFile(host, TestPostOffice::registryRecord(round % 2 ? QStringLiteral("Anders, %1").arg(i)
                                                                               : userName(i)));
                } else if (round % 2) {
                    ::unlink(QFile::encodeName(host).constData());
                } else {
                    replaceFile(host, TestPostOffice::registryRecord(userName(i)));
                }
            }
        }
    });
    const auto stop = qScopeGuard([&] {
        done = true;
        writer.join();
    });

    for (int scanNumber = 0; scanNumber < 30; ++scanNumber) {
        const ScanResult r = scan(s);
        QSet<QString> seen;
        for (const QString &line : r.registry) {
            const QString id = RegistryLineId(line);
            QVERIFY2(!seen.contains(id), qPrintable(id));
            seen.insert(id);
            const int i = id.mid(1).toInt();
            QCOMPARE(id, userId(i));
            const QString name = RegistryLineName(line);
            QVERIFY2(name == userName(i) || name == QStringLiteral("Anders, %1").arg(i), qPrintable(line));
        }
        for (const QString &file : r.brokenFiles) {
            const QString id = file.chopped(4);
            QVERIFY2(!seen.contains(id), qPrintable(file));
            seen.insert(id);
        }
        // Files never removed are always there.
        for (int i = 0; i < kUsers; i += 2)
            QVERIFY(seen.contains(userId(i)));
        QCOMPARE(r.registry, sortedRegistry([&] {
                     QList<QPair<QString, QString>> entries;
                     for (const QString &line : r.registry)
                         entries.append({RegistryLineName(line), RegistryLineId(line)});
                     return entries;
                 }()));
    }
}

// The heads of a mailbox, read on several threads: each head and each error
// in the place of its file, as the list shows them.
void TestParallelScan::headsInTheirPlaces()
{
    TestPostOffice po;
    po.addUser("JOHN", "Miller, John");
    QStringList names;
    for (int i = 1; i <= 300; ++i) {
        const QString file = QStringLiteral("EMAIL%1.YMM").arg(i, 3, 10, QLatin1Char('0'));
        names.append(file);
        if (i % 37 == 0)
            po.writeFile("JOHN/" + file, QByteArray("\"07-03-95\",\"MA"));
        else
            po.addMessage("JOHN", file, "07-03-95", QStringLiteral("S%1").arg(i), QStringLiteral("Betreff %1").arg(i),
                          "Text");
    }
    names.insert(5, "GONE.YMM"); // listed, gone by the read

    Session &s = po.session();
    const QList<MessageHeaderRead> heads = ReadMessageHeaders(s, EnterPostOffice(s), "JOHN", names);

    QCOMPARE(heads.size(), names.size());
    for (qsizetype at = 0; at < names.size(); ++at) {
        const MessageHeaderRead &h = heads.at(at);
        const QString &file = names.at(at);
        if (file == u"GONE.YMM") {
            QVERIFY(!h.errorText.isEmpty());
            continue;
        }
        const int i = file.mid(5, 3).toInt();
        if (i % 37 == 0) {
            QCOMPARE(h.errorText, platform::SystemError::pastEnd().text());
            continue;
        }
        QCOMPARE(h.errorText, QString());
        QCOMPARE(h.record.sender, QStringLiteral("S%1").arg(i));
        QCOMPARE(h.record.subject, QStringLiteral("Betreff %1").arg(i));
    }
}

QTEST_GUILESS_MAIN(TestParallelScan)
#include "tst_parallelscan.moc"
