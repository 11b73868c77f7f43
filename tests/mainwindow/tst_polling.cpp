// SPDX-License-Identifier: MIT
// New-mail polling through the main window's Timer1, tick by tick: what a new
// message does to the list, the files, the caption and the timer while the
// window is open, minimized, busy behind the editor or showing the archive;
// the notice box and its 20 seconds (also across midnight); errors; a tick
// that would start inside another one.
#include "MailBoxFixture.h"
#include "compose/Editor.h"

#include "store/Delivery.h"
#include "store/PostOffice.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace parcelo;
using namespace parcelo::test;
using platform::MsgResult;

namespace {

const QString kNotice = QStringLiteral("Sie haben neue Post!\rWollen Sie sie jetzt lesen?");

QDateTime at(int h, int m, int s)
{
    return QDateTime(QDate(2026, 12, 20), QTime(h, m, s));
}

// Dialogs whose message box stays open for half a minute, during which the
// timer fires once more, as it does in the nested event loop of a real box.
class NestedTickDialogs : public FakeDialogs
{
public:
    MailBox *mb = nullptr;
    platform::ManualClock *clock = nullptr;
    platform::MsgResult messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon) override
    {
        if (MailBox *box = std::exchange(mb, nullptr)) {
            const OpenBox open(*this); // as a real box is, while it waits for the answer
            clock->advanceSeconds(30);
            box->Timer1Timer();
        }
        return FakeDialogs::messageBox(text, title, buttons, icon);
    }
};

} // namespace

class TestPolling : public QObject
{
    Q_OBJECT
private slots:
    void openWindowPicksUpOneMessagePerTick();
    void intervalAfterAnEmptyTick_data();
    void intervalAfterAnEmptyTick();
    void minimizedAnnounces_data();
    void minimizedAnnounces();
    void noticeAnsweredAfterARestore_data();
    void noticeAnsweredAfterARestore();
    void noticeEveryTwentySeconds();
    void noticeAcrossMidnight();
    void busyBehindTheEditor();
    void archiveShown_data();
    void archiveShown();
    void longestNamePickedUp();
    void errorShownOnceWhileItRepeats();
    void noTickInsideATick();
    void staleReservationsSwept();
    void noPickUpUnderAQuestion();
    void noPickUpUnderAModalWindow();
    void takenNumberGetsAFreeOne();
    void stuckMessagePassedOver();
    void messageTheOtherWorkstationTakes();
    void pickUpPassesOverWhatIsNoFile();
    void stuckMessagesTriedAtEveryTick();
    void stuckMessageAnnouncedWhileMinimized();
};

void TestPolling::openWindowPicksUpOneMessagePerTick()
{
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Alt");
    MailBox &mb = f.open();
    mb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mb));
    f.po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", QString::fromUtf8("Grüße"), "Ein \"Zitat\"");
    f.po.addMessage("JOHN", "EMAIL003.YMS", "19-12-26", "MARY", "Zwei", "b");
    f.po.addMessage("JOHN", "EMAIL004.YMS", "19-12-26", "MARY", "Drei", "c");

    for (int tick = 1; tick <= 3; ++tick) {
        mb.Timer1Timer();
        QCOMPARE(mb.Timer1->interval(), 100);
        QCOMPARE(f.lines().size(), 1 + tick);
        QCOMPARE(mb.MailList->currentRow(), tick);
    }
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    for (const char *name : {"EMAIL002", "EMAIL003", "EMAIL004"}) {
        QVERIFY(f.po.exists(QString("JOHN/%1.YMM").arg(name)));
        QVERIFY(!f.po.exists(QString("JOHN/%1.YMS").arg(name)));
    }
    QCOMPARE(f.selectedFile(), QString("EMAIL004.YMM"));
    QCOMPARE(mb.MsgText->toPlainText(), QString("c"));
    QVERIFY(f.s().MailWaiting);
    QVERIFY(mb.FilePrint->isEnabled());
    QVERIFY(mb.ReplyButton->isEnabled());
    // The line of the message with an umlaut and a quote reads as stored.
    QVERIFY(f.lines().at(1).startsWith(QString::fromUtf8("19/12/26 Müller, Mary         Grüße")));
}

void TestPolling::intervalAfterAnEmptyTick_data()
{
    QTest::addColumn<bool>("slow");
    QTest::addColumn<int>("interval");
    QTest::newRow("every 5 seconds") << false << 5000;
    QTest::newRow("slow polling") << true << 60000;
}

