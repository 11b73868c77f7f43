// SPDX-License-Identifier: MIT
// Kill trials: workstations that stop dead (SIGKILL, a machine switched off, a
// process ended by the task manager) in the middle of a delivery, a pick-up or
// a save of the options, again and again at random moments, while the others
// go on. Nothing they leave behind may be torn, doubled or lost:
//
// - Delivery and pick-up: a few delivery drivers send to one user while a
//   pick-up driver polls that user's new messages; one of them is killed after
//   a random delay and a new one started in its place, round after round. At
//   the end of a round everything finishes, and the user's own copy picks up
//   and sweeps with a clock past every stale limit. Then every message a
//   driver saw confirmed is in the mailbox exactly once and whole, a message
//   cut by a kill is there whole or not at all, no message is there twice,
//   every new message has become a mailbox message, and no reservation, claim
//   or temporary file is left.
// - The options write: the options driver saves record after record; after
//   each kill the options file is byte for byte the last record it reported or
//   the one it was writing, and the only other entries are the replacing
//   write's own temporary files (counted; the start-up sweep takes them). On
//   a share, where a rename onto a file deletes it first and a file held open
//   is not replaced, the file may be missing for a moment after a kill, and a
//   write may fail with the old file kept: both are counted and reported,
//   and the file must come back as one of the two records.
//
// The short form runs in CI. PARCELO_KILL_TRIALS=long runs the long one (1,000
// kills of delivery and pick-up and 200 of the options write locally, 200 and
// 200 on a share). PARCELO_KILL_SEED repeats the random choices of a run whose
// seed it printed (the moments of the kills still fall where the machine's
// timing puts them). The post office is made below PARCELO_KILL_DIR when that
// is set, otherwise in a temporary directory; PARCELO_KILL_ON_SHARE=1 puts it
// below PARCELO_SHARE_DIR (and the second mount PARCELO_SHARE_DIR2) as
// tst_delivery_load does, skipped without them, failed without them under CI.
// A round that fails leaves its post office where it was, to be looked at
// (below a temporary directory only until the test ends).
#include "DeliveryDriverBody.h"
#include "startup/OptionsDriverRecord.h"

#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/Delivery.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "support/DriverWorkstation.h"
#include "support/FakeDialogs.h"
#include "support/ShareDirs.h"
#include "support/TestPostOffice.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <optional>
#include <random>
#include <vector>

using namespace parcelo;
using platform::SystemError;
using test::TestPostOffice;

namespace {

const QString kRecipientId = QStringLiteral("ERNA");
const QString kRecipientName = QStringLiteral("Müller, Grete");
const QString kOptionsUserId = QStringLiteral("JOHN");

bool longForm()
{
    return qEnvironmentVariable("PARCELO_KILL_TRIALS") == u"long";
}

// How a run is shaped where its post office is. Every call crosses the
// network on a share, so there a delivery takes some hundred times as long:
// drivers send fewer messages each and are given longer before the kill.
struct Shape
{
    int deliveryKills;
    int optionsKills;
    int killsPerRound; // a round is one post office, checked at its end
    int deliverers;    // delivery drivers running at once
    int perDeliverer;  // messages each one sends
    int maxDelayMs;    // a kill comes 0 to this many ms after the driver is ready
    int finishSeconds; // how long the drivers get to finish a round
    int pickerGraceMs; // how long the pick-up driver gets once the others are done
};

Shape localShape()
{
    return longForm() ? Shape{1000, 200, 25, 3, 40, 30, 120, 3000} : Shape{100, 40, 25, 3, 40, 30, 120, 3000};
}

Shape shareShape()
{
    return longForm() ? Shape{200, 200, 20, 3, 12, 1200, 600, 5000} : Shape{20, 10, 20, 3, 12, 1200, 600, 5000};
}

// Numbers a round may hand out: every message a delivery driver can send
// takes one, and what a kill leaves (a reservation, a claim) shares the number
// of its message. The mailbox never fills, so no delivery is refused.
constexpr int kNumbersPerRound = store::kLastFileNumber - 9;

// One started driver process.
struct Driver
{
    enum Kind { Deliverer, Picker, Writer };
    Kind kind = Deliverer;
    std::unique_ptr<QProcess> process;
    QString label;  // the sender id of a deliverer; for the messages
    QByteArray out; // everything it printed
    QByteArray err;
    bool killed = false;

