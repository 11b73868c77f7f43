// SPDX-License-Identifier: MIT
// Delivery under load: eight workstations (driver processes) deliver a
// hundred messages each (forty on a network share) into one mailbox at the
// same moment, while the recipient picks new messages up as its polling does.
// Afterwards every message must be there exactly once and whole, no
// reservation left behind, and a mailbox that fills up must refuse exactly the
// deliveries that find no number, without touching a message that was there
// before. And a user logged in on two workstations at once, both polling,
// takes each new message into the mailbox once: none lost, none picked twice,
// none left behind.
//
// The post office is a fresh directory below PARCELO_SHARE_DIR when that is
// set (a network share), otherwise below a local temporary directory. On a
// share, PARCELO_SHARE_DIR2 may name the same directory through a second
// mount: half the drivers then deliver through it, as workstations with
// connections of their own do. PARCELO_LOAD_ON_SHARE=1 says the run is meant
// for the share: without PARCELO_SHARE_DIR it is skipped, or fails under CI.
#include "DeliveryDriverBody.h"

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "store/PickUp.h"
#include "store/Records.h"
#include "support/FakeDialogs.h"
#include "support/ShareDirs.h"
#include "support/TestPostOffice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <memory>
#include <vector>

using namespace parcelo;
using platform::SystemError;
using test::TestPostOffice;

namespace {

constexpr int kDrivers = 8;
// Messages each driver sends. Every call crosses the network on the share, a
// delivery there takes some hundred times as long as on a local disk; forty
// each still has eight workstations racing for every number.
constexpr int kPerDriverLocal = 100;
constexpr int kPerDriverShare = 40;
const QString kRecipientId = QStringLiteral("ERNA");
const QString kRecipientName = QStringLiteral("Müller, Grete");

struct Driver
{
    std::unique_ptr<QProcess> process;
    QString sender;
    QByteArray output;
};

} // namespace

class TestDeliveryLoad : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void concurrentDeliveries_data();
    void concurrentDeliveries();
    void doublePickUp();

private:
    // Starts a driver (the program, its arguments), waits for its "ready".
    void startDriver(Driver &d, const QString &program, const QStringList &arguments);

    std::unique_ptr<QTemporaryDir> m_local;
    QString m_base;  // where each case makes its post office
    QString m_base2; // the same directory through a second mount, or empty
    int m_perDriver = kPerDriverLocal;
};

