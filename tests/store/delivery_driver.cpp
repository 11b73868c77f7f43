// SPDX-License-Identifier: MIT
// The delivery driver: one workstation that sends a run of messages to one
// recipient, for the load test that starts several of them against one post
// office at once. It builds a session the way the program does (drive P on
// the given directory, the registry scanned from the post office) and calls
// SendMail in a loop. Its boxes answer themselves: confirmations and
// full-mailbox refusals are counted, anything else is printed and makes the
// driver exit with 1.
//
//   delivery_driver [--each] HOSTDIR RECIPIENT COUNT SENDER [BARRIER]
//
// With BARRIER it waits until that file exists before the first delivery, so
// that every driver begins at the same moment. On standard output it prints
// "ready" once the registry is loaded, and "confirmed N" and "full N" at the
// end. With --each it also prints "sent I" (flushed) as soon as message I has
// been confirmed, so that a test that kills it knows which ones were.
#include "DeliveryDriverBody.h"
#include "support/DriverWorkstation.h"
#include "support/ShownOutcome.h"

#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/PostOffice.h"
#include "store/Registry.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

#include <cstdio>

using namespace parcelo;
using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

namespace {

class CountingDialogs : public platform::DialogServices
{
public:
    int confirmed = 0;
    int full = 0;
    int other = 0;

    MsgResult messageBox(const QString &text, const QString &title, MsgButtons, MsgIcon) override
    {
        if (text == u"Mitteilung versendet.")
            ++confirmed;
        else if (text.endsWith(u"'s Mailbox is Full"))
            ++full;
        else
            unexpected(QStringLiteral("message box \"%1\" (title \"%2\")").arg(text, title));
        return MsgResult::Ok;
    }
    QString inputBox(const QString &prompt, const QString &, bool) override
    {
        unexpected(QStringLiteral("input box \"%1\"").arg(prompt));
        return QString();
    }
    void beep() override { unexpected(QStringLiteral("beep")); }

    void unexpected(const QString &what)
    {
        ++other;
        std::fprintf(stderr, "delivery_driver: %s\n", qPrintable(what));
    }
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    const bool each = args.size() > 1 && args.at(1) == u"--each";
    if (each)
        args.removeAt(1);
    bool countOk = false;
    const int count = args.size() >= 5 ? args.at(3).toInt(&countOk) : 0;
    if (args.size() < 5 || args.size() > 6 || !countOk) {
        std::fprintf(stderr, "usage: delivery_driver [--each] HOSTDIR RECIPIENT COUNT SENDER [BARRIER]\n");
        return 2;
    }
    const QString recipient = args.at(2);
    const QString sender = args.at(4);

    CountingDialogs dialogs;
    test::DriverWorkstation workstation(args.at(1), args.mid(1), dialogs, sender);
    Session &s = workstation.s;

    try {
        store::ScanRegistry(s, store::EnterPostOffice(s), [&](const QString &fileName, const QString &errorText) {
            dialogs.unexpected(QStringLiteral("registry file %1: %2").arg(fileName, errorText));
        });
    } catch (const platform::SystemError &e) {
        std::fprintf(stderr, "delivery_driver: cannot scan the registry: %s\n", qPrintable(e.text()));
        return 1;
    }

    // The load test waits for this line from every driver before it lets
    // them go.
    std::printf("ready\n");
    std::fflush(stdout);

    if (args.size() == 6) {
        QDeadlineTimer patience(120 * 1000);
        while (!QFileInfo::exists(args.at(5))) {
            if (patience.hasExpired()) {
                std::fprintf(stderr, "delivery_driver: the barrier %s never came\n", qPrintable(args.at(5)));
                return 1;
            }
            QThread::msleep(2);
        }
    }

    for (int i = 1; i <= count; ++i) {
        const int confirmedBefore = dialogs.confirmed;
        test::SendMailShown(s, {}, recipient, test::DriverSubject(sender, i), test::DriverBody(sender, i));
        if (each && dialogs.confirmed > confirmedBefore) {
            std::printf("sent %d\n", i);
            std::fflush(stdout);
        }
    }

    std::printf("confirmed %d\nfull %d\n", dialogs.confirmed, dialogs.full);
    return dialogs.other == 0 ? 0 : 1;
}