    bool running() const { return process && process->state() != QProcess::NotRunning; }
    QList<QByteArray> lines() const { return out.split('\n'); }
};

// The byte-exact options file of record n, as WriteOptionsFile writes it: made
// once per record in a directory of its own.
class OptionsRecords
{
public:
    OptionsRecords() : m_fs({{QChar(u'C'), QStringLiteral("/")}}, m_dir.path())
    {
        QDir(m_dir.path()).mkdir(kOptionsUserId);
    }

    QByteArray record(int n)
    {
        if (!m_cache.contains(n)) {
            test::SetDriverOptions(m_session, n);
            startup::WriteOptionsFile(m_session, store::EnterPostOffice(m_session));
            QFile file(m_dir.filePath(kOptionsUserId + QStringLiteral("/Pref.yma")));
            if (file.open(QIODevice::ReadOnly))
                m_cache.insert(n, file.readAll());
        }
        return m_cache.value(n);
    }

private:
    QTemporaryDir m_dir;
    platform::FileSystem m_fs;
    test::FakeDialogs m_dialogs;
    platform::ManualClock m_clock;
    platform::FixedEnvironment m_env;
    Session m_session = makeSession();
    QMap<int, QByteArray> m_cache;

    Session makeSession()
    {
        Session s(platform::Services{m_fs, m_dialogs, m_clock, m_env});
        s.CurrentUserId = kOptionsUserId;
        // The directory it was made in is its post office.
        s.PostOfficeDir = m_fs.currentDirectory();
        return s;
    }
};

} // namespace

class TestKillTrials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void deliveryAndPickUp();
    void optionsWrite();

private:
    // Starts a driver and waits for its "ready".
    void start(Driver &d, Driver::Kind kind, const QString &program, const QStringList &arguments);
    // Waits for a driver that has ended or was killed, and takes what it
    // printed. A driver that printed an error, or ended on its own with a
    // status other than 0, fails the test.
    void collect(Driver &d);
    // One round of delivery and pick-up in a fresh post office; adds to the
    // figures. Stops at `kills` kills, or earlier when its numbers run out.
    void deliveryRound(int round, int kills);
    // "seed S, round R: ": the words every failure message begins with.
    QString where(int round, const char *what = "round") const;
    int randomBelow(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }

    std::unique_ptr<QTemporaryDir> m_local;
    QString m_base;  // where each case makes its post office
    QString m_base2; // the same directory through a second mount, or m_base
    bool m_onShare = false;
    Shape m_shape{};
    quint64 m_seed = 0;
    std::mt19937_64 m_random;

    // Figures of the delivery and pick-up trial.
    struct Figures
    {
        int delivererKills = 0;
        int pickerKills = 0;
        int incarnations = 0;
        int confirmed = 0;
        int inMailbox = 0;
        int cutDelivered = 0;     // a kill cut its delivery; the message is there
        int cutAbsent = 0;        // ... and it is not
        int killedAfterAll = 0;   // killed when all its messages were confirmed
        int reservationsLeft = 0; // by killed deliveries, for the last sweep
        int claimsLeft = 0;       // by killed pick-ups
        int pickedAtTheEnd = 0;   // left for the user's own last pick-up
        int pickersStopped = 0;   // still picking up when its grace ran out
    } m_figures;
};

