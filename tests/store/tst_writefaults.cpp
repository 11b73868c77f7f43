// SPDX-License-Identifier: MIT
// Every operation that writes in the post office, failed at every step it
// takes: each call of each writing step of the file system (create, write,
// sync, close, rename, remove, make or remove a directory) in turn fails with
// an error a full disk or a broken share gives. After each failure:
//   - every file under a real name holds what it held before or what the
//     operation, done whole, leaves there (nothing half-written is seen);
//   - the user is told exactly when the operation did not happen (the error
//     shown, or thrown to the window that shows it), and an operation that
//     is told as failed has changed nothing;
//   - what is left beside the real names (a reservation, a pick-up's claim,
//     a temporary file) is gone after the next sweeps.
#include "platform/FileSystem.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "startup/OptionsFile.h"
#include "store/Attachment.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/Outgoing.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/ShownOutcome.h"
#include "support/TestPostOffice.h"

#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <functional>

using namespace parcelo;
using platform::FileSystem;
using platform::SystemError;
using test::TestPostOffice;

namespace {

using Step = FileSystem::FaultStep;
using Snapshot = test::TreeSnapshot;

const QList<std::pair<Step, const char *>> kSteps = {
    {Step::Create, "create"},       {Step::Write, "write"},           {Step::Sync, "sync"},
    {Step::Close, "close"},         {Step::Rename, "rename"},         {Step::Remove, "remove"},
    {Step::MakeDirectory, "mkdir"}, {Step::RemoveDirectory, "rmdir"},
};

// What a workstation leaves beside the real names while it works.
bool isHolding(const QString &path)
{
    for (const QString &part : path.split(u'/')) {
        const QString upper = part.toUpper();
        if (upper.endsWith(u".YTM") || upper.contains(u".YTP") || upper.endsWith(u".YTU") ||
            FileSystem::isReplaceTemporary(part))
            return true;
    }
    return false;
}

Snapshot snapshot(const TestPostOffice &po, bool realNamesOnly)
{
    Snapshot entries = po.snapshot();
    if (realNamesOnly)
        entries.removeIf([](const auto &entry) { return isHolding(entry.key()); });
    return entries;
}

// Boxes are answered OK and remembered, whatever they say.
class RecordingDialogs : public platform::DialogServices
{
public:
    QStringList texts;
    platform::MsgResult messageBox(const QString &text, const QString &, platform::MsgButtons,
                                   platform::MsgIcon) override
    {
        texts.append(text);
        return platform::MsgResult::Ok;
    }
    QString inputBox(const QString &prompt, const QString &, bool) override
    {
        texts.append(prompt);
        return QString();
    }
    void beep() override {}
};

// John writes to Mary; Mary has a message in her mailbox and a new one
// waiting; John has his options file; remote mail has gone out before.
struct Office
{
    TestPostOffice po;
    RecordingDialogs dialogs;
    Session s{platform::Services{po.fs(), dialogs, po.clock(), po.env()}};

    Office()
    {
        po.addUser("JOHN", "Miller, John");
        po.addUser("MARY", "Müller, Mary");
        po.addMessage("MARY", "EMAIL001.YMM", "06-03-95", "JOHN", "Alt", "schon gelesen");
        po.addMessage("MARY", "EMAIL002.YMS", "07-03-95", "JOHN", "Neu", "noch nicht abgeholt");
        po.writeFile("JOHN/Pref.yma", "\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"0\",\"\",\"\",\"\",\"\"\r\n");
        po.makeDirectory("outgoing");
        s.PostOfficeDir = po.session().PostOfficeDir;
        s.CurrentUserId = "JOHN";
        s.CurrentUserName = "Miller, John";
        store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &, const QString &) {});
    }

    // The text of the first box that reports a failure, if any.
    QString errorBox(const char *prefix) const
    {
        for (const QString &text : dialogs.texts) {
            if (text.startsWith(QLatin1String(prefix)) || text.endsWith(u"Full"))
                return text;
        }
        return QString();
    }
};

// Runs a store call that throws; the text of what it threw, or empty.
QString thrown(const std::function<void()> &call)
{
    try {
        call();
    } catch (const SystemError &e) {
        return e.text().isEmpty() ? QStringLiteral("(an error without text)") : e.text();
    }
    return QString();
}

} // namespace

// An operation run on the office; the failure it showed or threw, or empty.
using Run = std::function<QString(Office &)>;
using Prepare = std::function<void(Office &)>;
Q_DECLARE_METATYPE(Run)
Q_DECLARE_METATYPE(Prepare)

class TestWriteFaults : public QObject
{
    Q_OBJECT

private slots:
    void everyStepFails_data();
    void everyStepFails();
};