void TestDeliveryLoad::initTestCase()
{
    m_base = qEnvironmentVariable("PARCELO_SHARE_DIR");
    m_base2 = qEnvironmentVariable("PARCELO_SHARE_DIR2");
    if (qEnvironmentVariable("PARCELO_LOAD_ON_SHARE") == u"1") {
        bool secondMissing = false;
        if (const QString why = test::MissingShare(m_base, m_base2, &secondMissing); !why.isEmpty()) {
            if (test::IsCi())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        if (secondMissing)
            qWarning("PARCELO_SHARE_DIR2 is not set: every driver delivers through the one mount");
    }
    if (!m_base.isEmpty())
        m_perDriver = kPerDriverShare;
    if (m_base.isEmpty()) {
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
        m_base = m_local->path();
        m_base2.clear();
    }
    QVERIFY2(QDir(m_base).exists(), qPrintable(m_base));
    if (!m_base2.isEmpty())
        QVERIFY2(QDir(m_base2).exists(), qPrintable(m_base2));
}

void TestDeliveryLoad::concurrentDeliveries_data()
{
    QTest::addColumn<int>("before"); // messages EMAIL001.. in the mailbox at the start
    QTest::addColumn<int>("confirmed");
    QTest::addColumn<int>("full");

    QTest::newRow("empty mailbox") << 0 << kDrivers * m_perDriver << 0;
    QTest::newRow("room for nine") << 990 << 9 << kDrivers * m_perDriver - 9;
}

void TestDeliveryLoad::concurrentDeliveries()
{
    QFETCH(int, before);
    QFETCH(int, confirmed);
    QFETCH(int, full);

    const QString caseDir =
        QStringLiteral("load-%1-%2").arg(QCoreApplication::applicationPid()).arg(before == 0 ? "empty" : "full");
    const QString office = m_base + u'/' + caseDir;
    const QString office2 = (m_base2.isEmpty() ? m_base : m_base2) + u'/' + caseDir;
    QVERIFY(QDir().mkpath(office + u'/' + kRecipientId));
    const auto removeOffice = qScopeGuard([&] { QDir(office).removeRecursively(); });
    {
        QFile registry(office + u'/' + kRecipientId + QStringLiteral(".USR"));
        QVERIFY(registry.open(QIODevice::WriteOnly));
        registry.write(TestPostOffice::registryRecord(kRecipientName));
    }
    QMap<QString, QByteArray> originals;
    for (int n = 1; n <= before; ++n) {
        const QString name = store::MessageFileName(n, n % 3 ? QStringLiteral("YMM") : QStringLiteral("YMF"));
        const QByteArray bytes = TestPostOffice::messageRecord("01-02-95", "ALT", QStringLiteral("Alt %1").arg(n),
                                                               QStringLiteral("Nachricht \"%1\"").arg(n));
        QFile file(office + u'/' + kRecipientId + u'/' + name);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
        originals.insert(name, bytes);
    }

    // The drivers load the registry, say "ready" and wait for the barrier.
    QTemporaryDir barrierDir;
    QVERIFY(barrierDir.isValid());
    const QString barrier = barrierDir.filePath(QStringLiteral("go"));
    std::vector<Driver> drivers(kDrivers);
    const auto stopDrivers = qScopeGuard([&] {
        for (Driver &d : drivers) {
            if (d.process && d.process->state() != QProcess::NotRunning) {
                d.process->kill();
                d.process->waitForFinished(5000);
            }
        }
    });
    for (int i = 0; i < kDrivers; ++i) {
        Driver &d = drivers[size_t(i)];
        d.sender = QStringLiteral("D%1").arg(i + 1);
        // The name as a user would type it: other case, trailing blanks.
        startDriver(d, QStringLiteral(PARCELO_DELIVERY_DRIVER),
                    {i % 2 ? office2 : office, QStringLiteral("MÜLLER, GRETE  "), QString::number(m_perDriver),
                     d.sender, barrier});
        if (QTest::currentTestFailed())
            return;
    }

    // The recipient's side, as polling runs it: one message at a time.
    platform::FileSystem fs({{QChar(u'C'), QStringLiteral("/")}, {QChar(u'F'), office}}, office);
    test::FakeDialogs dialogs;
    platform::ManualClock clock;
    platform::FixedEnvironment env;
    Session s(platform::Services{fs, dialogs, clock, env});
    s.PostOfficeDir = QStringLiteral("F:\\");
    s.CurrentUserId = kRecipientId;
    QStringList pickUpErrors;
    auto pickUpOne = [&] {
        try {
            const QString found = store::FindNewMessage(s, store::EnterPostOffice(s));
            if (found.isEmpty())
                return false;
            store::PickUpMessage(s, store::EnterPostOffice(s), found);
            return true;
        } catch (const SystemError &e) {
            pickUpErrors.append(e.text());
            return false;
        }
    };

    QFile go(barrier);
    QVERIFY(go.open(QIODevice::WriteOnly));
    go.close();

    QDeadlineTimer patience(600 * 1000);
    int pickedWhileRunning = 0;
    for (;;) {
        bool running = false;
        for (Driver &d : drivers) {
            d.process->waitForFinished(0);
            running = running || d.process->state() != QProcess::NotRunning;
        }
        if (!running)
            break;
        QVERIFY2(!patience.hasExpired(), "the drivers did not finish in time");
        // Polling picks messages up one after another and, when there is
        // none, waits before it looks again (5 seconds in the program).
        if (pickUpOne())
            ++pickedWhileRunning;
        else
            QThread::msleep(20);
    }
    // The rest, as the next ticks take it; a pick-up that failed is tried
    // again, a few times (two seconds of tries locally; on the share, whose
    // listings lag behind renames for longer on a loaded machine, ten).
    const int tries = m_base2.isEmpty() ? 20 : 100;
    for (int failures = 0; failures < tries;) {
        if (pickUpOne())
            continue;
        bool more = true;
        try {
            more = !store::FindNewMessage(s, store::EnterPostOffice(s)).isEmpty();
        } catch (const SystemError &) {
        }
        if (!more)
            break;
        ++failures;
        QThread::msleep(100);
    }
    // On a local directory a pick-up never fails. The share's client now and
    // then answers wrongly under load; polling shows that once and tries
    // again at its next tick, as pickUpOne does: what counts there is that
    // every message ends in the mailbox (checked below).
    if (m_base2.isEmpty())
        QVERIFY2(pickUpErrors.isEmpty(), qPrintable(pickUpErrors.join(u'\n')));
    else if (!pickUpErrors.isEmpty())
        qInfo("pick-ups tried again after a share error: %s", qPrintable(pickUpErrors.join(u"; ")));
    if (confirmed > 50)
        QVERIFY2(pickedWhileRunning > 0, "the pick-up never ran alongside the deliveries");

    // What each workstation was told.
    int confirmedSum = 0, fullSum = 0;
    static const QRegularExpression counts(QStringLiteral("confirmed (\\d+)\nfull (\\d+)\n"));
    for (Driver &d : drivers) {
        d.output += d.process->readAllStandardOutput();
        QCOMPARE(d.process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(d.process->exitCode() == 0, qPrintable(d.sender + " saw another box (its errors are above)"));
        const QRegularExpressionMatch m = counts.match(QString::fromUtf8(d.output));
        QVERIFY2(m.hasMatch(), d.output.constData());
        QCOMPARE(m.captured(1).toInt() + m.captured(2).toInt(), m_perDriver);
        confirmedSum += m.captured(1).toInt();
        fullSum += m.captured(2).toInt();
    }
    // A delivery decides that a mailbox is full from its listing of the
    // directory. On the share, a listing read while a pick-up renamed a
    // message can miss it, and the delivery then takes that message's
    // number: the pick-up of the later one finds no number free and leaves
    // it waiting, whole, until there is room. So on the share a full mailbox
    // may confirm more than it has room for, each such message waiting as
    // new mail (checked below); a local directory confirms exactly.
    if (m_base2.isEmpty() || full == 0) {
        QCOMPARE(confirmedSum, confirmed);
        QCOMPARE(fullSum, full);
    } else {
        QVERIFY2(confirmedSum >= confirmed, qPrintable(QString::number(confirmedSum)));
        QCOMPARE(confirmedSum + fullSum, confirmed + full);
    }
    const int waitingAllowed = confirmedSum - confirmed;

    // What the mailbox holds: the old messages untouched, and one whole
    // mailbox message for each confirmation, each driver's message once.
    const QStringList entries = QDir(office + u'/' + kRecipientId)
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    static const QRegularExpression mailboxName(QStringLiteral("^EMAIL\\d{3}\\.YMM$"));
    static const QRegularExpression waitingName(QStringLiteral("^EMAIL\\d{3}\\.YMS$"));
    int waiting = 0;
    static const QRegularExpression firstLine(QStringLiteral("^driver (D\\d+) message (\\d+)\r\n"));
    QSet<QString> delivered;
    for (const QString &name : entries) {
        if (originals.contains(name)) {
            QFile file(office + u'/' + kRecipientId + u'/' + name);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == originals.value(name), qPrintable(name + " changed"));
            continue;
        }
        if (waitingName.match(name).hasMatch())
            ++waiting;
        else
            QVERIFY2(mailboxName.match(name).hasMatch(), qPrintable(name + " is no mailbox message"));
        store::MessageRecord m;
        try {
            m = store::ReadMessage(s, kRecipientId + u'\\' + name);
        } catch (const SystemError &e) {
            QFAIL(qPrintable(name + ": " + e.text()));
        }
        QString body = m.body;
        store::ReplaceChar(body, QChar(127), u'"');
        const QRegularExpressionMatch id = firstLine.match(body);
        QVERIFY2(id.hasMatch(), qPrintable(name + ": " + body.left(60)));
        const QString sender = id.captured(1);
        const int sequence = id.captured(2).toInt();
        QCOMPARE(m.sender, sender);
        QCOMPARE(m.subject, test::DriverSubject(sender, sequence).replace(u'"', u'\''));
        QCOMPARE(body, test::DriverBody(sender, sequence));
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d-\\d\\d-\\d\\d$")).match(m.date).hasMatch());
        const QString pair = sender + u'/' + QString::number(sequence);
        QVERIFY2(!delivered.contains(pair), qPrintable(pair + " was delivered twice"));
        delivered.insert(pair);
    }
    for (auto it = originals.cbegin(); it != originals.cend(); ++it)
        QVERIFY2(entries.contains(it.key()), qPrintable(it.key() + " is gone"));
    QCOMPARE(waiting, waitingAllowed);
    QCOMPARE(qsizetype(delivered.size()), qsizetype(confirmedSum));
    QCOMPARE(entries.size(), originals.size() + confirmedSum);
}

void TestDeliveryLoad::startDriver(Driver &d, const QString &program, const QStringList &arguments)
{
    d.process = std::make_unique<QProcess>();
    d.process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    d.process->start(program, arguments);
    QVERIFY2(d.process->waitForStarted(), qPrintable(d.process->errorString()));
    while (!d.output.contains("ready\n")) {
        QVERIFY2(d.process->waitForReadyRead(60000), qPrintable(d.sender + " never got ready"));
        d.output += d.process->readAllStandardOutput();
    }
}

// Two workstations of one user (on the share, one through each mount) poll
// the same directory at the same moment, round after round.
void TestDeliveryLoad::doublePickUp()
{
    constexpr int kRounds = 5;
    constexpr int kMessages = 200;
    const QString caseDir = QStringLiteral("pickup-%1").arg(QCoreApplication::applicationPid());
    const QString office = m_base + u'/' + caseDir;
    const QString office2 = (m_base2.isEmpty() ? m_base : m_base2) + u'/' + caseDir;
    const QString mailbox = office + u'/' + kRecipientId;
    const auto removeOffice = qScopeGuard([&] { QDir(office).removeRecursively(); });
    int pickedByEach[2] = {0, 0}; // over all rounds
    int shareHiccups = 0;

    for (int round = 1; round <= kRounds; ++round) {
        QElapsedTimer roundTime;
        roundTime.start();
        QDir(office).removeRecursively();
        QVERIFY(QDir().mkpath(mailbox));
        QMap<QString, QByteArray> sent; // name after the pick-up -> record
        for (int n = 1; n <= kMessages; ++n) {
            const QByteArray bytes =
                TestPostOffice::messageRecord("03-04-95", "D1", test::DriverSubject(QStringLiteral("D1"), n),
                                              test::DriverBody(QStringLiteral("D1"), n));
            QFile file(mailbox + u'/' + store::MessageFileName(n, QStringLiteral("YMS")));
            QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
            sent.insert(store::MessageFileName(n, QStringLiteral("YMM")), bytes);
        }

        QTemporaryDir barrierDir;
        QVERIFY(barrierDir.isValid());
        const QString barrier = barrierDir.filePath(QStringLiteral("go"));
        std::vector<Driver> pickers(2);
        const auto stopPickers = qScopeGuard([&] {
            for (Driver &d : pickers) {
                if (d.process && d.process->state() != QProcess::NotRunning) {
                    d.process->kill();
                    d.process->waitForFinished(5000);
                }
            }
        });
        for (int i = 0; i < 2; ++i) {
            Driver &d = pickers[size_t(i)];
            d.sender = QStringLiteral("workstation %1").arg(i + 1);
            startDriver(d, QStringLiteral(PARCELO_PICKUP_DRIVER), {i ? office2 : office, kRecipientId, barrier});
            if (QTest::currentTestFailed())
                return;
        }
        QFile go(barrier);
        QVERIFY(go.open(QIODevice::WriteOnly));
        go.close();

        QMap<QString, QString> pickedBy;
        for (Driver &d : pickers) {
            QVERIFY2(d.process->waitForFinished(300 * 1000), qPrintable(d.sender + " did not finish"));
            d.output += d.process->readAllStandardOutput();
            QCOMPARE(d.process->exitStatus(), QProcess::NormalExit);
            QVERIFY2(d.output.endsWith("done\n"), d.output.constData());
            for (const QByteArray &line : d.output.split('\n')) {
                if (line.startsWith("failed ")) {
                    // A message the other workstation took first is no
                    // error: on a local directory any failure fails the test.
                    // The share's client now and then answers a call wrongly
                    // under load (EIO, or a name missing or present for a
                    // moment); the program then shows the error once and
                    // tries again at its next tick, and so does the driver.
                    // What counts there is what the mailbox holds at the end.
                    const QString text = QString::fromUtf8(line);
                    if (m_base2.isEmpty())
                        QFAIL(qPrintable(QStringLiteral("round %1, %2: %3").arg(round).arg(d.sender, text)));
                    qInfo("round %d, %s: %s", round, qPrintable(d.sender), qPrintable(text));
                    ++shareHiccups;
                    continue;
                }
                if (!line.startsWith("picked "))
                    continue;
                const QString name = QString::fromLatin1(line.mid(7)).toUpper();
                QVERIFY2(!pickedBy.contains(name), qPrintable(QStringLiteral("round %1: %2 picked up by %3 and by %4")
                                                                  .arg(round)
                                                                  .arg(name, pickedBy.value(name), d.sender)));
                pickedBy.insert(name, d.sender);
                ++pickedByEach[&d - pickers.data()];
            }
        }

        const QStringList entries =
            QDir(mailbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        for (const QString &name : entries)
            QVERIFY2(sent.contains(name), qPrintable(QStringLiteral("round %1: %2 left behind").arg(round).arg(name)));
        for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
            QVERIFY2(entries.contains(it.key()),
                     qPrintable(QStringLiteral("round %1: %2 lost").arg(round).arg(it.key())));
            QVERIFY2(pickedBy.contains(it.key()),
                     qPrintable(QStringLiteral("round %1: %2 picked up by no one").arg(round).arg(it.key())));
            QFile file(mailbox + u'/' + it.key());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QVERIFY2(file.readAll() == it.value(), qPrintable(it.key() + " changed"));
        }
        QCOMPARE(pickedBy.size(), kMessages);
        for (Driver &d : pickers)
            QVERIFY2(d.process->exitCode() == 0, qPrintable(d.sender + " could not list (its errors are above)"));
        qInfo("round %d: %lld ms", round, static_cast<long long>(roundTime.elapsed()));
    }
    qInfo("picked up by the first workstation %d, by the second %d; %d pick-ups tried again after a share error",
          pickedByEach[0], pickedByEach[1], shareHiccups);
    QVERIFY2(pickedByEach[0] > 0 && pickedByEach[1] > 0, "the two workstations never polled at the same time");
}

QTEST_GUILESS_MAIN(TestDeliveryLoad)
#include "tst_delivery_load.moc"
