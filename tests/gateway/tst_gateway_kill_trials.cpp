// SPDX-License-Identifier: MIT
// Kill trials of parcelo-gateway: the built program stopped dead (SIGKILL)
// at random moments, again and again, while it sends and while it delivers.
//
// - send: outgoing\ holds messages written by the store's own SendWAN; a
//   sendmail of the test's own keeps every message it accepts. The gateway
//   is started and killed after a random delay until no EMAILnnn.OGM is
//   left; the claims that killed runs left are then taken back by one more
//   run whose clock stands past the time after which a claim is stale (the
//   gateway's own clock, in-process: no option of the program is bent for
//   it). Then every message was accepted at least once, each accepted
//   message parses and carries its file's text whole, the copies of one
//   message share one Message-ID (and different messages never do), and
//   outgoing\ holds nothing but, at most, an empty failed\.
// - deliver: messages (every few with attachments, all of one name) are
//   piped one by one into `parcelo-gateway deliver --to ...`; each run is
//   killed after a random delay and the message handed over again until a
//   run exits 0, as an MTA retries. Then every message is in the mailbox at
//   least once and reads back with the store's reader, every attachment is
//   there whole under some name, and what killed runs left besides (a
//   reservation, a temporary file) is taken away by the store's sweep once
//   it is stale: nothing else is left.
//
// The short form runs in the normal run; PARCELO_KILL_TRIALS=long sends and
// delivers 200 each. PARCELO_KILL_SEED repeats the random choices of a run
// whose seed it printed (the moments still fall where the machine's timing
// puts them). The figures (kills, messages sent twice, delivered twice) are
// printed at the end of each case.
#include "gateway/Gateway.h"

#include "gateway/ReadBack.h"
#include "store/Delivery.h"
#include "store/Outgoing.h"
#include "store/PostOffice.h"
#include "store/Records.h"
#include "support/TestPostOffice.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <random>

#include <sysexits.h>

using namespace parcelo;
using test::TestPostOffice;

namespace {

bool longForm()
{
    return qEnvironmentVariable("PARCELO_KILL_TRIALS") == u"long";
}

// The post office of both cases: ANNA sends and receives, POST is the
// gateway's user.
struct Office
{
    TestPostOffice po;
    QTemporaryDir dir;
    QTemporaryDir temporary; // the gateway's TMPDIR
    QString config;

    Office()
    {
        po.addUser("ANNA", "Schmidt, Anna");
        po.addUser("POST", "Internet, Post");
        po.env().set("EMAH", "F:\\");
        config = dir.filePath("gateway.conf");
        QFile f(config);
        if (f.open(QIODevice::WriteOnly))
            f.write("domain = buero.example\ngateway-user = POST\n");
        Session &s = po.session();
        s.CurrentUserId = QStringLiteral("ANNA");
        s.CurrentUserName = QStringLiteral("Schmidt, Anna");
    }
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("EMAH", "F:\\");
        env.insert("PARCELO_DRIVES", "F=" + po.root());
        env.insert("TMPDIR", temporary.path());
        return env;
    }
    QStringList entries(const QString &relative, QDir::Filters filters = QDir::Files) const
    {
        return QDir(po.hostPath(relative)).entryList(filters | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    }
};

QString subjectOf(int n)
{
    return QStringLiteral("Nachricht %1").arg(n, 3, 10, QChar(u'0'));
}

// The text of message n: a line of a single dot among others, umlauts, and
// for some a few kilobytes, so that a kill can fall inside a write.
QString textOf(int n)
{
    QString text = QStringLiteral("Grüße zu Nummer %1\r\n.\r\nEnde").arg(n);
    if (n % 4 == 0)
        text += QStringLiteral("\r\n") + QString(3000 + n * 10, QChar(u'x'));
    return text;
}

} // namespace

class TestGatewayKillTrials : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sendKilled();
    void deliverKilled();

private:
    int randomBelow(int bound) { return std::uniform_int_distribution<int>(0, bound - 1)(m_random); }
    QString seed() const { return QStringLiteral("seed %1: ").arg(m_seed); }

    quint64 m_seed = 0;
    std::mt19937_64 m_random;
};

void TestGatewayKillTrials::initTestCase()
{
    if (qEnvironmentVariableIsSet("PARCELO_KILL_SEED"))
        m_seed = qEnvironmentVariable("PARCELO_KILL_SEED").toULongLong();
    else
        m_seed = std::random_device()() | quint64(std::random_device()()) << 32;
    m_random.seed(m_seed);
    qInfo("seed %llu (PARCELO_KILL_SEED=%llu repeats the choices)", qulonglong(m_seed), qulonglong(m_seed));
}

