// SPDX-License-Identifier: MIT
// Start-up on a post office of realistic size: 5000 registry files and a
// mailbox of 999 messages. Measures start-up from the first step to the main
// window being shown (registry scan, address book, options, main window with
// its list built), with the real windows on the offscreen platform.
//   QT_QPA_PLATFORM=offscreen bench_startup
#include "app/ProgramWindows.h"
#include "mainwindow/MailBox.h"
#include "startup/Startup.h"
#include "support/TestPostOffice.h"

#include <QApplication>
#include <QListWidget>
#include <QTest>

using namespace parcelo;
using namespace parcelo::test;

class BenchStartup : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void startUp();

private:
    std::unique_ptr<TestPostOffice> m_po;
};

void BenchStartup::initTestCase()
{
    m_po = std::make_unique<TestPostOffice>();
    for (int i = 1; i <= 5000; ++i)
        m_po->writeFile(QStringLiteral("U%1.USR").arg(i, 4, 10, QLatin1Char('0')),
                        TestPostOffice::registryRecord(QStringLiteral("Nachname%1, Vorname").arg(i)));
    m_po->addUser("JOHN", "Miller, John");
    for (int n = 1; n <= 999; ++n)
        m_po->addMessage("JOHN", QStringLiteral("EMAIL%1.YMM").arg(n, 3, 10, QLatin1Char('0')), "19-12-26",
                         QStringLiteral("U%1").arg(n * 5, 4, 10, QLatin1Char('0')),
                         QStringLiteral("Betreff Nummer %1").arg(n), QStringLiteral("Text\r\n").repeated(20));
}

void BenchStartup::startUp()
{
    QBENCHMARK
    {
        Session s(m_po->services());
        s.sys.fs.changeDrive(m_po->drive());
        s.sys.fs.changeDirectory(QStringLiteral("\\"));
        m_po->env().set("USR", "JOHN");
        ProgramWindows windows(s);
        QCOMPARE(startup::Main(s, windows), startup::StartupResult::MainWindowShown);
        QCOMPARE(windows.windows().mailBox->MailList->count(), 999);
        QCOMPARE(s.Registry.size(), 5000); // the own entry leaves the address book
        QCoreApplication::processEvents();
    }
}

QTEST_MAIN(BenchStartup)
#include "bench_startup.moc"
