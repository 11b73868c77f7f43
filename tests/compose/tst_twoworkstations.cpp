// SPDX-License-Identifier: MIT
// Two workstations on one post office, each with its own session and its own
// windows, in one process: John writes to Anna in his editor, Anna's polling
// lists the message, she answers it from her reply window and archives it,
// and John's polling lists the answer. Everything passes through the shared
// directory only, as between two machines.
#include "compose/AddrBook.h"
#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "session/Session.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace parcelo;
using namespace parcelo::test;

namespace {

// One workstation: its own drives, dialogs, clock and environment over the
// shared post office, a logged-in user and the windows start-up would load.
struct Workstation
{
    platform::FileSystem fs;
    FakeDialogs dialogs;
    platform::ManualClock clock{QDateTime(QDate(2026, 12, 20), QTime(9, 30, 0))};
    platform::FixedEnvironment env;
    Session s{platform::Services{fs, dialogs, clock, env}};
    WindowSet windows;
    std::unique_ptr<AddrBook> book;
    std::unique_ptr<MailBox> mb;

    Workstation(const QString &postOffice, const QString &id)
        : fs({{u'C', QStringLiteral("/")}, {u'P', postOffice}}, postOffice)
    {
        s.windows = &windows;
        s.CurrentUserId = id;
        s.PostOfficeDir = QStringLiteral("P:\\");
        s.FastMode = true;
        book = std::make_unique<AddrBook>(s);
        windows.addrBook = book.get();
        store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &file, const QString &error) {
            QFAIL(qPrintable(file + QStringLiteral(": ") + error));
        });
        s.CurrentUserName = store::GetUserName(s, id);
        book->FillFromRegistry();
        PrepareAddressBook(s);
        mb = std::make_unique<MailBox>(s);
        windows.mailBox = mb.get();
        mb->BuildMessageList(QStringLiteral("YMM"));
        mb->UpdateMailIcon();
        mb->show();
    }
    ~Workstation()
    {
        delete windows.editor;
        delete windows.reply;
        delete windows.distribution;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        mb.reset();
        book.reset();
    }

    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < mb->MailList->count(); ++i)
            out << mb->MailList->item(i)->text();
        return out;
    }
};

} // namespace

class TestTwoWorkstations : public QObject
{
    Q_OBJECT
private slots:
    void writeAnswerAndArchive();
};

void TestTwoWorkstations::writeAnswerAndArchive()
{
    TestPostOffice po('P');
    po.addUser("JOHN", "Miller, John");
    po.addUser("ANNA", QString::fromUtf8("Müller, Anna"));
    Workstation john(po.root(), "JOHN");
    Workstation anna(po.root(), "ANNA");

    // John writes.
    OpenEditorForNewMessage(john.s);
    Editor *editor = john.windows.editor;
    QVERIFY(editor);
    editor->MsgTo->setText(QString::fromUtf8("müller, anna"));
    editor->MsgSubj->setText(QString::fromUtf8("Grüße"));
    editor->MsgText->setPlainText(QString::fromUtf8("Ein \"Zitat\"\nund Äpfel"));
    john.dialogs.expectMessage("Mitteilung versendet.");
    QTest::mouseClick(editor->SendButton, Qt::LeftButton);
    QVERIFY2(john.dialogs.ok(), qPrintable(john.dialogs.report()));
    QVERIFY(!editor->isVisible()); // fast mode: hidden after the send
    QCOMPARE(po.readFile("ANNA/EMAIL001.YMS"), QByteArray("\"20-12-26\",\"JOHN\",\"Gr\xfc\xdf"
                                                          "e\",\"Ein \x7fZitat\x7f\r\nund \xc4pfel\"\r\n"));

    // Anna's polling lists it; she reads it.
    anna.mb->Timer1Timer();
    QCOMPARE(anna.lines().size(), 1);
    QVERIFY(anna.lines().at(0).startsWith(QString::fromUtf8("20/12/26 Miller, John         Grüße")));
    QCOMPARE(anna.mb->MsgText->toPlainText(), QString::fromUtf8("Ein \"Zitat\"\nund Äpfel"));

    // She answers and archives the answered message.
    OpenReplyForSelectedMessage(anna.s);
    Reply *reply = anna.windows.reply;
    QVERIFY(reply);
    QVERIFY(reply->isVisible());
    reply->ArchiveCheck->setChecked(true);
    reply->ReplyText->setPlainText("Danke!\nBis bald");
    anna.dialogs.expectMessage("Mitteilung versendet.");
    QTest::mouseClick(reply->SendButton, Qt::LeftButton);
    QVERIFY2(anna.dialogs.ok(), qPrintable(anna.dialogs.report()));
    QVERIFY(po.exists("ANNA/EMAIL001.YMF"));
    QVERIFY(!po.exists("ANNA/EMAIL001.YMM"));
    QCOMPARE(anna.lines().size(), 0);

    // John's main window went down to an icon when he opened the editor on
    // an empty list; he restores it and his polling lists the answer: the
    // same subject, from Anna.
    QVERIFY(john.mb->isMinimized());
    john.mb->showNormal();
    john.mb->Timer1Timer();
    QCOMPARE(john.lines().size(), 1);
    QVERIFY(john.lines().at(0).startsWith(QString::fromUtf8("20/12/26 Müller, Anna         Grüße")));
    QCOMPARE(john.mb->MsgText->toPlainText(), QString("Danke!\nBis bald"));
    QCOMPARE(po.readFile("JOHN/EMAIL001.YMM"), QByteArray("\"20-12-26\",\"ANNA\",\"Gr\xfc\xdf"
                                                          "e\",\"Danke!\r\nBis bald\"\r\n"));
}

QTEST_MAIN(TestTwoWorkstations)
#include "tst_twoworkstations.moc"