void TestPolling::intervalAfterAnEmptyTick()
{
    QFETCH(bool, slow);
    MailBoxFixture f;
    f.s().SlowPolling = slow;
    MailBox &mb = f.open();
    mb.show();
    mb.Timer1->start(100);
    mb.Timer1Timer();
    QTEST(mb.Timer1->interval(), "interval");
    QVERIFY(mb.Timer1->isActive());
    QCOMPARE(f.lines().size(), 0);
}

// Minimized: the file is left as it is; the caption says so, and the notice
// box comes when the user wants it. Yes restores the window.
void TestPolling::minimizedAnnounces_data()
{
    QTest::addColumn<bool>("popUp");
    QTest::addColumn<int>("answer"); // -1: no box expected
    QTest::newRow("notice answered No") << true << int(MsgResult::No);
    QTest::newRow("notice answered Yes") << true << int(MsgResult::Yes);
    QTest::newRow("no notice wanted") << false << -1;
}

void TestPolling::minimizedAnnounces()
{
    QFETCH(bool, popUp);
    QFETCH(int, answer);
    MailBoxFixture f;
    f.s().PopUpOption = popUp;
    f.po.clock().set(at(10, 0, 0));
    MailBox &mb = f.open();
    mb.showMinimized();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");
    if (answer >= 0)
        f.po.dialogs().expectMessage(kNotice, MsgResult(answer));

    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(f.po.exists("JOHN/EMAIL001.YMS"));
    QCOMPARE(f.lines().size(), 0);
    QCOMPARE(f.po.dialogs().beeps(), answer >= 0 ? 1 : 0);
    if (answer >= 0) {
        const ShownBox &box = f.po.dialogs().shown().at(1);
        QCOMPARE(box.title, QString("Parcelo"));
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(box.buttons, MsgButtons::YesNo);
    }
    if (answer == int(MsgResult::Yes)) {
        QVERIFY(!mb.isMinimized());
        // The next tick picks the message up.
        mb.Timer1Timer();
        QVERIFY(f.po.exists("JOHN/EMAIL001.YMM"));
        QCOMPARE(f.lines().size(), 1);
    } else {
        QVERIFY(mb.isMinimized());
        QCOMPARE(mb.windowTitle(), QString("Sie Haben Neue Post"));
    }
}

// The user restores the window while the notice is still up and answers it
// then: the window is open, so its caption is the mailbox's, not the icon
// title of a minimized one.
void TestPolling::noticeAnsweredAfterARestore_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("answered No") << int(MsgResult::No);
    QTest::newRow("answered Yes") << int(MsgResult::Yes);
}

void TestPolling::noticeAnsweredAfterARestore()
{
    QFETCH(int, answer);
    MailBoxFixture f;
    f.s().PopUpOption = true;
    f.po.clock().set(at(10, 0, 0));
    MailBox &mb = f.open();
    mb.showMinimized();
    QCOMPARE(mb.windowTitle(), QString("Keine Post"));
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");
    f.po.dialogs().expectMessage(kNotice, MsgResult(answer));
    f.po.dialogs().whileNextBoxIsUp([&] { mb.showNormal(); });

    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(!mb.isMinimized());
    QCOMPARE(mb.windowTitle(), QString("Mailbox (John Miller)"));
    // The next tick takes the message into the open window.
    mb.Timer1Timer();
    QVERIFY(f.po.exists("JOHN/EMAIL001.YMM"));
    QCOMPARE(f.lines().size(), 1);
    QCOMPARE(mb.windowTitle(), QString("Mailbox (John Miller)"));
}

void TestPolling::noticeEveryTwentySeconds()
{
    MailBoxFixture f;
    f.s().PopUpOption = true;
    MailBox &mb = f.open();
    mb.showMinimized();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");

    // (time of the tick, whether a notice comes)
    const QList<std::pair<QDateTime, bool>> ticks = {{at(10, 0, 0), true},   {at(10, 0, 5), false},
                                                     {at(10, 0, 20), false}, {at(10, 0, 21), true},
                                                     {at(10, 0, 41), false}, {at(10, 0, 42), true}};
    for (const auto &[time, notice] : ticks) {
        f.po.clock().set(time);
        if (notice)
            f.po.dialogs().expectMessage(kNotice, MsgResult::No);
        mb.Timer1Timer();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(time.toString() + ": " + f.po.dialogs().report()));
        QCOMPARE(mb.windowTitle(), QString("Sie Haben Neue Post"));
    }
    QCOMPARE(mb.LastPopUpTime, 10 * 3600 + 42);
}