void TestGatewayKillTrials::sendKilled()
{
    const int count = longForm() ? 200 : 80;
    const int maxDelayMs = 30;
    QElapsedTimer timer;
    timer.start();
    Office o;
    {
        const store::PostOffice po = store::EnterPostOffice(o.po.session());
        for (int n = 1; n <= count; ++n) {
            const store::Outcome outcome =
                store::SendWAN(o.po.session(), po, QStringLiteral("bob@example.com"), subjectOf(n), textOf(n));
            QVERIFY2(outcome.isDone(), qPrintable(outcome.text()));
        }
    }
    QCOMPARE(o.entries("outgoing").size(), count);

    // The sendmail: what it reads whole is kept under a name of its own,
    // then it says yes.
    QTemporaryDir kept;
    const QString accepted = kept.filePath("accepted");
    QVERIFY(QDir().mkpath(accepted));
    const QString script = kept.filePath("sendmail");
    {
        QFile f(script);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\nd='" + accepted.toUtf8() +
                "'\nt=\"$d/.part.$$\"\ncat >\"$t\" || exit 75\n"
                "mv \"$t\" \"$d/msg.$(date +%s%N).$$\" || exit 75\nexit 0\n");
        f.close();
        f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
    }
    const QStringList arguments{"--config", o.config, "--sendmail", "'" + script + "' -oi", "send"};

    int kills = 0, runs = 0;
    const QRegularExpression message(QStringLiteral("^EMAIL\\d{3}\\.OGM$"), QRegularExpression::CaseInsensitiveOption);
    auto messagesLeft = [&] { return !o.entries("outgoing").filter(message).isEmpty(); };
    while (messagesLeft()) {
        QVERIFY2(runs < count * 20, qPrintable(seed() + "the kills never let the gateway finish"));
        ++runs;
        QProcess p;
        p.setProcessEnvironment(o.environment());
        p.start(PARCELO_GATEWAY_PROGRAM, arguments);
        QVERIFY(p.waitForStarted());
        if (!p.waitForFinished(randomBelow(maxDelayMs) + 1)) {
            p.kill();
            QVERIFY(p.waitForFinished(10000));
            ++kills;
            continue;
        }
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == EX_OK,
                 qPrintable(seed() + "the gateway ended with " + QString::number(p.exitCode()) + ": " +
                            QString::fromUtf8(p.readAllStandardError())));
    }
    const int claimsLeft = o.entries("outgoing").size();

    // A killed run's sendmail may still be reading; let it end.
    for (int i = 0; i < 100 && !QDir(accepted).entryList({".part.*"}, QDir::Files | QDir::Hidden).isEmpty(); ++i)
        QThread::msleep(50);

    // One more run, later than every claim is stale.
    {
        platform::ManualClock later(QDateTime::currentDateTime().addSecs(gateway::kStaleSendClaimSeconds + 60));
        QBuffer in;
        in.open(QIODevice::ReadOnly);
        QByteArray out, err;
        gateway::Io io{in, out, err};
        gateway::Outside outside;
        outside.wait = [](int) { return false; };
        const int code = gateway::Run(arguments, o.po.fs(), later, o.po.env(), io, outside);
        QVERIFY2(code == EX_OK, qPrintable(QString::fromUtf8(err)));
    }
    QCOMPARE(o.entries("outgoing"), QStringList());
    const QStringList dirs = o.entries("outgoing", QDir::AllEntries);
    QVERIFY2(dirs.isEmpty() || dirs == QStringList{gateway::kFailedDirectory}, qPrintable(dirs.join(u' ')));
    if (!dirs.isEmpty())
        QCOMPARE(o.entries("outgoing/failed", QDir::AllEntries), QStringList());

    QCOMPARE(QDir(o.temporary.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());

    // What the sendmail accepted.
    QMap<int, QStringList> idsOf; // message number -> the Message-ID of each copy
    const QStringList files = QDir(accepted).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString &name : files) {
        QVERIFY2(name.startsWith("msg."), qPrintable(seed() + "the sendmail left " + name));
        QFile f(QDir(accepted).filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const Read r = readBack(f.readAll());
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Nachricht (\\d{3})$")).match(r.subject);
        QVERIFY2(m.hasMatch(), qPrintable(seed() + name + ": no subject of the trial: " + r.subject));
        const int n = m.captured(1).toInt();
        QString expected = textOf(n);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY2(r.text == expected + u'\n' || r.text == expected,
                 qPrintable(seed() + name + " is torn: " + r.text.left(200)));
        QVERIFY2(!r.messageId.isEmpty(), qPrintable(name));
        idsOf[n].append(r.messageId);
    }
    int twice = 0;
    QSet<QString> ids;
    for (int n = 1; n <= count; ++n) {
        QVERIFY2(idsOf.contains(n), qPrintable(seed() + subjectOf(n) + " was never accepted"));
        const QStringList &copies = idsOf[n];
        if (copies.size() > 1)
            ++twice;
        for (const QString &id : copies)
            QVERIFY2(id == copies.first(), qPrintable(seed() + subjectOf(n) +
                                                      " was sent again under a new Message-ID: " + copies.join(u' ')));
        QVERIFY2(!ids.contains(copies.first()), qPrintable(seed() + "two messages share " + copies.first()));
        ids.insert(copies.first());
    }
    qInfo("send: %d messages, %d runs, %d kills, %d claims left for the late run, %d messages accepted %d "
          "times in all, %d of them more than once, in %.1f s",
          count, runs, kills, claimsLeft, count, int(files.size()), twice, double(timer.elapsed()) / 1000);
    QVERIFY2(kills > 0, "no kill ever came while the gateway was running");
}

