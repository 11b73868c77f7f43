// SPDX-License-Identifier: MIT
// Kill trials of the attachment copy: a workstation that stops dead (SIGKILL,
// a machine switched off) while it copies a 200 MB file into a user's
// directory, again and again at random moments, alternating two sources of
// different lengths and bytes (each copy is of the source the destination
// does not hold, so that every outcome tells which it is). After each kill the destination holds exactly
// one of them: the one being copied, or the earlier complete copy; never a
// torn or mixed file. What the kills leave beside it are the copy's own
// temporary files only, and one sweep with a clock past the stale limit
// takes every one of them away.
//
// The moments: the full copy is timed once (it is the first, uncut copy,
// from the driver's "ready" to its "copied"), and each kill falls at a
// uniformly random moment within that time after the driver says it is
// ready. PARCELO_KILL_SEED repeats the random choices
// of a run whose seed it printed; PARCELO_COPY_KILLS sets the number of
// kills (200 by default). The post office is made below PARCELO_KILL_DIR
// when that is set, otherwise in a temporary directory. A failed run leaves
// its post office where it was (below a temporary directory only until the
// test ends); a run that passed takes it away. Every 10 kills the sweep
// runs as well, so that the temporary files of 200 cut copies never fill
// the disk.
//
// Locally 200 kills take about 45 s, under the sanitizers too (the copy's
// time is the kernel's). On a slow disk the kills stretch with the measured
// copy; the budget (15 minutes) leaves room for a copy of several seconds.
#include "platform/Clock.h"
#include "platform/Environment.h"
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "support/DriverWorkstation.h"
#include "support/FakeDialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstring>
#include <memory>
#include <random>

using namespace parcelo;

namespace {

constexpr qint64 kLengthA = 200'000'000;
constexpr qint64 kLengthB = kLengthA - 12'347;
const QByteArray kEarlier = "the earlier copy\r\n";
const QString kDestination = QStringLiteral("JOHN\\BIG.DAT");

// A file read through a mapping, compared without reading it into memory.
struct Mapped
{
    QFile file;
    const uchar *bytes = nullptr;
    qint64 size = -1;

    explicit Mapped(const QString &path) : file(path)
    {
        if (!file.open(QIODevice::ReadOnly))
            return;
        size = file.size();
        if (size > 0)
            bytes = file.map(0, size);
    }
    bool equals(const Mapped &other) const
    {
        if (size < 0 || size != other.size)
            return false;
        return size == 0 || (bytes && other.bytes && std::memcmp(bytes, other.bytes, size_t(size)) == 0);
    }
};

// Writes a source: each mebibyte a pattern of the seed with its own number
// in front, so that the two sources differ at every block and a block of
// one at another place shows too.
bool writeSource(const QString &path, qint64 length, quint32 seed)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray block(1 << 20, Qt::Uninitialized);
    std::mt19937 random(seed);
    for (char &c : block)
        c = char(random());
    for (qint64 at = 0; at < length; at += block.size()) {
        const quint64 n = quint64(at) ^ (quint64(seed) << 40);
        std::memcpy(block.data(), &n, sizeof n);
        const qint64 piece = qMin<qint64>(block.size(), length - at);
        if (file.write(block.constData(), piece) != piece)
            return false;
    }
    return file.flush();
}

} // namespace

class TestCopyKillTrials : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void killedCopies();

private:
    // Starts the driver on a source and waits for its "ready".
    std::unique_ptr<QProcess> start(const QString &source);
    // Everything in John's directory but BIG.DAT must be a temporary file of
    // the copy; returns how many there are, -1 on anything else.
    int temporaries(QString *stranger) const;
    // The sweep of John's own copy of the program, with a clock past the
    // stale limit.
    void sweep();
    QString where(int kill) const { return QStringLiteral("seed %1, kill %2: ").arg(m_seed).arg(kill); }

    std::unique_ptr<QTemporaryDir> m_local;
    QString m_office; // host directory of the post office
    quint64 m_seed = 0;
    std::mt19937_64 m_random;
};

