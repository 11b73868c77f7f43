// SPDX-License-Identifier: MIT
// The send command; see SendCommand.h. The steps are numbered as the command
// runs them. "Stop" ends the command with the normal pointer back.
//
// With FastMode off and KeepUpCheck ticked, a distribution send unloads the
// distribution window and its list while the editor stays in distribution
// mode with "Verteiler" in MsgTo. A further send would find no list and
// deliver to nobody; so whenever the list is empty at send time, the
// distribution window is shown again for a new list, as when none has been
// confirmed yet, and the command stops if that is cancelled.
#include "compose/SendCommand.h"

#include "compose/Distribution.h"
#include "compose/Editor.h"
#include "dialogs/Controls.h"
#include "dialogs/Modal.h"
#include "dialogs/WindowSet.h"
#include "platform/SystemError.h"
#include "session/Session.h"
#include "store/Delivery.h"
#include "store/Outgoing.h"
#include "store/PostOffice.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <exception>

namespace parcelo {

using platform::MsgButtons;
using platform::MsgIcon;

namespace {

const QString kCrLf = QStringLiteral("\r\n");

void showBox(Session &s, const QString &text, const QString &title, MsgIcon icon = MsgIcon::None)
{
    s.sys.dialogs.messageBox(text, title, MsgButtons::Ok, icon);
}

// Runs one step under the command's error trap: a failure is shown and the
// command goes on with what follows.
template <typename Step> void trapped(Session &s, Step &&step)
{
    try {
        step();
    } catch (const platform::SystemError &e) {
        showBox(s, QStringLiteral("Error in SendButton: ") + e.text(), kProgramTitle);
    } catch (const std::exception &e) {
        showBox(s, QStringLiteral("Error in SendButton: ") + QString::fromLocal8Bit(e.what()), kProgramTitle);
    }
}

QStringList distributionEntries(const Session &s)
{
    return s.windows && s.windows->distribution ? s.windows->distribution->Entries() : QStringList();
}

QStringList distributionIds(const Session &s)
{
    return s.windows && s.windows->distribution ? s.windows->distribution->EntryIds() : QStringList();
}

// Step 11 with FastMode: the recipient side of the editor goes back to a
// plain message; subject and text stay.
void resetRecipient(Session &s, Editor &editor)
{
    editor.AttachCheck->setChecked(false);
    editor.DistribCheck->setChecked(false);
    editor.MsgTo->clear();
    s.AttachMode = false;
    s.DistributionMode = false;
}

// A send that delivered nothing: recipient and text as they were before the
// command, so that nothing typed is lost and a note the command appended is
// not there twice at the next try.
void restoreFields(Editor &editor, const QString &to, const QString &text)
{
    if (editor.MsgTo->text() != to)
        editor.MsgTo->setText(to);
    if (editor.MessageText() != text)
        editor.SetMessageText(text);
}

// Step 3: remote mail to the outgoing directory. When nothing was written
// (its box has said why) the editor stays as it was, without a confirmation.
void sendRemote(Session &s, Editor &editor, HourglassPointer &hourglass)
{
    bool written = false;
    trapped(
        s, [&] { written = SendWANFromWindow(s, editor.MsgTo->text(), editor.MsgSubj->text(), editor.MessageText()); });
    if (!written)
        return;
    if (!editor.KeepUpCheck->isChecked())
        CloseEditor(s);
    if (s.FastMode) {
        editor.AttachCheck->setChecked(false);
        editor.DistribCheck->setChecked(false);
        editor.WANCheck->setChecked(false);
        editor.MsgTo->clear();
        editor.DistribCheck->setEnabled(true);
        editor.AttachCheck->setEnabled(true);
        editor.SetRecipientChoiceEnabled(true);
    }
    editor.MarkSent();
    hourglass.done();
    showBox(s, kWrittenToOutgoingText, kProgramTitle);
}

} // namespace

bool SendWANFromWindow(Session &s, const QString &to, const QString &subject, const QString &text)
{
    const store::Outcome outcome = [&] {
        try {
            const store::PostOffice po = store::EnterPostOffice(s);
            return store::SendWAN(s, po, to, subject, text);
        } catch (const platform::SystemError &e) {
            return store::Outcome::failed(e.text());
        }
    }();
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        return true;
    case store::Outcome::Kind::Refused:
        showBox(s, outcome.text(), QStringLiteral("Error"), MsgIcon::Stop);
        return false;
    case store::Outcome::Kind::Failed:
        showBox(s, QStringLiteral("Error in SendWAN: ") + outcome.text(), kProgramTitle);
        return false;
    }
    return false;
}

bool SendMailFromWindow(Session &s, const QString &recipientId, const QString &recipient, const QString &subject,
                        const QString &body, Editor *editor)
{
    bool picked = false;
    const std::optional<store::RegisteredUser> to = ChooseRecipient(s, recipientId, recipient, &picked);
    if (!to)
        return false;
    if (picked && editor)
        editor->SetPickedRecipient(to->name, to->id);
    const store::Outcome outcome = [&] {
        try {
            const store::PostOffice po = store::EnterPostOffice(s);
            return store::SendMail(s, po, *to, subject, body);
        } catch (const platform::SystemError &e) {
            return store::Outcome::failed(e.text());
        }
    }();
    switch (outcome.kind()) {
    case store::Outcome::Kind::Done:
        if (!s.DistributionMode)
            showBox(s, QStringLiteral("Mitteilung versendet."), QStringLiteral("Parcelo"));
        return true;
    case store::Outcome::Kind::Refused:
        showBox(s, outcome.text(), QStringLiteral("Error"), MsgIcon::Stop);
        return false;
    case store::Outcome::Kind::Failed:
        // Nothing after a failed step can make up for it: the message is not
        // in place, so no confirmation follows.
        showBox(s, QStringLiteral("Error in SendMail: ") + outcome.text(), kProgramTitle);
        return false;
    }
    return false;
}