void TestWriteFaults::everyStepFails_data()
{
    QTest::addColumn<Prepare>("prepare");
    QTest::addColumn<Run>("run");
    const Prepare nothing = [](Office &) {};

    QTest::newRow("delivery") << nothing << Run([](Office &o) {
        test::SendMailShown(o.s, {}, "Müller, Mary", "Betreff", "Hallo Mary");
        return o.errorBox("Error in SendMail: ");
    });
    QTest::newRow("remote mail") << nothing << Run([](Office &o) {
        test::SendWANShown(o.s, "mary@example.org", "Betreff", "Hallo Mary");
        return o.errorBox("Error in SendWAN: ");
    });
    const Prepare asMary = [](Office &o) { o.s.CurrentUserId = "MARY"; };
    QTest::newRow("pick-up") << asMary << Run([](Office &o) {
        return thrown([&] { store::PickUpMessage(o.s, store::EnterPostOffice(o.s), "EMAIL002.YMS"); });
    });
    // The message's number is taken already: it goes under a free one.
    QTest::newRow("pick-up onto a taken number") << Prepare([](Office &o) {
        o.s.CurrentUserId = "MARY";
        o.po.writeFile("MARY/EMAIL002.YMM", "stray\r\n");
    }) << Run([](Office &o) {
        return thrown([&] { store::PickUpMessage(o.s, store::EnterPostOffice(o.s), "EMAIL002.YMS"); });
    });
    QTest::newRow("archive") << asMary << Run([](Office &o) {
        return thrown(
            [&] { store::ArchiveMessageFile(o.s, store::EnterPostOffice(o.s), "MARY\\EMAIL001.YMM", "YMM"); });
    });
    QTest::newRow("delete") << asMary << Run([](Office &o) {
        return thrown([&] { store::RemoveMessageFile(o.s, store::EnterPostOffice(o.s), "MARY\\EMAIL001.YMM"); });
    });
    QTest::newRow("options write") << nothing << Run([](Office &o) {
        o.s.ColorScheme = 2;
        return thrown([&] { startup::WriteOptionsFile(o.s, store::EnterPostOffice(o.s)); });
    });
    const Run registerNina = [](Office &o) {
        return thrown([&] { store::WriteRegistryFile(o.s, store::EnterPostOffice(o.s), "NINA", "Neu, Nina"); });
    };
    QTest::newRow("registration") << nothing << registerNina;
    QTest::newRow("registration over a file that names nobody")
        << Prepare([](Office &o) { o.po.writeFile("NINA.USR", ""); }) << registerNina;
    // John sends Mary a file of two mebibytes and a bit: the copy writes it
    // in many pieces, the first failing as on a full disk.
    const Prepare johnsFile = [](Office &o) {
        QByteArray bytes(2 * 1024 * 1024 + 17, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 % 251);
        o.po.writeFile("JOHN/BERICHT.DOC", bytes);
    };
    const Run sendTheFile = [](Office &o) {
        test::SendAttachmentShown(o.s, "F:\\JOHN\\BERICHT.DOC", "Müller, Mary");
        return o.errorBox("Error in CopyFile: ");
    };
    QTest::newRow("attachment copy") << johnsFile << sendTheFile;
    QTest::newRow("attachment copy over an earlier one") << Prepare([=](Office &o) {
        johnsFile(o);
        o.po.writeFile("MARY/BERICHT.DOC", "die erste Fassung");
    }) << sendTheFile;
}

void TestWriteFaults::everyStepFails()
{
    QFETCH(Prepare, prepare);
    QFETCH(Run, run);

    // The operation done whole, without a fault.
    Snapshot before, after;
    {
        Office o;
        prepare(o);
        before = snapshot(o.po, true);
        const QString error = run(o);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        after = snapshot(o.po, true);
        QVERIFY2(after != before, "the operation changes nothing to look at");
        QVERIFY2(snapshot(o.po, false) == after, "the operation done whole leaves something beside the real names");
    }

    int failuresTried = 0;
    for (const auto &[step, stepName] : kSteps) {
        for (int nth = 1;; ++nth) {
            const QString where = QStringLiteral("%1 #%2").arg(QLatin1String(stepName)).arg(nth);
            Office o;
            prepare(o);
            o.po.fs().setFault(FileSystem::Fault{step, nth % 2 ? ENOSPC : EIO, nth});
            const QString error = run(o);
            if (o.po.fs().faultPending())
                break; // the operation calls this step fewer than nth times
            ++failuresTried;
            const Snapshot seen = snapshot(o.po, true);
            QVERIFY2(seen == before || seen == after,
                     qPrintable(where + ": a real name holds neither the old nor the new content"));
            if (error.isEmpty())
                QVERIFY2(seen == after, qPrintable(where + ": nothing was done, and nothing said"));
            else
                QVERIFY2(seen == before, qPrintable(where + ": \"" + error + "\" was said, but it was done"));

            // The next sweeps: the users' own directories, the outgoing
            // directory's at the next remote mail, the post office's.
            o.po.clock().set(QDateTime::currentDateTime().addSecs(37 * 3600));
            for (const char *user : {"JOHN", "MARY"}) {
                o.s.CurrentUserId = QString::fromLatin1(user);
                const QString swept = thrown([&] { store::RemoveStaleReservations(o.s, store::EnterPostOffice(o.s)); });
                QVERIFY2(swept.isEmpty(), qPrintable(where + ": " + swept));
            }
            QString swept = thrown([&] {
                const store::PostOffice office = store::EnterPostOffice(o.s);
                store::RemoveStaleRegistrations(o.s, office);
                store::RemoveStaleReservationsIn(o.s, office, "outgoing\\", o.po.fs().list("outgoing\\EMAIL*.*"));
            });
            QVERIFY2(swept.isEmpty(), qPrintable(where + ": " + swept));
            const Snapshot left = snapshot(o.po, false);
            QVERIFY2(left == seen,
                     qPrintable(where + ": left behind: " +
                                QStringList(left.keys()).filter(QRegularExpression("YT.$|YT./")).join(u", ")));
        }
    }
    QVERIFY2(failuresTried > 0, "no step of the operation failed");
    qInfo("%d failures tried", failuresTried);
}

QTEST_GUILESS_MAIN(TestWriteFaults)
#include "tst_writefaults.moc"