// The 20 seconds are counted in seconds since midnight: after midnight the
// clock starts again below a time remembered late the day before, and no box
// comes until it passes that time; the caption changes all the same.
void TestPolling::noticeAcrossMidnight()
{
    MailBoxFixture f;
    f.s().PopUpOption = true;
    MailBox &mb = f.open();
    mb.showMinimized();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");
    f.po.clock().set(at(23, 59, 50));
    f.po.dialogs().expectMessage(kNotice, MsgResult::No);
    mb.Timer1Timer();
    mb.setWindowTitle("Keine Post");

    f.po.clock().set(QDateTime(QDate(2026, 12, 21), QTime(0, 0, 30)));
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(mb.windowTitle(), QString("Sie Haben Neue Post"));
    QCOMPARE(mb.LastPopUpTime, 23 * 3600 + 59 * 60 + 50);
}

void TestPolling::busyBehindTheEditor()
{
    MailBoxFixture f;
    f.s().PopUpOption = true;
    f.po.clock().set(at(10, 0, 0));
    MailBox &mb = f.open();
    mb.showMinimized();
    mb.setWindowTitle("Keine Post");
    Editor &editor = LoadEditor(f.s());
    editor.show();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");

    mb.Timer1Timer();
    QCOMPARE(mb.windowTitle(), QString("Keine Post"));
    QVERIFY(f.po.dialogs().shown().isEmpty());

    editor.showMinimized();
    f.po.dialogs().expectMessage(kNotice, MsgResult::No);
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(mb.windowTitle(), QString("Sie Haben Neue Post"));
    UnloadEditor(f.s());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// While the archive is shown the new message becomes a mailbox message, but
// the list keeps showing the archive. The commands on the selected message
// follow the list: an empty archive leaves them disabled, though the mailbox
// had a message shown before the switch.
void TestPolling::archiveShown_data()
{
    QTest::addColumn<bool>("archived"); // the archive holds a message
    QTest::newRow("archive with a message") << true;
    QTest::newRow("empty archive") << false;
}

void TestPolling::archiveShown()
{
    QFETCH(bool, archived);
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Gelesen");
    if (archived)
        f.message("EMAIL003.YMF", "Archiviert");
    MailBox &mb = f.open();
    mb.show();
    mb.SwitchView("YMF");
    f.po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", "Neu", "n");

    mb.Timer1Timer();
    QVERIFY(f.po.exists("JOHN/EMAIL002.YMM"));
    QCOMPARE(f.lines().size(), archived ? 1 : 0);
    QCOMPARE(f.selectedFile(), archived ? QString("EMAIL003.YMF") : QString());
    QVERIFY(f.s().MailWaiting);
    for (QWidget *b : {static_cast<QWidget *>(mb.ReplyButton), static_cast<QWidget *>(mb.ArcButton),
                       static_cast<QWidget *>(mb.DelButton)})
        QVERIFY2(b->isEnabled() == archived, qPrintable(b->objectName()));
    for (QAction *a : {mb.ID_DELETE, mb.FilePrint}) // ID_SAVE is hidden here, and so disabled
        QVERIFY2(a->isEnabled() == archived, qPrintable(a->objectName()));
    QCOMPARE(mb.windowIcon().cacheKey(), mb.MailFiles.cacheKey());
    QCOMPARE(mb.Timer1->interval(), 100);
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
}

// A claim is longer than the name it claims: a new message of the longest
// name a directory entry takes (255 bytes) still comes in at one tick,
// under its own name, without a box.
void TestPolling::longestNamePickedUp()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    mb.show();
    const QString stem = QString(249, u'N') + QString::fromUtf8("ä");
    f.po.addMessage("JOHN", stem + ".YMS", "19-12-26", "MARY", "Lang", "l");

    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(QDir(f.po.hostPath("JOHN")).entryList(QDir::Files | QDir::Hidden), QStringList{stem + ".YMM"});
    QCOMPARE(f.lines().size(), 1);
    QCOMPARE(f.selectedFile(), stem + ".YMM");
    QCOMPARE(mb.MsgText->toPlainText(), QString("l"));
}