void TestKillTrials::initTestCase()
{
    if (qEnvironmentVariableIsSet("PARCELO_KILL_SEED"))
        m_seed = qEnvironmentVariable("PARCELO_KILL_SEED").toULongLong();
    else
        m_seed = std::random_device()() | quint64(std::random_device()()) << 32;
    m_random.seed(m_seed);
    qInfo("seed %llu (PARCELO_KILL_SEED=%llu repeats the choices)", qulonglong(m_seed), qulonglong(m_seed));

    if (qEnvironmentVariable("PARCELO_KILL_ON_SHARE") == u"1") {
        m_base = qEnvironmentVariable("PARCELO_SHARE_DIR");
        m_base2 = qEnvironmentVariable("PARCELO_SHARE_DIR2");
        bool secondMissing = false;
        if (const QString why = test::MissingShare(m_base, m_base2, &secondMissing); !why.isEmpty()) {
            if (test::IsCi())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        if (secondMissing)
            qWarning("PARCELO_SHARE_DIR2 is not set: every driver works through the one mount");
        if (!QDir(m_base).exists() || (!m_base2.isEmpty() && !QDir(m_base2).exists())) {
            const QString why = QStringLiteral("the share's directory %1 is missing").arg(m_base);
            if (test::IsCi())
                QFAIL(qPrintable(why));
            QSKIP(qPrintable(why));
        }
        m_onShare = true;
        m_shape = shareShape();
    } else {
        m_base = qEnvironmentVariable("PARCELO_KILL_DIR");
        if (!m_base.isEmpty() && !QDir(m_base).exists())
            QSKIP(qPrintable(QStringLiteral("PARCELO_KILL_DIR %1 does not exist").arg(m_base)));
        if (m_base.isEmpty()) {
            m_local = std::make_unique<QTemporaryDir>();
            QVERIFY(m_local->isValid());
            m_base = m_local->path();
        }
        m_shape = localShape();
    }
    if (m_base2.isEmpty())
        m_base2 = m_base;
}

QString TestKillTrials::where(int round, const char *what) const
{
    return QStringLiteral("seed %1, %2 %3: ").arg(m_seed).arg(QLatin1String(what)).arg(round);
}

void TestKillTrials::start(Driver &d, Driver::Kind kind, const QString &program, const QStringList &arguments)
{
    d = Driver{};
    d.kind = kind;
    d.process = std::make_unique<QProcess>();
    d.process->start(program, arguments);
    QVERIFY2(d.process->waitForStarted(), qPrintable(program + ": " + d.process->errorString()));
    while (!d.out.contains("ready\n")) {
        QVERIFY2(d.process->waitForReadyRead(60000),
                 qPrintable(program + " never got ready: " + QString::fromUtf8(d.process->readAllStandardError())));
        d.out += d.process->readAllStandardOutput();
    }
}

void TestKillTrials::collect(Driver &d)
{
    // waitForFinished() answers false for a process that has ended already.
    if (d.running())
        QVERIFY2(d.process->waitForFinished(60000), qPrintable(d.label + " did not end"));
    d.out += d.process->readAllStandardOutput();
    d.err += d.process->readAllStandardError();
    if (d.killed) {
        // In a sanitizer build a kill that lands while the leak check at
        // exit has the threads stopped makes LeakSanitizer say so; that is
        // the runtime's word on the kill, not the driver's.
        static const QRegularExpression interruptedLeakCheck(
            QStringLiteral("^==\\d+==Unable to get registers from thread \\d+\\.\n"),
            QRegularExpression::MultilineOption);
        d.err = QString::fromUtf8(d.err).remove(interruptedLeakCheck).toUtf8();
    }
    QVERIFY2(d.err.isEmpty(),
             qPrintable(QStringLiteral("seed %1: %2 printed: %3").arg(m_seed).arg(d.label, QString::fromUtf8(d.err))));
    if (!d.killed) {
        QCOMPARE(d.process->exitStatus(), QProcess::NormalExit);
        QVERIFY2(d.process->exitCode() == 0, qPrintable(d.label + " ended with an error"));
    }
}

void TestKillTrials::deliveryAndPickUp()
{
    QElapsedTimer timer;
    timer.start();
    m_figures = Figures{};
    int kills = 0;
    for (int round = 1; kills < m_shape.deliveryKills; ++round) {
        const int before = m_figures.delivererKills + m_figures.pickerKills;
        deliveryRound(round, std::min(m_shape.killsPerRound, m_shape.deliveryKills - kills));
        if (QTest::currentTestFailed())
            return;
        kills = m_figures.delivererKills + m_figures.pickerKills;
        QVERIFY2(kills > before, qPrintable(where(round) + "no driver was still running when its kill came"));
    }
    const Figures &f = m_figures;
    qInfo("%s: %d kills (%d of delivery drivers, %d of the pick-up driver) in %.1f s; %d delivery drivers "
          "started; %d messages confirmed, %d in the mailboxes; deliveries cut by a kill: %d there whole, %d "
          "not there, %d kills after the last confirmation; left by the kills: %d reservations, %d claims; %d "
          "messages left to the last pick-up; %d pick-up drivers stopped at the end, still picking up when "
          "their time was up",
          m_onShare ? "on the share" : "locally", kills, f.delivererKills, f.pickerKills,
          double(timer.elapsed()) / 1000, f.incarnations, f.confirmed, f.inMailbox, f.cutDelivered, f.cutAbsent,
          f.killedAfterAll, f.reservationsLeft, f.claimsLeft, f.pickedAtTheEnd, f.pickersStopped);
    QVERIFY2(f.delivererKills > 0 && f.pickerKills > 0, "the kills never met both kinds of driver");
    QVERIFY2(f.cutDelivered + f.cutAbsent > 0, "no kill ever cut a delivery");
}

void TestKillTrials::deliveryRound(int round, int kills)
{
    const QString caseDir = QStringLiteral("kill-%1-%2").arg(QCoreApplication::applicationPid()).arg(round);
    const QString office = m_base + u'/' + caseDir;
    const QString office2 = m_base2 + u'/' + caseDir;
    const QString mailbox = office + u'/' + kRecipientId;
    QVERIFY(QDir().mkpath(mailbox));
    const auto removeOffice = qScopeGuard([&] {
        if (!QTest::currentTestFailed())
            QDir(office).removeRecursively();
    });
    {
        QFile registry(office + u'/' + kRecipientId + QStringLiteral(".USR"));
        QVERIFY(registry.open(QIODevice::WriteOnly));
        registry.write(TestPostOffice::registryRecord(kRecipientName));
    }
    // The pick-up driver waits for this; it is there from the start.
    const QString barrier = office + QStringLiteral("/go");
    QVERIFY(QFile(barrier).open(QIODevice::WriteOnly));

    std::vector<Driver> deliverers(size_t(m_shape.deliverers));
    Driver picker;
    std::vector<Driver> done; // ended or killed, kept for the check
    const auto stopAll = qScopeGuard([&] {
        for (Driver &d : deliverers)
            if (d.running())
                d.process->kill(), d.process->waitForFinished(5000);
        if (picker.running())
            picker.process->kill(), picker.process->waitForFinished(5000);
    });
    int numbersLeft = kNumbersPerRound;
    int incarnation = 0;
    auto retire = [&](Driver &d) {
        collect(d);
        done.push_back(std::move(d));
        d = Driver{};
    };
    // Fills each empty place with a new delivery driver while the round has
    // numbers for it, and keeps a pick-up driver polling.
    auto refill = [&] {
        for (size_t i = 0; i < deliverers.size(); ++i) {
            Driver &d = deliverers[i];
            if (d.process && !d.running())
                retire(d);
            if (QTest::currentTestFailed())
                return;
            if (!d.process && numbersLeft >= m_shape.perDeliverer) {
                numbersLeft -= m_shape.perDeliverer;
                const QString sender = QStringLiteral("K%1").arg(++incarnation);
                start(d, Driver::Deliverer, QStringLiteral(PARCELO_DELIVERY_DRIVER),
                      {QStringLiteral("--each"), incarnation % 2 ? office : office2, kRecipientName,
                       QString::number(m_shape.perDeliverer), sender});
                d.label = sender;
                ++m_figures.incarnations;
            }
        }
        if (picker.process && !picker.running())
            retire(picker);
        if (!picker.process && !QTest::currentTestFailed()) {
            start(picker, Driver::Picker, QStringLiteral(PARCELO_PICKUP_DRIVER),
                  {incarnation % 2 ? office2 : office, kRecipientId, barrier});
            picker.label = QStringLiteral("pick-up driver");
        }
    };

    for (int killed = 0; killed < kills;) {
        refill();
        if (QTest::currentTestFailed())
            return;
        std::vector<Driver *> candidates;
        for (Driver &d : deliverers)
            if (d.running())
                candidates.push_back(&d);
        if (candidates.empty())
            break; // the round's numbers are used up
        // One kill in three goes to the pick-up driver.
        Driver *victim = randomBelow(3) == 0 ? &picker : candidates[size_t(randomBelow(int(candidates.size())))];
        QThread::usleep(ulong(randomBelow(m_shape.maxDelayMs * 1000 + 1)));
        if (!victim->running())
            continue; // it finished first
        victim->process->kill();
        victim->killed = true;
        QVERIFY2(victim->process->waitForFinished(60000), qPrintable(where(round) + victim->label + " did not end"));
        ++killed;
        ++(victim->kind == Driver::Picker ? m_figures.pickerKills : m_figures.delivererKills);
    }

    // Everything finishes: the delivery drivers send the rest, the pick-up
    // driver takes what comes until it has seen nothing new for a while.
    QDeadlineTimer patience(qint64(m_shape.finishSeconds) * 1000);
    for (Driver &d : deliverers) {
        if (!d.process)
            continue;
        if (d.running())
            QVERIFY2(d.process->waitForFinished(int(qMax<qint64>(patience.remainingTime(), 1))),
                     qPrintable(where(round) + d.label + " did not finish"));
        retire(d);
        if (QTest::currentTestFailed())
            return;
    }
    if (picker.running() && !picker.process->waitForFinished(m_shape.pickerGraceMs)) {
        // On a slow share the driver may still be at work; what it leaves is
        // the last pick-up's.
        picker.process->kill();
        picker.killed = true;
        ++m_figures.pickersStopped;
    }
    if (picker.process)
        retire(picker);
    if (QTest::currentTestFailed())
        return;

    // The user's own copy, once the stale limits are past: it picks up what
    // is left and sweeps.
    test::FakeDialogs dialogs;
    test::LaterWorkstation own(office, dialogs, kRecipientId);
    platform::FileSystem &fs = own.fs;
    platform::ManualClock &clock = own.clock;
    Session &s = own.s;

    QStringList pickedAtEnd;
    try {
        // What the kills left: reservations, and claims. A claim holds its
        // message until a sweep finds it again ten minutes after an earlier
        // one saw it, and gives it back.
        const QStringList holdings = fs.list(kRecipientId + QStringLiteral("\\EMAIL???.YT*"));
        for (const QString &name : holdings)
            ++(store::IsPickUpClaimName(name) ? m_figures.claimsLeft : m_figures.reservationsLeft);
        store::RemoveStaleReservations(s, store::EnterPostOffice(s));
        clock.advanceSeconds(store::kStalePickUpClaimSeconds + 60);
        store::RemoveStaleReservations(s, store::EnterPostOffice(s));
        const QStringList waiting = store::ListNewMessages(s, store::EnterPostOffice(s));
        for (const QString &name : waiting) {
            const QString picked = store::PickUpMessage(s, store::EnterPostOffice(s), name);
            QVERIFY2(!picked.isEmpty(), qPrintable(where(round) + name + " could not be picked up"));
            pickedAtEnd.append(picked);
        }
        QVERIFY2(store::ListNewMessages(s, store::EnterPostOffice(s)).isEmpty(),
                 qPrintable(where(round) + "new messages after the last pick-up"));
        store::RemoveStaleReservations(s, store::EnterPostOffice(s));
    } catch (const SystemError &e) {
        QFAIL(qPrintable(where(round) + "the last pick-up or the sweep: " + e.text()));
    }
    m_figures.pickedAtTheEnd += int(pickedAtEnd.size());

    // What the drivers said: each delivery driver's confirmed messages, and
    // the names each pick-up reported (a killed one may not have printed its
    // last ones).
    struct Sent
    {
        QSet<int> confirmed;
        int last = 0; // the highest confirmed
        bool killed = false;
    };
    QMap<QString, Sent> sent;
    QSet<QString> picked;
    for (const Driver &d : done) {
        if (d.kind == Driver::Deliverer) {
            Sent &entry = sent[d.label];
            entry.killed = d.killed;
            for (const QByteArray &line : d.lines()) {
                if (!line.startsWith("sent "))
                    continue;
                const int n = line.mid(5).toInt();
                entry.confirmed.insert(n);
                entry.last = qMax(entry.last, n);
            }
            if (!d.killed)
                QVERIFY2(d.out.contains(QStringLiteral("confirmed %1\nfull 0\n").arg(m_shape.perDeliverer).toUtf8()),
                         qPrintable(where(round) + d.label + ": " + QString::fromUtf8(d.out)));
            m_figures.confirmed += int(entry.confirmed.size());
            continue;
        }
        for (const QByteArray &line : d.lines()) {
            if (!line.startsWith("picked "))
                continue;
            const QString name = QString::fromLatin1(line.mid(7)).toUpper();
            QVERIFY2(!picked.contains(name), qPrintable(where(round) + name + " was picked up twice"));
            picked.insert(name);
        }
    }
    for (const QString &name : pickedAtEnd) {
        QVERIFY2(!picked.contains(name.toUpper()), qPrintable(where(round) + name + " was picked up twice"));
        picked.insert(name.toUpper());
    }

    // What the mailbox holds: mailbox messages only, each whole, byte for
    // byte what its driver sent, and no driver's message twice.
    const QStringList entries =
        QDir(mailbox).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    static const QRegularExpression mailboxName(QStringLiteral("^EMAIL\\d{3}\\.YMM$"));
    static const QRegularExpression firstLine(QStringLiteral("^driver (K\\d+) message (\\d+)\r\n"));
    QMap<QString, QSet<int>> delivered;
    for (const QString &name : entries) {
        QVERIFY2(mailboxName.match(name).hasMatch(), qPrintable(where(round) + name + " is left in the mailbox"));
        QVERIFY2(QFileInfo(mailbox + u'/' + name).isFile() && !QFileInfo(mailbox + u'/' + name).isSymLink(),
                 qPrintable(where(round) + name + " is no file"));
        store::MessageRecord m;
        try {
            m = store::ReadMessage(s, kRecipientId + u'\\' + name);
        } catch (const SystemError &e) {
            QFAIL(qPrintable(where(round) + name + " is torn: " + e.text()));
        }
        QString body = m.body;
        store::ReplaceChar(body, QChar(127), u'"');
        const QRegularExpressionMatch id = firstLine.match(body);
        QVERIFY2(id.hasMatch(), qPrintable(where(round) + name + " is torn: " + body.left(60)));
        const QString sender = id.captured(1);
        const int sequence = id.captured(2).toInt();
        QString stored = test::DriverBody(sender, sequence);
        store::ReplaceChar(stored, u'"', QChar(127));
        QFile file(mailbox + u'/' + name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(file.readAll() ==
                     store::EncodeMessage({m.date, sender, test::DriverSubject(sender, sequence), stored}),
                 qPrintable(where(round) + name + " is not the message " + sender + " sent as number " +
                            QString::number(sequence)));
        QVERIFY2(sent.contains(sender) && sequence >= 1 && sequence <= m_shape.perDeliverer,
                 qPrintable(where(round) + name + " comes from no driver"));
        QVERIFY2(!delivered[sender].contains(sequence),
                 qPrintable(where(round) + sender + "'s message " + QString::number(sequence) + " is there twice"));
        delivered[sender].insert(sequence);
    }
    m_figures.inMailbox += int(entries.size());
    for (const QString &name : std::as_const(picked))
        QVERIFY2(entries.contains(name), qPrintable(where(round) + name + " was picked up and is gone"));

    // Confirmed means there; unconfirmed means cut by a kill, there whole or
    // not at all: only the one message after the last confirmed one.
    for (auto it = sent.cbegin(); it != sent.cend(); ++it) {
        const QSet<int> there = delivered.value(it.key());
        for (const int n : it->confirmed)
            QVERIFY2(there.contains(n),
                     qPrintable(where(round) + it.key() + "'s confirmed message " + QString::number(n) + " is lost"));
        for (const int n : there)
            QVERIFY2(it->confirmed.contains(n) || (it->killed && n == it->last + 1),
                     qPrintable(where(round) + it.key() + "'s message " + QString::number(n) +
                                " is there, but was neither confirmed nor being sent"));
        if (it->killed && it->last < m_shape.perDeliverer)
            ++(there.contains(it->last + 1) ? m_figures.cutDelivered : m_figures.cutAbsent);
        else if (it->killed)
            ++m_figures.killedAfterAll;
    }
}

void TestKillTrials::optionsWrite()
{
    QElapsedTimer timer;
    timer.start();
    const QString caseDir = QStringLiteral("options-%1").arg(QCoreApplication::applicationPid());
    const QString office = m_base + u'/' + caseDir;
    const QString office2 = m_base2 + u'/' + caseDir;
    const QString userDir = office + u'/' + kOptionsUserId;
    const QString optionsFile = userDir + QStringLiteral("/Pref.yma");
    QVERIFY(QDir().mkpath(userDir));
    const auto removeOffice = qScopeGuard([&] {
        if (!QTest::currentTestFailed())
            QDir(office).removeRecursively();
    });
    OptionsRecords records;
    {
        const QByteArray first = records.record(0);
        QVERIFY(!first.isEmpty());
        QFile file(optionsFile);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(first) == first.size());
    }
    // A file that is neither record is shown with its blanks, commas and
    // quotes as they are, everything else percent-encoded (CR LF as %0D%0A).
    static const QByteArray kShownAsItIs = QByteArray(" ,") + char(34);
    static const QRegularExpression temporaryName(QStringLiteral("^\\.Pref\\.yma\\.[0-9a-f]+\\.YTW$"));

    int onDisk = 0; // the record the file holds now
    int next = 1;   // the first record of the next driver
    int writes = 0, cut = 0, temporaries = 0;
    QMap<QString, int> failedWrites; // the system's text -> how often
    QMap<QString, int> unreadable;   // Pref.yma could not be read at once after a kill, why -> how often
    for (int kill = 1; kill <= m_shape.optionsKills; ++kill) {
        Driver d;
        start(d, Driver::Writer, QStringLiteral(PARCELO_OPTIONS_DRIVER),
              {kill % 2 ? office : office2, kOptionsUserId, QString::number(next)});
        if (QTest::currentTestFailed())
            return;
        d.label = QStringLiteral("options driver");
        QThread::usleep(ulong(randomBelow(m_shape.maxDelayMs * 1000 + 1)));
        QVERIFY2(d.running(), qPrintable(where(kill, "kill") + "the options driver stopped: " +
                                         QString::fromUtf8(d.process->readAllStandardError())));
        d.process->kill();
        d.killed = true;
        collect(d);
        if (QTest::currentTestFailed())
            return;

        // What the driver said, in order: records written, and writes that
        // failed with the system's text.
        std::optional<int> lastWritten;
        std::optional<int> lastTried;
        for (const QByteArray &line : d.lines()) {
            static const QRegularExpression said(QStringLiteral("^(wrote|failed) (\\d+)(?:: (.*))?$"));
            const QRegularExpressionMatch m = said.match(QString::fromUtf8(line));
            if (!m.hasMatch())
                continue;
            lastTried = m.captured(2).toInt();
            if (m.captured(1) == u"wrote") {
                lastWritten = lastTried;
                ++writes;
            } else {
                failedWrites.insert(m.captured(3), failedWrites.value(m.captured(3)) + 1);
            }
        }
        // The file holds the last record written, or the one being written.
        const int old = lastWritten ? *lastWritten : onDisk;
        const int written = lastTried ? *lastTried + 1 : next;
        QByteArray bytes;
        QString readError;
        for (QDeadlineTimer patience(10000);;) {
            QFile file(optionsFile);
            if (file.open(QIODevice::ReadOnly)) {
                bytes = file.readAll();
                break;
            }
            if (readError.isEmpty())
                readError =
                    file.errorString() + (QFileInfo::exists(optionsFile) ? QString() : QStringLiteral(", no entry"));
            QVERIFY2(!patience.hasExpired(), qPrintable(where(kill, "kill") + "Pref.yma cannot be read: " + readError));
            QThread::msleep(20);
        }
        if (!readError.isEmpty())
            unreadable.insert(readError, unreadable.value(readError) + 1);
        if (bytes == records.record(written)) {
            onDisk = written;
            ++cut;
        } else {
            QVERIFY2(
                bytes == records.record(old),
                qPrintable(where(kill, "kill") + QStringLiteral("Pref.yma is neither record %1 nor record %2: \"%3\"")
                                                     .arg(old)
                                                     .arg(written)
                                                     .arg(QString::fromLatin1(bytes.toPercentEncoding(kShownAsItIs)))));
            onDisk = old;
        }
        next = written + 1;

        temporaries = 0;
        for (const QString &name :
             QDir(userDir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            if (name == u"Pref.yma")
                continue;
            QVERIFY2(temporaryName.match(name).hasMatch(),
                     qPrintable(where(kill, "kill") + name + " is left beside Pref.yma"));
            ++temporaries;
        }
    }
    auto listed = [](const QMap<QString, int> &counts) {
        QStringList parts;
        for (auto it = counts.cbegin(); it != counts.cend(); ++it)
            parts.append(QStringLiteral("%1 times \"%2\"").arg(it.value()).arg(it.key()));
        return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
    };
    qInfo("%s: %d kills of the options write in %.1f s; %d writes reported; %d kills came after a new record "
          "was in place but before it was reported; %d temporary files left; writes that failed: %s; Pref.yma "
          "unreadable for a moment after a kill: %s",
          m_onShare ? "on the share" : "locally", m_shape.optionsKills, double(timer.elapsed()) / 1000, writes, cut,
          temporaries, qPrintable(listed(failedWrites)), qPrintable(listed(unreadable)));
    // On a local disk nothing may fail; a share may refuse a write (the old
    // file stays, as checked above, and the user is told) or keep the file
    // from a reader for a moment while the server closes what a killed
    // workstation held open.
    if (!m_onShare) {
        QVERIFY2(failedWrites.isEmpty(), qPrintable("writes failed: " + listed(failedWrites)));
        QVERIFY2(unreadable.isEmpty(), qPrintable("Pref.yma was unreadable: " + listed(unreadable)));
    }
    QVERIFY2(writes > 0, "the options driver never finished a write before its kill");
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The long form takes longer than QtTest's five minutes per function.
    if (longForm() && !qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(4 * 3600 * 1000));
    TestKillTrials test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kill_trials.moc"