void TestCopyKillTrials::initTestCase()
{
    m_seed = qEnvironmentVariableIsSet("PARCELO_KILL_SEED")
                 ? qEnvironmentVariable("PARCELO_KILL_SEED").toULongLong()
                 : std::random_device()() | quint64(std::random_device()()) << 32;
    m_random.seed(m_seed);
    qInfo("seed %llu (PARCELO_KILL_SEED=%llu repeats the choices)", qulonglong(m_seed), qulonglong(m_seed));

    QString base = qEnvironmentVariable("PARCELO_KILL_DIR");
    if (!base.isEmpty() && !QDir(base).exists())
        QSKIP(qPrintable(QStringLiteral("PARCELO_KILL_DIR %1 does not exist").arg(base)));
    if (base.isEmpty()) {
        m_local = std::make_unique<QTemporaryDir>();
        QVERIFY(m_local->isValid());
        base = m_local->path();
    }
    m_office = base + QStringLiteral("/copy-%1").arg(QCoreApplication::applicationPid());
    QVERIFY(QDir().mkpath(m_office + QStringLiteral("/JOHN")));
    QVERIFY(writeSource(m_office + QStringLiteral("/SRC-A.BIN"), kLengthA, 1));
    QVERIFY(writeSource(m_office + QStringLiteral("/SRC-B.BIN"), kLengthB, 2));
}

std::unique_ptr<QProcess> TestCopyKillTrials::start(const QString &source)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral(PARCELO_COPY_DRIVER), {m_office, source, kDestination});
    if (!process->waitForStarted()) {
        QTest::qFail(qPrintable("copy_driver: " + process->errorString()), __FILE__, __LINE__);
        return nullptr;
    }
    QByteArray out;
    while (!out.contains("ready\n")) {
        if (!process->waitForReadyRead(60000)) {
            QTest::qFail(
                qPrintable("copy_driver never got ready: " + QString::fromUtf8(process->readAllStandardError())),
                __FILE__, __LINE__);
            return nullptr;
        }
        out += process->readAllStandardOutput();
    }
    return process;
}

int TestCopyKillTrials::temporaries(QString *stranger) const
{
    static const QRegularExpression temporaryName(QStringLiteral("^\\.BIG\\.DAT\\.[0-9a-f]+\\.YTW$"));
    int count = 0;
    for (const QString &name : QDir(m_office + QStringLiteral("/JOHN"))
                                   .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (name == u"BIG.DAT")
            continue;
        if (!temporaryName.match(name).hasMatch()) {
            *stranger = name;
            return -1;
        }
        ++count;
    }
    return count;
}

void TestCopyKillTrials::sweep()
{
    test::FakeDialogs dialogs;
    test::LaterWorkstation john(m_office, dialogs, QStringLiteral("JOHN"));
    try {
        store::RemoveStaleReservations(john.s, store::EnterPostOffice(john.s));
    } catch (const platform::SystemError &e) {
        QFAIL(qPrintable("the sweep: " + e.text()));
    }
}