// A failure that repeats at every tick is shown once, until it changes or
// goes away; then it is shown again.
void TestPolling::errorShownOnceWhileItRepeats()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    mb.show();
    QDir(f.po.hostPath("JOHN")).removeRecursively();

    f.po.dialogs().expectMessage("Error in Timer1: ");
    mb.Timer1Timer();
    mb.Timer1Timer();
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY2(f.po.dialogs().messages().at(0).endsWith("\r\rPath: F:\\\rFile name: "),
             qPrintable(f.po.dialogs().messages().at(0)));

    f.po.makeDirectory("JOHN");
    mb.Timer1Timer();
    QDir(f.po.hostPath("JOHN")).removeRecursively();
    f.po.dialogs().expectMessage("Error in Timer1: ");
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(f.po.dialogs().messages().size(), 2);
}

// The timer fires while the notice box is open; that tick must not run.
void TestPolling::noTickInsideATick()
{
    TestPostOffice po;
    NestedTickDialogs dialogs;
    po.addUser("JOHN", "Miller, John");
    po.addUser("MARY", "Müller, Mary");
    Session s({po.fs(), dialogs, po.clock(), po.env()});
    WindowSet windows;
    s.windows = &windows;
    s.CurrentUserId = "JOHN";
    s.PopUpOption = true;
    store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &, const QString &) {});
    MailBox mb(s);
    windows.mailBox = &mb;
    mb.BuildMessageList("YMM");
    mb.showMinimized();
    po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");
    dialogs.mb = &mb;
    dialogs.clock = &po.clock();
    // One box: a tick inside it would stack a second notice on the first.
    po.clock().set(at(10, 0, 0));
    dialogs.expectMessage(kNotice, MsgResult::No);
    mb.Timer1Timer();
    QVERIFY2(dialogs.ok(), qPrintable(dialogs.report()));
    QCOMPARE(dialogs.beeps(), 1);
    QVERIFY(!dialogs.mb); // the box was shown and a tick came while it was open
}

void TestPolling::staleReservationsSwept()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    mb.show();
    f.po.makeDirectory("JOHN/EMAIL005.YTM");
    f.po.writeFile("JOHN/EMAIL005.YTM/EMAIL005.YMS", "\"half");
    f.po.makeDirectory("JOHN/EMAIL006.YTM");
    f.po.writeFile("JOHN/.Pref.yma.3f2a.YTW", "\"half");
    f.po.writeFile("JOHN/.Pref.yma.77b1.YTW", "\"half");
    // Left by registrations that stopped, in the post office itself.
    f.po.makeDirectory("NEU.YTU");
    f.po.writeFile("NEU.YTU/neu.USR", "\"Neu");
    f.po.makeDirectory("ALT.YTU");
    f.po.writeFile(".ANNA.USR.09c4.YTW", "\"An");
    f.po.writeFile(".ANNA.USR.d00d.YTW", "\"An");
    // The old ones were last touched 37 hours before the clock, the others a
    // minute before.
    for (const char *p : {"JOHN/EMAIL005.YTM/EMAIL005.YMS", "JOHN/EMAIL005.YTM", "JOHN/.Pref.yma.3f2a.YTW",
                          "NEU.YTU/neu.USR", "NEU.YTU", ".ANNA.USR.09c4.YTW"})
        f.po.setAge(p, 37 * 3600);
    for (const char *p : {"JOHN/EMAIL006.YTM", "JOHN/.Pref.yma.77b1.YTW", "ALT.YTU", ".ANNA.USR.d00d.YTW"})
        f.po.setAge(p, 60);

    mb.Timer1Timer();
    for (const char *p : {"JOHN/EMAIL005.YTM", "JOHN/.Pref.yma.3f2a.YTW", "NEU.YTU", ".ANNA.USR.09c4.YTW"})
        QVERIFY2(!f.po.exists(p), p);
    for (const char *p : {"JOHN/EMAIL006.YTM", "JOHN/.Pref.yma.77b1.YTW", "ALT.YTU", ".ANNA.USR.d00d.YTW"})
        QVERIFY2(f.po.exists(p), p);
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
}

