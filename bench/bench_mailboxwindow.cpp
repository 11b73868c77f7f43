// SPDX-License-Identifier: MIT
// The main window's list over a full mailbox: 999 messages from senders in a
// registry of 5000 users. Building the list reads three fields per message
// and shows two messages (the first line, then the last); removing lines one
// by one selects a neighbour and shows it each time. Both should grow
// linearly with the mailbox.
#include "compose/AddrBook.h"
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "store/PostOffice.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QListWidget>
#include <QTest>

using namespace parcelo;

namespace {

constexpr int kUsers = 5000;
constexpr int kMessages = 999;

QString userId(int n)
{
    return QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
}

} // namespace

class BenchMailBoxWindow : public QObject
{
    Q_OBJECT

    test::TestPostOffice m_po;
    WindowSet m_windows;
    std::unique_ptr<AddrBook> m_book;
    std::unique_ptr<MailBox> m_mailBox;

private slots:
    void initTestCase()
    {
        for (int n = 1; n <= kUsers; ++n)
            m_po.writeFile(userId(n) + QStringLiteral(".USR"),
                           test::TestPostOffice::registryRecord(QStringLiteral("Name %1, Vorname").arg(n)));
        m_po.makeDirectory(QStringLiteral("JOHN"));
        for (int n = 1; n <= kMessages; ++n)
            m_po.addMessage(QStringLiteral("JOHN"), QStringLiteral("EMAIL%1.YMM").arg(n, 3, 10, QLatin1Char('0')),
                            QStringLiteral("07-03-95"), userId((n * 37) % kUsers + 1),
                            QStringLiteral("Betreff %1").arg(n), QStringLiteral("Zeile\r\n").repeated(40));
        Session &s = m_po.session();
        s.windows = &m_windows;
        s.CurrentUserId = QStringLiteral("JOHN");
        s.NoConfirmOption = true;
        m_book = std::make_unique<AddrBook>(s);
        m_windows.addrBook = m_book.get();
        store::ScanRegistry(s, store::EnterPostOffice(s), [](const QString &, const QString &) {});
        m_book->FillFromRegistry();
        m_mailBox = std::make_unique<MailBox>(s);
        m_windows.mailBox = m_mailBox.get();
    }

    void buildList()
    {
        QBENCHMARK
        {
            m_mailBox->BuildMessageList(QStringLiteral("YMM"));
        }
        QCOMPARE(m_mailBox->MailList->count(), kMessages);
    }

    // The list built, then every line removed from the top, as DeleteMessage
    // does after each delete (the files stay; only the list changes). Less
    // buildList, this is the cost of the removals.
    void buildAndRemoveEveryLine()
    {
        QBENCHMARK
        {
            m_mailBox->BuildMessageList(QStringLiteral("YMM"));
            while (m_mailBox->MailList->count() > 0)
                m_mailBox->DeleteMessage();
        }
        QCOMPARE(m_mailBox->MailList->count(), 0);
    }

    void cleanupTestCase()
    {
        m_mailBox.reset();
        m_book.reset();
    }
};

QTEST_MAIN(BenchMailBoxWindow)
#include "bench_mailboxwindow.moc"