void TestCopyKillTrials::killedCopies()
{
    // An empty setting (as the test's registration gives) is the default.
    bool given = false;
    const int asked = qEnvironmentVariableIntValue("PARCELO_COPY_KILLS", &given);
    const int kills = given && asked > 0 ? asked : 200;
    const QString destination = m_office + QStringLiteral("/JOHN/BIG.DAT");
    {
        QFile earlier(destination);
        QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(kEarlier) == kEarlier.size());
    }
    const Mapped sources[2] = {Mapped(m_office + QStringLiteral("/SRC-A.BIN")),
                               Mapped(m_office + QStringLiteral("/SRC-B.BIN"))};
    QVERIFY(sources[0].bytes && sources[1].bytes);
    QCOMPARE(sources[0].size, kLengthA);
    QCOMPARE(sources[1].size, kLengthB);

    QElapsedTimer total;
    total.start();
    // The full copy, timed: it sets the span the kills fall into.
    qint64 fullCopyUs = 0;
    {
        const std::unique_ptr<QProcess> driver = start(QStringLiteral("SRC-A.BIN"));
        QVERIFY(driver);
        QElapsedTimer copy;
        copy.start();
        QByteArray out;
        while (!out.contains("copied\n")) {
            QVERIFY2(driver->waitForReadyRead(120000),
                     qPrintable("the full copy did not end: " + QString::fromUtf8(driver->readAllStandardError())));
            out += driver->readAllStandardOutput();
        }
        fullCopyUs = copy.nsecsElapsed() / 1000;
        driver->closeWriteChannel();
        QVERIFY(driver->waitForFinished(60000));
        const QByteArray err = driver->readAllStandardError();
        QVERIFY2(err.isEmpty(), qPrintable("the full copy: the driver printed: " + QString::fromUtf8(err)));
        QCOMPARE(driver->exitStatus(), QProcess::NormalExit);
        QCOMPARE(driver->exitCode(), 0);
        QVERIFY2(Mapped(destination).equals(sources[0]), "the full copy is not the source");
    }
    int previous = 0; // the source whose copy the destination holds

    int keptEarlier = 0, gotNew = 0, doneBeforeKill = 0, sweptAway = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        // Always the other source, so that every outcome tells which it is.
        const int copying = 1 - previous;
        const std::unique_ptr<QProcess> driver =
            start(copying ? QStringLiteral("SRC-B.BIN") : QStringLiteral("SRC-A.BIN"));
        QVERIFY(driver);
        QThread::usleep(ulong(std::uniform_int_distribution<qint64>(0, fullCopyUs)(m_random)));
        driver->kill();
        QVERIFY2(driver->waitForFinished(60000), qPrintable(where(kill) + "the driver did not end"));
        const QByteArray err = driver->readAllStandardError();
        QVERIFY2(err.isEmpty(), qPrintable(where(kill) + "the driver printed: " + QString::fromUtf8(err)));
        const bool reported = driver->readAllStandardOutput().contains("copied\n");

        const Mapped now(destination);
        if (now.equals(sources[copying])) {
            ++(reported ? doneBeforeKill : gotNew);
            previous = copying;
        } else {
            QVERIFY2(!reported, qPrintable(where(kill) + "the copy was reported, and the destination is not it"));
            QVERIFY2(now.equals(sources[previous]),
                     qPrintable(where(kill) + QStringLiteral("BIG.DAT (%1 bytes) is neither the copy being made nor "
                                                             "the earlier one")
                                                  .arg(now.size)));
            ++keptEarlier;
        }
        QString stranger;
        const int left = temporaries(&stranger);
        QVERIFY2(left >= 0, qPrintable(where(kill) + stranger + " is left beside BIG.DAT"));
        if (kill % 10 == 0 && kill != kills) {
            sweep();
            QVERIFY2(temporaries(&stranger) == 0, qPrintable(where(kill) + "a temporary file survived the sweep"));
            sweptAway += left;
        }
    }
    QString stranger;
    const int left = temporaries(&stranger);
    QVERIFY2(left >= 0, qPrintable(stranger + " is left beside BIG.DAT"));
    sweep();
    QVERIFY2(temporaries(&stranger) == 0, "a temporary file survived the last sweep");
    sweptAway += left;
    qInfo("%d kills in %.1f s (a full copy of 200 MB took %.2f s): %d kept the earlier copy, %d found the new one in "
          "place before it was reported, %d came after it was reported; %d temporary files swept",
          kills, double(total.elapsed()) / 1000, double(fullCopyUs) / 1e6, keptEarlier, gotNew, doneBeforeKill,
          sweptAway);
    QVERIFY2(keptEarlier > 0, "no kill cut a copy");
    QDir(m_office).removeRecursively();
}

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
        qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(15 * 60 * 1000));
    TestCopyKillTrials test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_copy_kill_trials.moc"