// A message that arrives while "Markierte Datei löschen?" is open must not
// become the selected message that the answer then deletes.
void TestPolling::noPickUpUnderAQuestion()
{
    TestPostOffice po;
    NestedTickDialogs dialogs;
    po.addUser("JOHN", "Miller, John");
    po.addUser("MARY", "Müller, Mary");
    po.addMessage("JOHN", "EMAIL001.YMM", "19-12-26", "MARY", "Alt", "a");
    Session s({po.fs(), dialogs, po.clock(), po.env()});
    WindowSet windows;
    s.windows = &windows;
    s.CurrentUserId = "JOHN";
    store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &, const QString &) {});
    MailBox mb(s);
    windows.mailBox = &mb;
    mb.BuildMessageList("YMM");
    mb.show();
    po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", "Neu", "n");
    dialogs.mb = &mb;
    dialogs.clock = &po.clock();
    dialogs.expectMessage("Markierte Datei löschen?", MsgResult::Yes);

    mb.DeleteL();
    QVERIFY2(dialogs.ok(), qPrintable(dialogs.report()));
    QVERIFY(!dialogs.mb); // a tick came while the question was open
    QVERIFY(!po.exists("JOHN/EMAIL001.YMM"));
    QVERIFY(po.exists("JOHN/EMAIL002.YMS"));
    // The next tick after the answer takes the new message in.
    mb.Timer1Timer();
    QVERIFY(po.exists("JOHN/EMAIL002.YMM"));
    QCOMPARE(mb.MailList->count(), 1);
}

// A modal window (the address book a send opens, the options, the attach
// dialog) waits for its answer in a nested event loop like a box does: the
// tick takes nothing in while it is up, and the first tick after it takes the
// message.
void TestPolling::noPickUpUnderAModalWindow()
{
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Alt");
    MailBox &mb = f.open();
    mb.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mb));
    f.po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", "Neu", "n");

    QDialog modal(&mb);
    modal.setModal(true);
    modal.show();
    QVERIFY(QTest::qWaitForWindowExposed(&modal));
    QCOMPARE(QApplication::activeModalWidget(), &modal);
    mb.Timer1Timer();
    QVERIFY(f.po.exists("JOHN/EMAIL002.YMS"));
    QCOMPARE(f.lines().size(), 1);

    modal.hide();
    mb.Timer1Timer();
    QVERIFY(f.po.exists("JOHN/EMAIL002.YMM"));
    QCOMPARE(f.lines().size(), 2);
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
}

// Archived messages on every number from `from` to 999, so that no number is
// free: a new message whose mailbox name is taken then cannot come in.
void takeEveryNumberFrom(MailBoxFixture &f, int from)
{
    for (int n = from; n <= 999; ++n)
        f.po.writeFile(QString("JOHN/EMAIL%1.YMF").arg(n, 3, 10, QChar(u'0')), "archiviert\r\n");
}

// A new message whose number two deliveries took (its mailbox name is there
// already) comes in under the first free number, listed and selected.
void TestPolling::takenNumberGetsAFreeOne()
{
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Schon da");
    MailBox &mb = f.open();
    mb.show();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Doppelt", "d");

    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(f.lines().size(), 2);
    QCOMPARE(f.selectedFile(), QString("EMAIL002.YMM"));
    QCOMPARE(mb.MsgText->toPlainText(), QString("d"));
    QCOMPARE(f.po.readFile("JOHN/EMAIL001.YMM"), TestPostOffice::messageRecord("07-03-95", "MARY", "Schon da", "Text"));
    QVERIFY(!f.po.exists("JOHN/EMAIL001.YMS"));
}

// A new message whose pick-up fails (its number is taken as .YMM already and
// no number is free) is reported and passed over, so the next one still
// comes.
void TestPolling::stuckMessagePassedOver()
{
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Schon da");
    takeEveryNumberFrom(f, 3);
    MailBox &mb = f.open();
    mb.show();
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Doppelt", "d");
    f.po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", "Danach", "x");
    f.po.dialogs().expectMessage("Error in Timer1: ");

    mb.Timer1Timer();
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(f.po.dialogs().messages().at(0).endsWith("\rFile name: EMAIL001.YMS"));
    QVERIFY(f.po.exists("JOHN/EMAIL002.YMM"));
    QCOMPARE(f.lines().size(), 2);
    // Nothing was replaced.
    QCOMPARE(f.po.readFile("JOHN/EMAIL001.YMM"), TestPostOffice::messageRecord("07-03-95", "MARY", "Schon da", "Text"));
    QVERIFY(f.po.exists("JOHN/EMAIL001.YMS"));
}