void SendCommand(Session &s, Editor &editor)
{
    // 1: the hourglass while the command runs.
    HourglassPointer hourglass(&editor);
    const QString toBefore = editor.MsgTo->text();
    const QString textBefore = editor.MessageText();

    // 2: an empty text is accepted only with a file.
    if (editor.MessageText().isEmpty() && !s.AttachMode) {
        hourglass.done();
        showBox(s, QStringLiteral("Keine Mitteilung vorhanden."), QStringLiteral("Mitteilung senden"),
                MsgIcon::Exclamation);
        return;
    }

    // 3: remote mail goes to the outgoing directory instead.
    if (editor.WANCheck->isChecked()) {
        sendRemote(s, editor, hourglass);
        return;
    }

    // 4: a list is needed first (see the top of the file for an empty one).
    if (s.DistributionMode && (editor.MsgTo->text().isEmpty() || distributionEntries(s).isEmpty())) {
        trapped(s, [&] { ShowModal(s, LoadDistribution(s)); });
        if (editor.MsgTo->text().isEmpty() || distributionEntries(s).isEmpty())
            return;
    }

    // 5: the file goes first, to the recipient or to every entry of the list.
    // The dialog leaves AttachedFile empty unless a file went; one closed
    // without a file (after an error of its own) sends nothing either.
    bool fileSent = false;
    if (s.AttachMode) {
        if (editor.MsgTo->text().isEmpty()) {
            hourglass.done();
            showBox(s, QStringLiteral("Bitte zuerst Empfänger wählen."), kProgramTitle);
            return;
        }
        trapped(s, [&] { ShowAttachFileDialog(s, AttachCaller::Editor); });
        if (!s.AttachMode || s.AttachedFile.isEmpty())
            return; // cancelled, or no file went
        fileSent = true;
    }

    // 6-7: the notes go into the text itself, so that they stay visible when
    // the editor stays open. A member of a list whose copy of the file failed
    // gets the message without the file's note: it did not arrive there.
    const QStringList entries = s.DistributionMode ? distributionEntries(s) : QStringList();
    const QString text = editor.MessageText();
    const QString fileNote = s.AttachOption && fileSent ? kCrLf + kCrLf + QStringLiteral("(Verbundene Datei: ") +
                                                              s.AttachedFile.toUpper() + u')'
                                                        : QString();
    QString listNote;
    if (s.DistOption && s.DistributionMode) {
        listNote = kCrLf + kCrLf + QStringLiteral("Verteiler:");
        for (const QString &entry : entries)
            listNote += kCrLf + entry;
    }
    const QString body = text + fileNote + listNote;
    editor.SetMessageText(body);

    // 8: a name picked in the address book goes to the entry picked, not to
    // the first one of that name, and into MsgTo. Whatever was not delivered
    // (a cancelled address book, a full mailbox, an error) has had its box;
    // the editor then stays as it was, to be sent again or cancelled. In a
    // list every entry is tried, and the closing box claims only what is true.
    const QString subject = editor.MsgSubj->text();
    bool delivered = false;
    if (!s.DistributionMode) {
        // Without a picked entry the id is empty and the name decides.
        trapped(s, [&] {
            delivered = SendMailFromWindow(s, editor.PickedRecipientId(), editor.MsgTo->text(), subject, body, &editor);
        });
    } else {
        delivered = true;
        const QStringList ids = distributionIds(s);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            bool one = false;
            const QString bodyForEntry =
                fileNote.isEmpty() || s.AttachedFileReceivers.contains(ids.value(i)) ? body : text + listNote;
            trapped(s, [&] { one = SendMailFromWindow(s, ids.value(i), entries.at(i), subject, bodyForEntry); });
            delivered = delivered && one;
        }
        const qsizetype n = entries.size();
        if (delivered)
            showBox(s,
                    n == 2 ? QStringLiteral("Beide Mitteilungen gesendet.")
                           : QStringLiteral("Alle ") + QString::number(n) +
                                 QStringLiteral(" Mitteilungen wurden gesendet."),
                    QStringLiteral("Parcelo"));
    }
    if (!delivered) {
        restoreFields(editor, toBefore, textBefore);
        return;
    }

    // 9: with FastMode the list stays for the next distribution message.
    if (s.DistributionMode)
        CloseDistribution(s);

    // 10: the normal pointer again.
    hourglass.done();

    // 11: the editor closes unless it is to stay open.
    if (!editor.KeepUpCheck->isChecked())
        CloseEditor(s);
    if (s.FastMode)
        resetRecipient(s, editor);
    editor.MarkSent();

    // 12: a window that stays is painted again.
    if (editor.isVisible())
        editor.update();
}

} // namespace parcelo
