// SPDX-License-Identifier: MIT
// Delivery and the store side of polling on a post office of realistic size:
// 5000 registered users, a recipient whose mailbox is empty, one with 998
// messages, and a user with 999 messages of which one is new. Delivery lists
// the recipient's directory once, whatever its size, so delivering into the
// full mailbox should cost about what delivering into the empty one does;
// the time of both is mostly the syncing of the new file. Each delivery is
// taken away again inside the measured loop, so that every round finds the
// mailbox as it was.
#include "platform/Dialogs.h"
#include "store/Delivery.h"
#include "store/PickUp.h"
#include "store/Records.h"
#include "store/Registry.h"
#include "support/TestPostOffice.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using test::TestPostOffice;

namespace {

constexpr int kUsers = 5000;

// Confirms every delivery without a word; anything else stops the benchmark.
class QuietDialogs : public platform::DialogServices
{
public:
    MsgResult messageBox(const QString &text, const QString &, MsgButtons, MsgIcon) override
    {
        if (text != u"Mitteilung versendet.")
            qFatal("unexpected box: %s", qPrintable(text));
        return MsgResult::Ok;
    }
    QString inputBox(const QString &prompt, const QString &, bool) override
    {
        qFatal("unexpected input box: %s", qPrintable(prompt));
    }
    void beep() override {}
};

QString userId(int n)
{
    return QStringLiteral("U%1").arg(n, 4, 10, QLatin1Char('0'));
}

QByteArray message(int n)
{
    return TestPostOffice::messageRecord("07-03-95", userId(n % kUsers + 1), QStringLiteral("Betreff %1").arg(n),
                                         QStringLiteral("Zeile 1\r\nZeile 2 mit \"Zitat\"\r\nZeile 3"));
}

} // namespace

class BenchDelivery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sendMail_data();
    void sendMail();
    void findNewMessage();
    void removeStaleReservations();

private:
    TestPostOffice m_po;
    QuietDialogs m_quiet;
    std::unique_ptr<Session> m_s;
};

void BenchDelivery::initTestCase()
{
    QElapsedTimer timer;
    timer.start();
    m_s = std::make_unique<Session>(platform::Services{m_po.fs(), m_quiet, m_po.clock(), m_po.env()});
    m_s->PostOfficeDir = m_po.session().PostOfficeDir;
    m_s->CurrentUserId = QStringLiteral("U0001");
    // The registry as start-up leaves it: sorted, the recipients at its end.
    QStringList registry;
    for (int n = 1; n <= kUsers; ++n)
        registry.append(RegistryLine(QStringLiteral("Nachname%1, Vorname").arg((n * 7919) % kUsers), userId(n)));
    registry.append(RegistryLine(QStringLiteral("Zuletzt, Leer"), QStringLiteral("EMPTY")));
    registry.append(RegistryLine(QStringLiteral("Zuletzt, Voll"), QStringLiteral("FULL")));
    registry.sort(Qt::CaseInsensitive);
    m_s->Registry = registry;

    m_po.makeDirectory("EMPTY");
    m_po.makeDirectory("FULL");
    m_po.makeDirectory("MAIL");
    for (int n = 1; n <= 998; ++n)
        m_po.writeFile("FULL/" + MessageFileName(n, n % 4 ? QStringLiteral("YMM") : QStringLiteral("YMF")), message(n));
    for (int n = 1; n <= 999; ++n)
        m_po.writeFile("MAIL/" + MessageFileName(n, n == 999 ? QStringLiteral("YMS") : QStringLiteral("YMM")),
                       message(n));
    qInfo("generated %d registry lines and 2 mailboxes in %lld ms", kUsers, static_cast<long long>(timer.elapsed()));
}

void BenchDelivery::sendMail_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("delivered");

    QTest::newRow("empty mailbox") << "Zuletzt, Leer"
                                   << "EMPTY/EMAIL001.YMS";
    QTest::newRow("998 messages") << "Zuletzt, Voll"
                                  << "FULL/EMAIL999.YMS";
}

void BenchDelivery::sendMail()
{
    QFETCH(QString, recipient);
    QFETCH(QString, delivered);
    const QString host = m_po.hostPath(delivered);
    const QString body = QStringLiteral("Guten Tag,\r\nhier ist \"die\" Nachricht.\r\nGruß");
    // As a window sends: the recipient resolved, the post office entered.
    QBENCHMARK
    {
        const std::optional<RegisteredUser> to = ResolveRecipient(*m_s, QString(), recipient);
        if (!to)
            QFAIL(qPrintable(recipient + " is not registered"));
        if (!SendMail(*m_s, EnterPostOffice(*m_s), *to, QStringLiteral("Betreff"), body).isDone())
            QFAIL(qPrintable(recipient + ": the delivery failed"));
        if (!QFile::remove(host))
            QFAIL(qPrintable(delivered + " was not delivered"));
    }
}

void BenchDelivery::findNewMessage()
{
    m_s->CurrentUserId = QStringLiteral("MAIL");
    QString found;
    QBENCHMARK
    {
        found = FindNewMessage(*m_s, EnterPostOffice(*m_s));
    }
    QCOMPARE(found, QStringLiteral("EMAIL999.YMS"));
}

void BenchDelivery::removeStaleReservations()
{
    // The hourly sweep over a full mailbox with nothing to remove.
    m_s->CurrentUserId = QStringLiteral("MAIL");
    QBENCHMARK
    {
        RemoveStaleReservations(*m_s, EnterPostOffice(*m_s));
    }
}

QTEST_GUILESS_MAIN(BenchDelivery)
#include "bench_delivery.moc"
