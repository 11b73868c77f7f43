// SPDX-License-Identifier: MIT
// Names planted in a user's directory by anyone who writes to the share. On a
// Linux directory a backslash is an ordinary character, so a file named
// "..\BERND\EMAIL001.YMS" in ANNA's directory, joined to that directory as a
// DOS path, names BERND's new message, and "..\..\outside\sw\x.YTW" a file
// outside the post office. Each store operation that starts from a listing
// (pick-up, the main list and what acts on its lines, delivery's number
// search, both sweeps) runs here with such names beside a canary tree outside
// the post office: the canary tree and BERND's messages stay byte for byte as
// they were, and the operation does its work on ANNA's own messages.
//
// A user directory that is a link to another one is read as no directory at
// all: DAVE's lists never show ANNA's messages.
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/ShownOutcome.h"
#include "support/TestPostOffice.h"

#include <QFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::store;
using platform::SystemError;
using test::TestPostOffice;

using StoreOperation = std::function<QStringList(Session &)>;
Q_DECLARE_METATYPE(StoreOperation)

namespace {

constexpr qint64 kOld = 40 * 3600; // past every stale limit

QByteArray record(const QString &subject)
{
    return TestPostOffice::messageRecord("07-03-95", "BERND", subject, "Text");
}

// The post office lies at PO below the drive's root, the canary tree beside
// it at "outside": "..\..\outside" from a user's directory, "..\outside" from
// the post office.
struct PlantedOffice
{
    TestPostOffice po;
    Session &s = po.session();

    PlantedOffice()
    {
        for (const char *id : {"ANNA", "BERND"})
            po.makeDirectory(QStringLiteral("PO/") + QLatin1String(id));
        po.writeFile("PO/ANNA.USR", TestPostOffice::registryRecord("Adams, Anna"));
        po.writeFile("PO/BERND.USR", TestPostOffice::registryRecord("Bauer, Bernd"));
        s.PostOfficeDir = QStringLiteral("F:\\PO");
        po.fs().changeDirectory(s.PostOfficeDir);
        po.fs().confineTo(s.PostOfficeDir);
        s.CurrentUserId = QStringLiteral("ANNA");
        s.CurrentUserName = QStringLiteral("Adams, Anna");
        InsertRegistryLine(s.Registry, RegistryLine("Adams, Anna", "ANNA"));
        InsertRegistryLine(s.Registry, RegistryLine("Bauer, Bernd", "BERND"));

        po.writeFile("PO/BERND/EMAIL001.YMS", record("Bernds neue"));
        po.writeFile("PO/BERND/EMAIL002.YMM", record("Bernds alte"));
        po.writeFile("outside/planted.YMS", record("draussen"));
        po.writeFile("outside/sw/x.YTW", "canary x\r\n");
        po.writeFile("outside/sw/y.YTW", "canary y\r\n");
        po.setAge("outside/sw/x.YTW", kOld);
        po.setAge("outside/sw/y.YTW", kOld);
    }

