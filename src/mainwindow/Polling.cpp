// SPDX-License-Identifier: MIT
// New-mail polling: the main window's Timer1. While the window is open each
// new message (.YMS) is renamed to .YMM and listed, one per tick, the next
// tick following after 100 ms; while it is minimized the file is left alone
// and only announced, by the icon title and, if the user wants it, a notice
// box at most every 20 seconds.
//
// A user logged in on two workstations polls from both; a message the other
// one is taking (store/PickUp.h) is left to it, without a box.
//
// A message whose rename fails (a file of its number already there, a file
// held open on a share) is tried again at every tick, after the next new
// message: one stuck message never holds back the ones behind it, and waits
// no longer than a tick itself. One directory listing serves the whole tick.
//
// A tick runs on the window thread and never inside another one: the notice
// box and error boxes run a nested event loop in which the timer still fires,
// and those ticks return at once. A failure that repeats at every tick (a
// drive that has gone, a message that cannot be renamed) is shown once, until
// it changes or what failed goes through.
#include "dialogs/WindowSet.h"
#include "mainwindow/MailBox.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Mailbox.h"
#include "store/PickUp.h"
#include "store/PostOffice.h"
#include "store/Registry.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTimer>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;
using platform::SystemError;

QString MailBox::tickErrorText(const QString &error, const QString &fileName) const
{
    return QStringLiteral("Error in Timer1: ") + error + QStringLiteral("\r\rPath: ") + m_s.sys.fs.currentDirectory() +
           QStringLiteral("\rFile name: ") + fileName;
}

// 5. The window is open: takes one new message into the mailbox. A failure
// is added to failures unless it is the one last shown for this message.
void MailBox::pickUp(const store::PostOffice &po, const QString &fileName, QStringList &failures)
{
    const QString key = fileName.toUpper();
    QString picked;
    try {
        picked = store::PickUpMessage(m_s, po, fileName);
    } catch (const SystemError &e) {
        const QString text = tickErrorText(e.text(), fileName);
        const auto shown = m_stuckMessages.constFind(key);
        if (shown == m_stuckMessages.cend() || *shown != text)
            failures.append(text);
        m_stuckMessages.insert(key, text);
        return;
    }
    // The user's other workstation is taking this message, or has taken it:
    // it is passed over like a stuck one, without a box, so that it holds
    // back no message behind it.
    if (picked.isEmpty()) {
        m_stuckMessages.insert(key, QString());
        return;
    }
    m_stuckMessages.remove(key);
    m_s.MailWaiting = true;
    // The commands follow the list: an empty archive shown keeps them
    // disabled, whatever message the mailbox showed before.
    UpdateListCommands();
    UpdateMailIcon();
    if (m_s.ListKind == u"YMM") {
        AddMessage(po, picked);
        SelectLine(MailList->count() - 1);
        UpdateListCommands(); // printing, with the new line selected
    }
    Timer1->setInterval(100);
}

void MailBox::Timer1Timer()
{
    // While a box or a modal window is open the tick waits: a message picked
    // up now would change the list's selection under a question about the
    // selected message ("Markierte Datei löschen?", the reply's delete).
    if (m_inTick || m_s.sys.dialogs.boxOpen() || QApplication::activeModalWidget())
        return;
    m_inTick = true;
    // Boxes wait for the end of the tick, when every file has been handled.
    QStringList failures;
    try {
        // Into the post office, and the polling rhythm EMAT sets.
        const store::PostOffice po = store::EnterPostOffice(m_s);
        Timer1->setInterval(m_s.SlowPolling ? 60000 : 5000);

        const QDateTime now = m_s.sys.clock.now();
        if (!m_lastReservationSweep.isValid() ||
            m_lastReservationSweep.secsTo(now) >= store::kReservationSweepSeconds || now < m_lastReservationSweep) {
            m_lastReservationSweep = now;
            // Sweeping is housekeeping: what cannot go now goes at a later
            // sweep. The user's own directory first, then what stopped
            // registrations left in the post office.
            try {
                store::RemoveStaleReservations(m_s, po);
            } catch (const SystemError &) {
            }
            try {
                store::RemoveStaleRegistrations(m_s, po);
            } catch (const SystemError &) {
            }
        }

        // 3: the new messages, in one listing.
        const QStringList waiting = store::ListNewMessages(m_s, po);
        m_lastTickError.clear();
        // A stuck message that is no longer there (picked up or removed
        // elsewhere) is forgotten, and so is its failure.
        QSet<QString> names;
        for (const QString &name : waiting)
            names.insert(name.toUpper());
        for (auto it = m_stuckMessages.begin(); it != m_stuckMessages.end();)
            it = names.contains(it.key()) ? std::next(it) : m_stuckMessages.erase(it);

        if (!waiting.isEmpty()) {
            if (isMinimized()) {
                // 4. Any waiting message is announced, stuck or not.
                if (!UserIsWriting(m_s)) {
                    bool answeredYes = false;
                    const int seconds = m_s.sys.clock.secondsSinceMidnight();
                    if (m_s.PopUpOption && seconds > LastPopUpTime + 20) {
                        LastPopUpTime = seconds;
                        m_s.sys.dialogs.beep();
                        answeredYes =
                            m_s.sys.dialogs.messageBox(
                                QStringLiteral("Sie haben neue Post!\rWollen Sie sie jetzt lesen?"),
                                QStringLiteral("Parcelo"), MsgButtons::YesNo, MsgIcon::Exclamation) == MsgResult::Yes;
                    }
                    // The notice waits for its answer in a nested event
                    // loop, during which the user may restore the window:
                    // an open window keeps the caption its restore gave it.
                    if (isMinimized())
                        setWindowTitle(QStringLiteral("Sie Haben Neue Post"));
                    if (answeredYes) {
                        showNormal();
                        activateWindow();
                    }
                }
            } else {
                // 5. The first message that has not failed yet, then every one
                // that has, in directory order.
                QString next;
                QStringList stuck;
                for (const QString &name : waiting) {
                    if (m_stuckMessages.contains(name.toUpper()))
                        stuck.append(name);
                    else if (next.isEmpty())
                        next = name;
                }
                if (!next.isEmpty())
                    pickUp(po, next, failures);
                for (const QString &name : std::as_const(stuck))
                    pickUp(po, name, failures);
            }
        }
    } catch (const SystemError &e) {
        const QString text = tickErrorText(e.text(), QString());
        if (text != m_lastTickError) {
            m_lastTickError = text;
            failures.append(text);
        }
    }
    for (const QString &text : std::as_const(failures))
        m_s.sys.dialogs.messageBox(text, kProgramTitle, MsgButtons::Ok, MsgIcon::None);
    m_inTick = false;
}

} // namespace parcelo
