// New-mail polling: the main window's Timer1. While the window is open each
// new message (.YMS) is renamed to .YMM and listed, one per tick, the next
// tick following after 100 ms; while it is minimized the file is left alone
// and only announced, by the icon title and, if the user wants it, a notice
// box at most every 20 seconds.
//
// A tick runs on the window thread and never inside another one: the notice
// box and error boxes run a nested event loop in which the timer still fires,
// and those ticks return at once. A failure that repeats at every tick (a
// drive that has gone) is shown once, until it changes or goes away.
#include "app/Session.h"
#include "compose/Editor.h"
#include "compose/Reply.h"
#include "mainwindow/MailBox.h"
#include "mainwindow/WindowSet.h"
#include "platform/SystemError.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/PickUp.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

namespace {

bool shownNormal(const QWidget *w)
{
    return w && w->isVisible() && !w->isMinimized();
}

} // namespace

bool MailBox::userIsBusy() const
{
    return m_s.windows && (shownNormal(m_s.windows->editor) || shownNormal(m_s.windows->reply));
}

void MailBox::reportTickError(const QString &text)
{
    if (text == m_lastTickError)
        return;
    m_lastTickError = text;
    m_s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
}

void MailBox::Timer1Timer()
{
    // While a box or a modal window is open the tick waits: a message picked
    // up now would change the list's selection under a question about the
    // selected message ("Markierte Datei löschen?", the reply's delete).
    if (m_inTick || m_s.sys.dialogs.boxOpen() || QApplication::activeModalWidget())
        return;
    m_inTick = true;
    QString found;
    try {
        // 1-2
        if (!m_s.HomeDrive.isEmpty())
            m_s.sys.fs.changeDrive(m_s.HomeDrive.at(0));
        store::MakePostOfficeCurrent(m_s);
        Timer1->setInterval(m_s.SlowPolling ? 60000 : 5000);

        const QDateTime now = m_s.sys.clock.now();
        if (!m_lastReservationSweep.isValid() || m_lastReservationSweep.secsTo(now) >= store::kReservationSweepSeconds ||
            now < m_lastReservationSweep) {
            m_lastReservationSweep = now;
            m_stuckMessages.clear(); // messages that could not be picked up are tried again
            try {
                store::RemoveStaleReservations(m_s);
            } catch (const SystemError &) {
                // Sweeping is housekeeping: a reservation that cannot go now
                // goes at a later sweep.
            }
        }

        // 3
        found = store::FindNewMessage(m_s, m_stuckMessages);
        if (!found.isEmpty()) {
            if (isMinimized()) {
                // 4
                if (!userIsBusy()) {
                    bool answeredYes = false;
                    const int seconds = m_s.sys.clock.secondsSinceMidnight();
                    if (m_s.PopUpOption && seconds > LastPopUpTime + 20) {
                        LastPopUpTime = seconds;
                        m_s.sys.dialogs.beep();
                        answeredYes = m_s.sys.dialogs.messageBox(
                                          QStringLiteral("Sie haben neue Post!\rWollen Sie sie jetzt lesen?"),
                                          QStringLiteral("Parcelo"), MsgButtons::YesNo,
                                          MsgIcon::Exclamation) == MsgResult::Yes;
                    }
                    setWindowTitle(QStringLiteral("Sie Haben Neue Post"));
                    if (answeredYes) {
                        showNormal();
                        activateWindow();
                    }
                }
            } else {
                // 5. A message whose rename fails (no right to it, its
                // number taken as .YMM by another program) is passed over
                // until the next sweep, so that the messages behind it come.
                QString picked;
                try {
                    picked = store::PickUpMessage(m_s, found);
                } catch (const SystemError &) {
                    m_stuckMessages.insert(found.toUpper());
                    throw;
                }
                m_s.MailWaiting = true;
                ReplyButton->setEnabled(true);
                ArcButton->setEnabled(true);
                DelButton->setEnabled(true);
                UpdateMailIcon();
                if (m_s.ListKind == u"YMM") {
                    AddMessage(picked);
                    SelectLine(MailList->count() - 1);
                    FilePrint->setEnabled(true);
                }
                Timer1->setInterval(100);
            }
        }
        m_lastTickError.clear();
    } catch (const SystemError &e) {
        reportTickError(QStringLiteral("Error in Timer1: ") + e.text() + QStringLiteral("\r\rPath: ") +
                        m_s.sys.fs.currentDirectory() + QStringLiteral("\rFile name: ") + found);
    }
    m_inTick = false;
}

} // namespace parcelo