    // Writes a file under a name as the host stores it, backslashes and all
    // (the fixture writers take a backslash for a separator).
    void plant(const QString &directory, const QByteArray &name, const QByteArray &bytes)
    {
        const QByteArray path = QFile::encodeName(po.hostPath(directory)) + '/' + name;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY2(fd >= 0, path.constData());
        QCOMPARE(::write(fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
        ::close(fd);
    }
};

} // namespace

class TestPlantedNames : public QObject
{
    Q_OBJECT

private slots:
    void plantedNamesLeadNowhere_data();
    void plantedNamesLeadNowhere();
    void linkedUserDirectoryIsNotRead_data();
    void linkedUserDirectoryIsNotRead();
};

void TestPlantedNames::plantedNamesLeadNowhere_data()
{
    QTest::addColumn<StoreOperation>("operation"); // what it listed
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("gone");  // of ANNA's own entries, by the operation
    QTest::addColumn<QStringList>("added"); // to ANNA's directory

    QTest::newRow("pick-up") << StoreOperation([](Session &s) {
        const QStringList found = ListNewMessages(s, store::EnterPostOffice(s));
        for (const QString &name : found)
            PickUpMessage(s, store::EnterPostOffice(s), name);
        return found;
    }) << QStringList{"EMAIL006.YMS"}
                             << QStringList{"EMAIL006.YMS"} << QStringList{"EMAIL006.YMM"};
    QTest::newRow("the main list, each line deleted") << StoreOperation([](Session &s) {
        const PostOffice office = EnterPostOffice(s);
        const QStringList found = ListMessageFiles(s, office, "YMM");
        for (const QString &name : found)
            RemoveMessageFile(s, office, MessagePathOfLine(s, MessageListLine("07-03-95", "", "", name)));
        return found;
    }) << QStringList{"EMAIL005.YMM"} << QStringList{"EMAIL005.YMM"}
                                                      << QStringList{};
    QTest::newRow("the main list, each line archived") << StoreOperation([](Session &s) {
        const PostOffice office = EnterPostOffice(s);
        const QStringList found = ListMessageFiles(s, office, "YMM");
        for (const QString &name : found)
            ArchiveMessageFile(s, office, MessagePathOfLine(s, MessageListLine("07-03-95", "", "", name)), "YMM");
        return found;
    }) << QStringList{"EMAIL005.YMM"} << QStringList{"EMAIL005.YMM"}
                                                       << QStringList{"EMAIL005.YMF"};
    QTest::newRow("a delivery") << StoreOperation([](Session &s) {
        test::SendMailShown(s, {}, "Adams, Anna", "Hallo", "Text");
        return QStringList{};
    }) << QStringList{} << QStringList{}
                                << QStringList{"EMAIL001.YMS"};
    QTest::newRow("the hourly sweep") << StoreOperation([](Session &s) {
        RemoveStaleReservations(s, store::EnterPostOffice(s));
        return QStringList{};
    }) << QStringList{} << QStringList{".Pref.yma.1a2b.YTW"}
                                      << QStringList{};
    QTest::newRow("the sweep of registrations") << StoreOperation([](Session &s) {
        RemoveStaleRegistrations(s, EnterPostOffice(s));
        return QStringList{};
    }) << QStringList{} << QStringList{} << QStringList{};
}

void TestPlantedNames::plantedNamesLeadNowhere()
{
    QFETCH(StoreOperation, operation);
    QFETCH(QStringList, listed);
    QFETCH(QStringList, gone);
    QFETCH(QStringList, added);
    PlantedOffice o;
    TestPostOffice &po = o.po;
    po.writeFile("PO/ANNA/EMAIL005.YMM", record("Annas alte"));
    po.writeFile("PO/ANNA/EMAIL006.YMS", record("Annas neue"));
    po.writeFile("PO/ANNA/.Pref.yma.1a2b.YTW", "stale\r\n");
    po.setAge("PO/ANNA/.Pref.yma.1a2b.YTW", kOld);
    for (const char *name : {"..\\BERND\\EMAIL001.YMS", "..\\BERND\\EMAIL002.YMM", "..\\..\\outside\\planted.YMS",
                             "..\\..\\outside\\sw\\x.YTW"})
        o.plant("PO/ANNA", name, record("gepflanzt"));
    o.plant("PO", "..\\outside\\sw\\y.YTW", "planted\r\n");
    const test::TreeSnapshot outside = test::snapshotTree(po.hostPath("outside"));
    const test::TreeSnapshot bernd = test::snapshotTree(po.hostPath("PO/BERND"));
    test::TreeSnapshot anna = test::snapshotTree(po.hostPath("PO/ANNA"));
    const test::TreeSnapshot office = test::snapshotTree(po.hostPath("PO"));
    if (!added.isEmpty() && added.first() == u"EMAIL001.YMS")
        po.dialogs().expectMessage("Mitteilung versendet.");

    QStringList found;
    try {
        found = operation(o.s);
    } catch (const SystemError &e) {
        QFAIL(qPrintable(e.text()));
    }

    QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
    QCOMPARE(found, listed);
    QCOMPARE(test::snapshotTree(po.hostPath("outside")), outside);
    QCOMPARE(test::snapshotTree(po.hostPath("PO/BERND")), bernd);
    // ANNA's directory changed by the operation's own work only; the
    // planted names are left where they are.
    const test::TreeSnapshot annaAfter = test::snapshotTree(po.hostPath("PO/ANNA"));
    for (const QString &name : gone)
        anna.remove(name);
    for (const QString &name : added) {
        QVERIFY2(annaAfter.contains(name), qPrintable(name));
        anna.insert(name, annaAfter.value(name));
    }
    QCOMPARE(annaAfter, anna);
    // Nothing else of the post office changed.
    test::TreeSnapshot officeAfter = test::snapshotTree(po.hostPath("PO"));
    test::TreeSnapshot officeBefore = office;
    for (auto *t : {&officeAfter, &officeBefore}) {
        for (auto it = t->begin(); it != t->end();)
            it = it.key().startsWith(u"ANNA/") || it.key().startsWith(u"BERND/") ? t->erase(it) : std::next(it);
    }
    QCOMPARE(officeAfter, officeBefore);
}

// DAVE is a link to ANNA's directory, planted by someone who writes to the
// share: every read of DAVE's mail fails as a link there, none shows ANNA's.
void TestPlantedNames::linkedUserDirectoryIsNotRead_data()
{
    QTest::addColumn<StoreOperation>("operation");
    QTest::newRow("the main list") << StoreOperation(
        [](Session &s) { return ListMessageFiles(s, EnterPostOffice(s), "YMM"); });
    QTest::newRow("new messages") << StoreOperation(
        [](Session &s) { return ListNewMessages(s, store::EnterPostOffice(s)); });
    QTest::newRow("waiting mail at start-up") << StoreOperation(
        [](Session &s) { return HasMailboxMessages(s, EnterPostOffice(s)) ? QStringList{"waiting"} : QStringList{}; });
    QTest::newRow("a list line") << StoreOperation(
        [](Session &s) { return QStringList{ReadListLine(s, EnterPostOffice(s), "EMAIL005.YMM")}; });
    QTest::newRow("the heads of a mailbox") << StoreOperation([](Session &s) {
        QStringList subjects;
        for (const MessageHeaderRead &h : ReadMessageHeaders(s, EnterPostOffice(s), "DAVE", {"EMAIL005.YMM"}))
            subjects.append(h.errorText.isEmpty() ? h.record.subject : h.errorText);
        return subjects;
    });
    QTest::newRow("a message") << StoreOperation(
        [](Session &s) { return QStringList{ReadMessage(s, "DAVE\\EMAIL005.YMM").body}; });
}

void TestPlantedNames::linkedUserDirectoryIsNotRead()
{
    QFETCH(StoreOperation, operation);
    PlantedOffice o;
    o.po.writeFile("PO/DAVE.USR", TestPostOffice::registryRecord("Dorn, Dave"));
    o.po.writeFile("PO/ANNA/EMAIL005.YMM", record("Annas alte"));
    o.po.writeFile("PO/ANNA/EMAIL006.YMS", record("Annas neue"));
    QVERIFY(QFile::link("ANNA", o.po.hostPath("PO/DAVE")));
    o.s.CurrentUserId = QStringLiteral("DAVE");
    const QString loop = SystemError::fromErrno(ELOOP).text();

    QString failure;
    QStringList read;
    try {
        read = operation(o.s);
    } catch (const SystemError &e) {
        failure = e.text();
    }
    QCOMPARE(read, QStringList{});
    QCOMPARE(failure, loop);
}

QTEST_GUILESS_MAIN(TestPlantedNames)
#include "tst_plantednames.moc"