void TestGatewayKillTrials::deliverKilled()
{
    const int count = longForm() ? 200 : 40;
    const int maxDelayMs = 15;
    QElapsedTimer timer;
    timer.start();
    Office o;
    QList<QByteArray> attachments; // every one sent, each of its own bytes
    int kills = 0, runs = 0;
    for (int n = 1; n <= count; ++n) {
        QByteArray mail = "From: Bob <bob@example.com>\r\nTo: anna@buero.example\r\nSubject: " + subjectOf(n).toUtf8() +
                          "\r\nMessage-ID: <" + QByteArray::number(n) + "@example.com>\r\nMIME-Version: 1.0\r\n";
        const QByteArray text = "Text von Nummer " + QByteArray::number(n) + "\r\nzweite Zeile\r\n";
        if (n % 5 == 0) {
            mail += "Content-Type: multipart/mixed; boundary=\"grenze\"\r\n\r\n--grenze\r\n"
                    "Content-Type: text/plain; charset=UTF-8\r\n\r\n" +
                    text;
            for (int a = 0; a < 2; ++a) {
                QByteArray bytes(1000 + randomBelow(200000), Qt::Uninitialized);
                for (char &c : bytes)
                    c = char(randomBelow(256));
                attachments.append(bytes);
                mail += "--grenze\r\nContent-Type: application/octet-stream\r\n"
                        "Content-Disposition: attachment; filename=\"bild.dat\"\r\n"
                        "Content-Transfer-Encoding: base64\r\n\r\n";
                const QByteArray b64 = bytes.toBase64();
                for (qsizetype i = 0; i < b64.size(); i += 76)
                    mail += b64.mid(i, 76) + "\r\n";
            }
            mail += "--grenze--\r\n";
        } else {
            mail += "Content-Type: text/plain; charset=UTF-8\r\n\r\n" + text;
        }
        for (int attempt = 1;; ++attempt) {
            QVERIFY2(attempt <= 200, qPrintable(seed() + subjectOf(n) + ": the kills never let it finish"));
            ++runs;
            QProcess p;
            p.setProcessEnvironment(o.environment());
            p.start(PARCELO_GATEWAY_PROGRAM, {"--config", o.config, "deliver", "--to", "anna@buero.example"});
            QVERIFY(p.waitForStarted());
            p.write(mail);
            p.closeWriteChannel();
            // After a few tries the kill comes later: a slow machine still ends.
            if (!p.waitForFinished(randomBelow(maxDelayMs * (1 + attempt / 10)) + 1)) {
                p.kill();
                QVERIFY(p.waitForFinished(10000));
                ++kills;
                continue;
            }
            QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == EX_OK,
                     qPrintable(seed() + subjectOf(n) + ": the gateway ended with " + QString::number(p.exitCode()) +
                                ": " + QString::fromUtf8(p.readAllStandardError())));
            break;
        }
    }

    // The mailbox: records, attachments, and what is neither.
    const QRegularExpression record(QStringLiteral("^EMAIL\\d{3}\\.YMS$"));
    const QRegularExpression savedName(QStringLiteral("^bild(-\\d+)?\\.dat$"),
                                       QRegularExpression::CaseInsensitiveOption);
    QMap<int, int> copiesOf;
    QList<int> found(attachments.size(), 0);
    int extraAttachments = 0;
    QSet<QString> namedFiles; // every file a record's note names, in capitals
    QStringList attachmentFiles;
    auto classify = [&](bool count, QStringList &others) {
        for (const QString &name : o.entries("ANNA")) {
            if (record.match(name).hasMatch()) {
                if (!count)
                    continue;
                const store::PostOffice po = store::EnterPostOffice(o.po.session());
                store::MessageRecord m;
                try {
                    m = store::ReadMessage(o.po.session(), po.path("ANNA\\" + name));
                } catch (const std::exception &e) {
                    QFAIL(qPrintable(seed() + name + " does not read back: " + e.what()));
                }
                const QRegularExpressionMatch match =
                    QRegularExpression(QStringLiteral("^Nachricht (\\d{3})$")).match(m.subject);
                QVERIFY2(match.hasMatch(), qPrintable(seed() + name + ": subject " + m.subject));
                const int n = match.captured(1).toInt();
                QVERIFY2(m.sender == u"POST", qPrintable(name + ": sender " + m.sender));
                QVERIFY2(m.body.startsWith(u"Von: "), qPrintable(seed() + name + " is torn: " + m.body.left(200)));
                QVERIFY2(m.body.contains(QStringLiteral("Text von Nummer %1\r\nzweite Zeile").arg(n)),
                         qPrintable(seed() + name + " is torn: " + m.body.left(400)));
                // The files its notes name are there, whole, and are this
                // message's own: a reader who sees the message finds them.
                QStringList named;
                for (const QRegularExpressionMatch &note :
                     QRegularExpression(QStringLiteral("\\(Verbundene Datei: ([^)]+)\\)")).globalMatch(m.body))
                    named.append(note.captured(1));
                for (const QString &n : named)
                    namedFiles.insert(n.toUpper());
                const qsizetype first = n % 5 == 0 ? 2 * (n / 5 - 1) : -1;
                QCOMPARE(named.size(), first < 0 ? 0 : 2);
                for (qsizetype a = 0; a < named.size(); ++a) {
                    const QString file =
                        o.entries("ANNA")
                            .filter(QRegularExpression(u'^' + QRegularExpression::escape(named[a]) + u'$',
                                                       QRegularExpression::CaseInsensitiveOption))
                            .value(0);
                    QVERIFY2(!file.isEmpty(),
                             qPrintable(seed() + name + " names " + named[a] + ", which is not there"));
                    QVERIFY2(o.po.readFile("ANNA/" + file) == attachments[first + a],
                             qPrintable(seed() + name + " names " + file + ", which is not its attachment whole"));
                }
                ++copiesOf[n];
                continue;
            }
            // An attachment under its own name or the next free one; a
            // copy of its bytes under any other name is a leftover.
            const qsizetype i =
                savedName.match(name).hasMatch() ? attachments.indexOf(o.po.readFile("ANNA/" + name)) : -1;
            if (i >= 0) {
                if (count && found[i]++ > 0)
                    ++extraAttachments;
                if (count)
                    attachmentFiles.append(name);
                continue;
            }
            others.append(name);
        }
    };
    QStringList left;
    classify(true, left);
    if (QTest::currentTestFailed())
        return;

    // The store's sweep, once what the kills left is stale.
    o.po.clock().set(QDateTime::currentDateTime().addSecs(store::kStaleReservationSeconds + 3600));
    try {
        store::RemoveStaleReservations(o.po.session(), store::EnterPostOffice(o.po.session()));
    } catch (const std::exception &e) {
        QFAIL(qPrintable(QStringLiteral("the sweep: ") + e.what()));
    }
    QStringList afterSweep;
    classify(false, afterSweep);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(afterSweep.isEmpty(), qPrintable(seed() + "left after the sweep: " + afterSweep.join(u' ')));

    // Copies a killed run saved before its record: whole, and named by none.
    int unnamed = 0;
    for (const QString &name : attachmentFiles)
        if (!namedFiles.contains(name.toUpper()))
            ++unnamed;
    int twice = 0;
    for (int n = 1; n <= count; ++n) {
        QVERIFY2(copiesOf.value(n) > 0, qPrintable(seed() + subjectOf(n) + " is not in the mailbox"));
        if (copiesOf.value(n) > 1)
            ++twice;
    }
    for (qsizetype i = 0; i < attachments.size(); ++i)
        QVERIFY2(found[i] > 0, qPrintable(seed() + QStringLiteral("attachment %1 is not there whole").arg(i)));
    qInfo("deliver: %d messages (%d attachments), %d runs, %d kills, %d messages delivered more than once, "
          "%d attachments saved more than once (%d of the copies named by no message), %d entries left for "
          "the sweep, in %.1f s",
          count, int(attachments.size()), runs, kills, twice, extraAttachments, unnamed, int(left.size()),
          double(timer.elapsed()) / 1000);
    QVERIFY2(kills > 0, "no kill ever came while the gateway was running");
}

QTEST_GUILESS_MAIN(TestGatewayKillTrials)
#include "tst_gateway_kill_trials.moc"