// The user's other workstation claimed a message and stopped before it took
// it in: this one shows no box for it, and the hourly sweep that finds the
// claim again gives it back as a new message; the next tick takes it in.
void TestPolling::messageTheOtherWorkstationTakes()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    mb.show();
    f.po.writeFile("JOHN/EMAIL001.YTP5EED1234", TestPostOffice::messageRecord("19-12-26", "MARY", "Drüben", "d"));
    f.po.addMessage("JOHN", "EMAIL002.YMS", "19-12-26", "MARY", "Hier", "h");

    mb.Timer1Timer();
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(f.po.exists("JOHN/EMAIL001.YTP5EED1234"));
    QVERIFY(f.po.exists("JOHN/EMAIL002.YMM"));
    QCOMPARE(f.lines().size(), 1);

    // The next hourly sweep.
    f.po.clock().advanceSeconds(3600);
    mb.Timer1Timer();
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(f.po.exists("JOHN/EMAIL001.YMM"));
    QVERIFY(!f.po.exists("JOHN/EMAIL001.YTP5EED1234"));
    QCOMPARE(f.lines().size(), 2);
}

// Entries under a new message's name that are no file (a FIFO, a directory,
// a link) are no message: polling passes them over without a box and leaves
// them where they are (taken in, each showed "Error in AddMessage: " at every
// fill and could never be removed), and the message behind them comes in.
void TestPolling::pickUpPassesOverWhatIsNoFile()
{
    MailBoxFixture f;
    f.message("EMAIL001.YMM", "Schon da");
    MailBox &mb = f.open();
    mb.show();
    QCOMPARE(::mkfifo(QFile::encodeName(f.po.hostPath("JOHN/EMAIL002.YMS")).constData(), 0666), 0);
    f.po.makeDirectory("JOHN/EMAIL003.YMS");
    f.po.addMessage("JOHN", "EMAIL009.YMM", "19-12-26", "MARY", "Anderswo", "y");
    QCOMPARE(::symlink("EMAIL009.YMM", QFile::encodeName(f.po.hostPath("JOHN/EMAIL004.YMS")).constData()), 0);
    f.po.addMessage("JOHN", "EMAIL005.YMS", "19-12-26", "MARY", "Danach", "x");

    ::alarm(10); // a FIFO opened the plain way would wait here for good
    mb.Timer1Timer();
    mb.Timer1Timer();
    ::alarm(0);
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QVERIFY(f.po.dialogs().messages().isEmpty());
    QCOMPARE(f.lines().size(), 2);
    QVERIFY(f.lines().at(1).endsWith("EMAIL005.YMM"));
    QCOMPARE(mb.MsgText->toPlainText(), QString("x"));
    QVERIFY(QFileInfo(f.po.hostPath("JOHN/EMAIL002.YMS")).exists());
    QVERIFY(QFileInfo(f.po.hostPath("JOHN/EMAIL003.YMS")).isDir());
    QVERIFY(QFileInfo(f.po.hostPath("JOHN/EMAIL004.YMS")).isSymLink());
    QVERIFY(!f.po.exists("JOHN/EMAIL002.YMM") && !f.po.exists("JOHN/EMAIL003.YMM") &&
            !f.po.exists("JOHN/EMAIL004.YMM"));
}

// Messages whose pick-up fails (their numbers taken by stray .YMM files, no
// number free) are
// tried again at every tick, after the next new message, so that neither
// they nor the messages behind them wait; each failure is shown once while
// it repeats, also in the ticks that pick up another message between two
// failing tries.
void TestPolling::stuckMessagesTriedAtEveryTick()
{
    MailBoxFixture f;
    MailBox &mb = f.open();
    mb.show();
    f.po.writeFile("JOHN/EMAIL001.YMM", "stray\r\n");
    f.po.writeFile("JOHN/EMAIL003.YMM", "stray\r\n");
    takeEveryNumberFrom(f, 5);
    for (int n = 1; n <= 4; ++n)
        f.po.addMessage("JOHN", QString("EMAIL%1.YMS").arg(n, 3, 10, QChar(u'0')), "19-12-26", "MARY",
                        QString("Nummer %1").arg(n), "t");
    const QByteArray held = f.po.readFile("JOHN/EMAIL001.YMS");

    struct Tick
    {
        const char *strayRemoved; // before the tick
        const char *failureShown; // the file name of the box the tick shows
        QStringList listed;       // the list after the tick
        int interval;
    };
    const QList<Tick> ticks = {
        {nullptr, "EMAIL001.YMS", {}, 5000},
        {nullptr, nullptr, {"EMAIL002.YMM"}, 100},
        {nullptr, "EMAIL003.YMS", {"EMAIL002.YMM"}, 5000},
        {nullptr, nullptr, {"EMAIL002.YMM", "EMAIL004.YMM"}, 100},
        {nullptr, nullptr, {"EMAIL002.YMM", "EMAIL004.YMM"}, 5000},
        {"EMAIL003.YMM", nullptr, {"EMAIL002.YMM", "EMAIL004.YMM", "EMAIL003.YMM"}, 100},
        {"EMAIL001.YMM", nullptr, {"EMAIL002.YMM", "EMAIL004.YMM", "EMAIL003.YMM", "EMAIL001.YMM"}, 100},
        {nullptr, nullptr, {"EMAIL002.YMM", "EMAIL004.YMM", "EMAIL003.YMM", "EMAIL001.YMM"}, 5000},
    };
    int boxes = 0;
    for (int i = 0; i < ticks.size(); ++i) {
        const Tick &t = ticks.at(i);
        const QByteArray tick = QByteArray("tick ") + QByteArray::number(i + 1);
        if (t.strayRemoved)
            QVERIFY(QFile::remove(f.po.hostPath(QString("JOHN/") + t.strayRemoved)));
        if (t.failureShown) {
            f.po.dialogs().expectMessage("Error in Timer1: ");
            ++boxes;
        }
        mb.Timer1Timer();
        QVERIFY2(f.po.dialogs().ok(), (tick + ": " + f.po.dialogs().report().toUtf8()).constData());
        QCOMPARE(f.po.dialogs().messages().size(), boxes);
        if (t.failureShown)
            QVERIFY2(f.po.dialogs().messages().last().endsWith(QString("\rFile name: ") + t.failureShown),
                     tick.constData());
        QStringList listed;
        for (const QString &line : f.lines())
            listed << line.mid(60);
        QVERIFY2(listed == t.listed, (tick + ": " + listed.join(' ').toUtf8()).constData());
        QVERIFY2(mb.Timer1->interval() == t.interval, tick.constData());
    }
    QCOMPARE(f.selectedFile(), QString("EMAIL001.YMM"));
    QCOMPARE(f.po.readFile("JOHN/EMAIL001.YMM"), held);
    QVERIFY(!f.po.exists("JOHN/EMAIL001.YMS"));
    QVERIFY(!f.po.exists("JOHN/EMAIL003.YMS"));
}

// A waiting message is announced while the window is minimized, also one
// whose pick-up failed before; restored, its failure is not shown again while
// it goes on, and once its number is free it comes in.
void TestPolling::stuckMessageAnnouncedWhileMinimized()
{
    MailBoxFixture f;
    f.s().PopUpOption = true;
    f.po.clock().set(at(10, 0, 0));
    MailBox &mb = f.open();
    mb.show();
    f.po.writeFile("JOHN/EMAIL001.YMM", "stray\r\n");
    takeEveryNumberFrom(f, 2);
    f.po.addMessage("JOHN", "EMAIL001.YMS", "19-12-26", "MARY", "Neu", "n");
    f.po.dialogs().expectMessage("Error in Timer1: ");
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));

    mb.showMinimized();
    mb.setWindowTitle("Keine Post");
    f.po.clock().set(at(10, 0, 30));
    f.po.dialogs().expectMessage(kNotice, MsgResult::No);
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(mb.windowTitle(), QString("Sie Haben Neue Post"));
    QCOMPARE(f.po.dialogs().beeps(), 1);
    QVERIFY(f.po.exists("JOHN/EMAIL001.YMS"));

    mb.showNormal();
    mb.Timer1Timer();
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
    QCOMPARE(f.po.dialogs().messages().size(), 2);
    QVERIFY(QFile::remove(f.po.hostPath("JOHN/EMAIL001.YMM")));
    mb.Timer1Timer();
    QCOMPARE(f.lines().size(), 1);
    QCOMPARE(f.selectedFile(), QString("EMAIL001.YMM"));
    QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
}

QTEST_MAIN(TestPolling)
#include "tst_polling.moc"
