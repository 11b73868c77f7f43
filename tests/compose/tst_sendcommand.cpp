// SPDX-License-Identifier: MIT
// The editor's send command over a real post office: what is delivered where
// (byte for byte where the body matters), which boxes the user sees, and the
// state the editor is left in, for every way the command can go: one
// recipient, a distribution list, remote mail, a file sent first, and each
// way it can be refused or cancelled. The attach-file dialog is the real one,
// played by a user who picks a file or cancels.
#include "AttachPlayer.h"
#include "EditorFixture.h"
#include "Typing.h"

#include "platform/AnsiText.h"
#include "platform/SystemError.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <cerrno>

using namespace parcelo;
using test::EditorFixture;
using test::MsgButtons;
using test::MsgIcon;
using test::ShownBox;
using test::TestPostOffice;

namespace {

// The box expected when one message to one registered user has been delivered, with or without a
// file sent first. The tests compare against it literally, so a change of the program's wording
// has to be made here too.
const QString kSent = QStringLiteral("Mitteilung versendet.");
const QString kWanDone = QStringLiteral("Mitteilungen wurden zum Ausgangverzeichnis geschrieben.");

// Builds the complete bytes of a stored message, so a comparison with a mailbox file covers date,
// sender, subject and body at once. Date and sender are fixed to 07-03-95 and JOHN. The body has
// to be given with CR LF line ends, as it is stored, not with the LF the editor field is filled
// with.
QByteArray record(const QString &subject, const QString &body)
{
    return TestPostOffice::messageRecord("07-03-95", "JOHN", subject, body);
}

// The attach-file dialog, played through its real controls: it picks
// F:\FILES\bericht.txt or cancels (see AttachPlayer.h).
struct FakeAttachDialog : test::AttachPlayer
{
    // Takes the post office and the windows from the fixture, so a test creates the fixture first.
    // C++ destroys locals in reverse order, so the player also goes before the fixture it was
    // built from.
    explicit FakeAttachDialog(EditorFixture &f) : AttachPlayer(f.po, f.windows) {}
};

// Sends a real mouse click, so whatever the program does on a click runs too. The point is 8
// pixels from the left edge at half height because a QCheckBox reacts only over its indicator and
// label; the centre of a wide box with a short label would miss. The click toggles, so a second
// call takes the tick out again, and a disabled box ignores it.
void tick(QCheckBox *box)
{
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

// Replaces the three fields in one go through their setters, without key events. QLineEdit does
// not emit textEdited for setText, so a test that depends on typing uses test::typeText instead.
void write(Editor &e, const QString &to, const QString &subject, const QString &text)
{
    e.MsgTo->setText(to);
    e.MsgSubj->setText(subject);
    e.MsgText->setPlainText(text);
}

} // namespace

class TestSendCommand : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. Sends can close the editor, and Qt by default quits the
    // application when its last visible window closes, which would disturb the event loops of
    // later tests.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }

    // --- the state table ---------------------------------------------------------------

    void endStates_data()
    {
        QTest::addColumn<QString>("path"); // local, file, list, remote
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("keepUp");
        QTest::addColumn<bool>("loaded");
        // Checked only in rows where loaded is true, as are the columns after it; for an unloaded
        // editor they are placeholders.
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("msgTo");
        // A string used as a set of letters: endStates looks for D, A and W in it to know whether
        // DistribCheck, AttachCheck and WANCheck should be ticked. An empty string means all three
        // are clear.
        QTest::addColumn<QString>("ticked"); // D, A, W
        QTest::addColumn<bool>("enabled");   // DistribCheck, AttachCheck, RecipientButton

        // The four rows of each path combine FastMode (off, on) with KeepUpCheck (unticked,
        // ticked). In all sixteen rows loaded equals fastMode || keepUp and shown equals keepUp.
        // Recipient and ticks survive only with fast mode off and the box ticked; with fast mode
        // on they are cleared whether the editor is hidden or stays visible.
        QTest::newRow("local, off, unticked") << "local" << false << false << false << false << ""
                                              << "" << true;
        QTest::newRow("local, off, ticked") << "local" << false << true << true << true << "Schmidt, Anna"
                                            << "" << true;
        QTest::newRow("local, on, unticked") << "local" << true << false << true << false << ""
                                             << "" << true;
        QTest::newRow("local, on, ticked") << "local" << true << true << true << true << ""
                                           << "" << true;

        QTest::newRow("file, off, unticked") << "file" << false << false << false << false << ""
                                             << "" << true;
        // AttachCheck stays ticked here, so the next send from this editor asks for a file again.
        // With fast mode on, the same tick is cleared after the send.
        QTest::newRow("file, off, ticked") << "file" << false << true << true << true << "Schmidt, Anna"
                                           << "A" << true;
        QTest::newRow("file, on, unticked") << "file" << true << false << true << false << ""
                                            << "" << true;
        QTest::newRow("file, on, ticked") << "file" << true << true << true << true << ""
                                          << "" << true;

        QTest::newRow("list, off, unticked") << "list" << false << false << false << false << ""
                                             << "" << true;
        // For a list the recipient field holds the word Verteiler rather than a name. It remains
        // after the send together with the tick, although the list itself is gone by then, as the
        // end of endStates checks.
        QTest::newRow("list, off, ticked") << "list" << false << true << true << true << "Verteiler"
                                           << "D" << true;
        QTest::newRow("list, on, unticked") << "list" << true << false << true << false << ""
                                            << "" << true;
        QTest::newRow("list, on, ticked") << "list" << true << true << true << true << ""
                                          << "" << true;

        QTest::newRow("remote, off, unticked") << "remote" << false << false << false << false << ""
                                               << "" << true;
        // The one combination that ends with enabled false: the editor is kept as it was, so it is
        // still in remote mode, where the list box, the file box, the recipient button and the
        // address book entry are switched off.
        QTest::newRow("remote, off, ticked") << "remote" << false << true << true << true << "hans@example.org"
                                             << "W" << false;
        QTest::newRow("remote, on, unticked") << "remote" << true << false << true << false << ""
                                              << "" << true;
        // Fast mode takes the editor out of remote mode after the send, so the controls that
        // remote mode had disabled must be usable again, even though the window never went away.
        QTest::newRow("remote, on, ticked") << "remote" << true << true << true << true << ""
                                            << "" << true;
    }

    // After a send the editor is unloaded, kept as it was, or hidden or kept
    // with its recipient side reset, by FastMode and "Editor geöffnet
    // halten"; subject and text stay in every editor that stays loaded.
    void endStates()
    {
        QFETCH(QString, path);
        QFETCH(bool, fastMode);
        QFETCH(bool, keepUp);
        QFETCH(bool, loaded);
        QFETCH(bool, shown);
        QFETCH(QString, msgTo);
        QFETCH(QString, ticked);
        QFETCH(bool, enabled);
        EditorFixture f;
        // The setting is written before the editor opens, and so is EMAW on the next line. Each
        // test here that ticks WANCheck sets EMAW to YES first; this one does so for all its rows,
        // so the local, file and list paths run with it as well.
        f.s().FastMode = fastMode;
        f.po.env().set("EMAW", "YES");
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        if (keepUp)
            tick(e.KeepUpCheck);
        // Every path starts with a valid local recipient. In the list and remote rows it is
        // replaced later, and the checks that ANNA's directory is empty then show that the name
        // entered first received nothing.
        write(e, "Schmidt, Anna", "Betreff", "Zeile 1\nZeile 2");
        if (path == u"file")
            tick(e.AttachCheck);
        // Remote mode is switched on first and the address entered afterwards, replacing the local
        // name that write put in the field.
        if (path == u"remote") {
            tick(e.WANCheck);
            e.MsgTo->setText("hans@example.org");
        }
        // The list is confirmed here through the recipient button, before the send. confirmList
        // only prepares the answer, so it has to come before the click that opens the window. The
        // names are given in reverse alphabetical order on purpose, to show that the list sorts
        // them.
        if (path == u"list") {
            tick(e.DistribCheck);
            f.confirmList({"Zander, Zoe", "Adams, Al"});
            QTest::mouseClick(e.RecipientButton, Qt::LeftButton);
        }
        // The expected box is announced before the click, because the send shows it while the
        // click is still being handled. A list of two has its own closing text instead of one
        // confirmation per message.
        if (path == u"list")
            f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        else if (path == u"remote")
            f.po.dialogs().expectMessage(kWanDone);
        else
            f.po.dialogs().expectMessage(kSent);
        // A QPointer becomes null when the object it points to is destroyed, whereas the reference
        // e would dangle. It is therefore the means of asking, after the send, whether the editor
        // still exists.
        QPointer<Editor> editor(&e);

        QTest::mouseClick(e.SendButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        // The text was entered with a bare line feed between its lines; the stored message must
        // have CR LF there.
        const QByteArray stored = record("Betreff", "Zeile 1\r\nZeile 2");
        if (path == u"list") {
            QCOMPARE(f.po.readFile("ADAMS/EMAIL001.YMS"), stored);
            QCOMPARE(f.po.readFile("ZANDER/EMAIL001.YMS"), stored);
            QVERIFY(f.filesOf("ANNA").isEmpty());
        } else if (path == u"remote") {
            // Remote mail is a plain text file with header lines, not a quoted record. It gives
            // the sender's full name rather than JOHN, ends the body with an extra CR LF, and is
            // numbered from 000, while a mailbox starts at 001.
            QCOMPARE(f.po.readFile("outgoing/EMAIL000.OGM"),
                     QByteArray("An: hans@example.org\r\nVon: John Miller\r\nSubject: Betreff\r\n\r\n"
                                "Zeile 1\r\nZeile 2\r\n"));
            QVERIFY(f.filesOf("ANNA").isEmpty());
        } else {
            QCOMPARE(f.po.readFile("ANNA/EMAIL001.YMS"), stored);
        }
        QCOMPARE(attach.shown, path == u"file" ? 1 : 0);
        // The pointer shape has to be read before settle, since e may be gone afterwards. A wait
        // cursor left behind would make a kept editor look busy.
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
        QVERIFY(!f.mb->isHidden()); // the main window is left alone

        // Pending work, such as the destruction of a closed editor, has to be finished before the
        // QPointer is asked. From here on e may be used only if the row says that the editor is
        // still loaded, which is why the test returns early otherwise.
        f.settle();
        QCOMPARE(!editor.isNull(), loaded);
        // Holds in both cases: the shared window pointer is null after an unload and otherwise
        // still names this editor. A stale pointer would lead the next user of it to a destroyed
        // window.
        QCOMPARE(f.windows.editor, editor.data());
        if (!loaded)
            return;
        QCOMPARE(e.isVisible(), shown);
        QCOMPARE(e.MsgTo->text(), msgTo);
        QCOMPARE(e.DistribCheck->isChecked(), ticked.contains(u'D'));
        QCOMPARE(e.AttachCheck->isChecked(), ticked.contains(u'A'));
        QCOMPARE(e.WANCheck->isChecked(), ticked.contains(u'W'));
        QCOMPARE(e.DistribCheck->isEnabled(), enabled);
        QCOMPARE(e.AttachCheck->isEnabled(), enabled);
        QCOMPARE(e.RecipientButton->isEnabled(), enabled);
        QCOMPARE(e.ID_ADDRBOOK->isEnabled(), enabled);
        QCOMPARE(e.RecipientButton->text(), ticked.contains(u'D') ? QString("Verteiler") : QStringLiteral("Empfänger"));
        // The two modes live in the settings as well as in the check boxes. Both are compared,
        // because a reset that clears only one side would leave the next send working in a mode
        // the user does not see.
        QCOMPARE(f.s().DistributionMode, ticked.contains(u'D'));
        QCOMPARE(f.s().AttachMode, ticked.contains(u'A'));
        QVERIFY(e.KeepUpCheck->isChecked() == keepUp);
        QCOMPARE(e.MsgSubj->text(), QString("Betreff"));
        QCOMPARE(e.MsgText->toPlainText(), QString("Zeile 1\nZeile 2"));
        // With fast mode the list stays loaded with its names; without, it
        // goes with the send.
        if (path == u"list") {
            // Fast mode alone decides this, not KeepUpCheck: in the row with fast mode off and the
            // box ticked the editor survives, but its list does not.
            QCOMPARE(f.windows.distribution != nullptr, fastMode);
            if (fastMode)
                QCOMPARE(f.windows.distribution->Entries(), QStringList({"Adams, Al", "Zander, Zoe"}));
        }
    }

    // --- refusals and cancels ------------------------------------------------------------

    // An empty text without a file: the warning, nothing else, the editor
    // open with the normal pointer.
    void emptyText()
    {
        EditorFixture f;
        Editor &e = f.openEditor();
        write(e, "Schmidt, Anna", "Betreff", "");
        // The snapshot maps each file's path to its content, so comparing it before and after
        // finds any file written, changed or removed, not just a message in the expected mailbox.
        const auto before = f.snapshot();
        f.po.dialogs().expectMessage("Keine Mitteilung vorhanden.");
        // The one test that starts the command through its menu action instead of the button. The
        // recipient is registered and no box is ticked, so the empty text is the only thing left
        // to refuse.
        e.ID_SEND->trigger();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        const ShownBox box = f.po.dialogs().shown().at(0);
        QCOMPARE(box.title, QString("Mitteilung senden"));
        QCOMPARE(box.icon, MsgIcon::Exclamation);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QCOMPARE(f.snapshot(), before);
        QVERIFY(e.isVisible());
        QCOMPARE(f.windows.editor, &e);
        QCOMPARE(e.MsgTo->text(), QString("Schmidt, Anna"));
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    void notes_data()
    {
        // attachOption and distOption allow a note; withFile and toList say whether there is
        // anything to note. A note appears only if both sides of its pair are true, and the rows
        // include each side alone.
        QTest::addColumn<bool>("attachOption");
        QTest::addColumn<bool>("distOption");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("toList");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("body");

        // The note follows after an empty line and gives the file name in capitals, though the
        // copy that arrives is called bericht.txt.
        QTest::newRow("file note") << true << false << true << false << "Hallo"
                                   << "Hallo\r\n\r\n(Verbundene Datei: BERICHT.TXT)";
        QTest::newRow("file note off") << false << true << true << false << "Hallo"
                                       << "Hallo";
        QTest::newRow("no file, no file note") << true << false << false << false << "Hallo"
                                               << "Hallo";
        // With a file, an empty text is not refused as it is in emptyText. The delivered body then
        // begins with the two line breaks that normally separate text and note.
        QTest::newRow("empty text with a file") << true << false << true << false << ""
                                                << "\r\n\r\n(Verbundene Datei: BERICHT.TXT)";
        // Even a completely empty body is delivered when a file goes with it.
        QTest::newRow("empty text with a file, no note") << false << false << true << false << ""
                                                         << "";
        QTest::newRow("list note in list order") << false << true << false << true << "Zeile 1\nZeile 2"
                                                 << "Zeile 1\r\nZeile 2\r\n\r\nVerteiler:\r\nAdams, Al\r\nZander, Zoe";
        // Fixes the order of the notes: first the file, then the list, each set off by an empty
        // line.
        QTest::newRow("both notes") << true << true << true << true << "Hallo"
                                    << "Hallo\r\n\r\n(Verbundene Datei: BERICHT.TXT)\r\n\r\nVerteiler:\r\nAdams, "
                                       "Al\r\nZander, Zoe";
        QTest::newRow("list note off") << true << false << false << true << "Hallo"
                                       << "Hallo";
    }

    // The notes are appended to the text that is delivered, and to MsgText.
    void notes()
    {
        QFETCH(bool, attachOption);
        QFETCH(bool, distOption);
        QFETCH(bool, withFile);
        QFETCH(bool, toList);
        QFETCH(QString, text);
        QFETCH(QString, body);
        EditorFixture f;
        f.s().AttachOption = attachOption;
        f.s().DistOption = distOption;
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        // Keeps the editor loaded after the send, so that the last comparison can still read the
        // text from it.
        tick(e.KeepUpCheck);
        write(e, "Schmidt, Anna", "Betreff", text);
        if (withFile)
            tick(e.AttachCheck);
        // Here the list is not chosen beforehand: the send itself opens the distribution window,
        // and the prepared answer is used then.
        if (toList) {
            tick(e.DistribCheck);
            f.confirmList({"Zander, Zoe", "Adams, Al"});
            f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        } else {
            f.po.dialogs().expectMessage(kSent);
        }
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        const QByteArray stored = record("Betreff", body);
        for (const QString &id : toList ? QStringList{"ADAMS", "ZANDER"} : QStringList{"ANNA"})
            QCOMPARE(f.po.readFile(id + "/EMAIL001.YMS"), stored);
        // With a list, the file goes to every entry in the list's order, not in the order of the
        // clicks and not to the name still standing in MsgTo from write.
        const QStringList fileTo = !withFile ? QStringList()
                                   : toList  ? QStringList({"Adams, Al", "Zander, Zoe"})
                                             : QStringList({"Schmidt, Anna"});
        QCOMPARE(attach.sentTo, fileTo);
        // MessageText returns the text with CR LF line ends, so it can be compared directly with
        // the body that was delivered. The same text read with toPlainText has plain line feeds.
        QCOMPARE(e.MessageText(), body);
    }

    // With the editor kept open and its boxes ticked, each further send of
    // the same text appends the note again.
    void noteAppendedAgain()
    {
        EditorFixture f;
        f.s().AttachOption = true;
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        tick(e.KeepUpCheck);
        tick(e.AttachCheck);
        write(e, "Schmidt, Anna", "Betreff", "Hallo");
        // The first send delivers Hallo plus one note and leaves exactly that in MsgText. The
        // second takes this as its text and adds the note again, so EMAIL002 holds it twice. Only
        // a send that fails takes its note back out.
        const QString note = "\r\n\r\n(Verbundene Datei: BERICHT.TXT)";
        f.po.dialogs().expectMessage(kSent);
        f.po.dialogs().expectMessage(kSent);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("ANNA/EMAIL001.YMS"), record("Betreff", "Hallo" + note));
        QCOMPARE(f.po.readFile("ANNA/EMAIL002.YMS"), record("Betreff", "Hallo" + note + note));
    }

    void recipients_data()
    {
        QTest::addColumn<QString>("typed");
        // The marks differ from those in failedDelivery_data: here an empty string cancels the
        // address book and "-" means that it is not expected to open at all.
        QTest::addColumn<QString>("pick"); // id picked in the address book; empty: cancelled
        QTest::addColumn<QString>("deliveredTo");
        QTest::addColumn<QString>("msgToAfter"); // with the editor kept open
        // The name is found regardless of case, and the field keeps the spelling the user typed
        // rather than taking over the registered one.
        QTest::newRow("registered, in another case") << "schmidt, anna"
                                                     << "-"
                                                     << "ANNA"
                                                     << "schmidt, anna";
        QTest::newRow("empty, picked") << ""
                                       << "ADAMS"
                                       << "ADAMS"
                                       << "Adams, Al";
        // The words resemble a registered user, but the name has to match as a whole. The pick
        // replaces the typed text with the registered form Schmidt, Anna.
        QTest::newRow("unregistered, picked") << "Anne Schmidt"
                                              << "ANNA"
                                              << "ANNA"
                                              << "Schmidt, Anna";
        QTest::newRow("empty, cancelled") << ""
                                          << ""
                                          << ""
                                          << "";
        QTest::newRow("unregistered, cancelled") << "Nemo"
                                                 << ""
                                                 << ""
                                                 << "Nemo";
    }

    // A name that is not registered (an empty one too) opens the address
    // book: a pick fills MsgTo and sends there; a cancel stops with nothing
    // written and the editor as it was.
    void recipients()
    {
        QFETCH(QString, typed);
        QFETCH(QString, pick);
        QFETCH(QString, deliveredTo);
        QFETCH(QString, msgToAfter);
        EditorFixture f;
        Editor &e = f.openEditor();
        tick(e.KeepUpCheck);
        write(e, typed, "Betreff", "Hallo");
        // The answer to the address book is prepared before the click, since the window is modal
        // and the click does not return until it has closed.
        if (pick.isEmpty())
            f.cancelAddressBook();
        else if (pick != u"-")
            f.pickInAddressBook(pick);
        if (!deliveredTo.isEmpty())
            f.po.dialogs().expectMessage(kSent);
        const auto before = f.snapshot();

        QTest::mouseClick(e.SendButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        // In the cancelled rows the whole post office must be unchanged, which also rules out a
        // message delivered to some other user.
        if (deliveredTo.isEmpty())
            QCOMPARE(f.snapshot(), before);
        else
            QCOMPARE(f.po.readFile(deliveredTo + "/EMAIL001.YMS"), record("Betreff", "Hallo"));
        QCOMPARE(e.MsgTo->text(), msgToAfter);
        QVERIFY(e.isVisible());
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // Cancelling the address book without fast mode and without "Editor
    // geöffnet halten": the editor stays open, since nothing was sent.
    void cancelledAddressBookKeepsTheEditor()
    {
        EditorFixture f;
        Editor &e = f.openEditor();
        write(e, "", "Betreff", "Hallo");
        f.cancelAddressBook();
        QPointer<Editor> editor(&e);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        // An editor closed by mistake might still exist until pending events have run, so the
        // check for its survival comes only after settle.
        f.settle();
        QVERIFY(editor);
        QCOMPARE(f.windows.editor, editor.data());
        QVERIFY(e.isVisible());
        QCOMPARE(e.MsgText->toPlainText(), QString("Hallo"));
    }

    void attachment_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("dialogs");
        // The count of 0 shows that the missing recipient is noticed before the file dialog opens,
        // so the user does not choose a file in vain.
        QTest::newRow("no recipient yet") << "" << false << QStringLiteral("Bitte zuerst Empfänger wählen.") << 0;
        QTest::newRow("dialog cancelled") << "Schmidt, Anna" << true << "" << 1;
    }

    // The file needs a recipient first; a cancelled dialog stops the send.
    void attachment()
    {
        QFETCH(QString, to);
        QFETCH(bool, cancel);
        QFETCH(QString, box);
        QFETCH(int, dialogs);
        EditorFixture f;
        FakeAttachDialog attach(f);
        attach.cancel = cancel;
        attach.install();
        Editor &e = f.openEditor();
        tick(e.AttachCheck);
        write(e, to, "Betreff", "Hallo");
        if (!box.isEmpty())
            f.po.dialogs().expectMessage(box);
        const auto before = f.snapshot();
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (!box.isEmpty())
            QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QCOMPARE(attach.shown, dialogs);
        QCOMPARE(f.snapshot(), before);
        QVERIFY(e.isVisible());
        QCOMPARE(e.MsgText->toPlainText(), QString("Hallo"));
        // The two refusals differ. Without a recipient the box stays ticked, so the user can add a
        // name and send again; cancelling the dialog gives up the file and takes the tick out.
        QCOMPARE(e.AttachCheck->isChecked(), !cancel);
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // A failing attach step shows "Error in SendButton: " and, with no file
    // gone, sends nothing: the message would otherwise go without the file
    // it was written for.
    void failedAttachStepSendsNothing()
    {
        EditorFixture f;
        // Stands in for playing the dialog: the step throws as soon as the modal window is shown.
        // The exception has to reach the send command, whose box joins its own prefix to the
        // exception's text, giving "Error in SendButton: Permission denied".
        f.onModal(
            [](QDialog &) { throw platform::SystemError(platform::ErrorKind::AccessDenied, "Permission denied"); });
        Editor &e = f.openEditor();
        tick(e.AttachCheck);
        write(e, "Schmidt, Anna", "Betreff", "Hallo");
        const auto before = f.snapshot();
        f.po.dialogs().expectMessage("Error in SendButton: Permission denied");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QCOMPARE(f.snapshot(), before);
        QVERIFY(e.isVisible());
        QCOMPARE(e.MessageText(), QString("Hallo"));
    }

    // A second send started while the first one waits for the user (here in
    // the attach-file dialog) does nothing.
    void noSendInsideASend()
    {
        EditorFixture f;
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        // The nested click happens while the first send is still on the call stack, waiting for
        // the dialog. Without a guard it would open a second file dialog and deliver a second
        // message; the count of 1 and the two files in ANNA rule out both.
        attach.during = [&] { QTest::mouseClick(e.SendButton, Qt::LeftButton); };
        tick(e.AttachCheck);
        write(e, "Schmidt, Anna", "Betreff", "Hallo");
        f.po.dialogs().expectMessage(kSent);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(attach.shown, 1);
        QCOMPARE(f.filesOf("ANNA"), QStringList({"EMAIL001.YMS", "bericht.txt"}));
    }

    // --- failed deliveries --------------------------------------------------------------------

    void failedDelivery_data()
    {
        QTest::addColumn<QString>("to");
        // Here "-" cancels the address book and an empty string means that it does not open, the
        // reverse of the marks in recipients_data.
        QTest::addColumn<QString>("pick"); // in the address book: an id, "-" cancelled, empty: not shown
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QStringList>("boxes"); // of the attach-file dialog and SendMail, in order
        QTest::addColumn<QString>("fileStays"); // the user a copy of the file reached, or empty
        // Each failure runs with fast mode off and on. After a successful send the two modes would
        // unload or hide this editor, so both have to show that a failure leaves it open.
        for (const bool fast : {false, true}) {
            const QByteArray mode = fast ? ", fast mode" : "";
            // The file is sent before the message, so its confirmation comes first and the copy is
            // already in ANNA's directory when the full mailbox refuses the message.
            QTest::newRow("full mailbox" + mode)
                << "Schmidt, Anna"
                << "" << true << fast
                << QStringList{"Diese Datei wurde gesendet an Schmidt, Anna.", "Schmidt, Anna's Mailbox is Full"}
                << "ANNA";
            QTest::newRow("recipient's directory missing" + mode)
                << "Geist, Gustav"
                << "" << false << fast << QStringList{"Error in SendMail: "} << "";
            // The file reached nobody: the message, which would announce it,
            // is not sent either.
            QTest::newRow("file not copied" + mode) << "Geist, Gustav"
                                                    << "" << true << fast << QStringList{"Error in CopyFile: "} << "";
            // Nemo is enough of a recipient for the file dialog to be shown, but it names no user.
            // After the cancel neither a file nor a message may have been left anywhere.
            QTest::newRow("address book cancelled" + mode) << "Nemo"
                                                           << "-" << true << fast << QStringList{} << "";
            // The pick puts a name into MsgTo during the send. As the delivery then fails, the
            // field has to go back to being empty, as it was before the click.
            QTest::newRow("picked a full mailbox" + mode)
                << ""
                << "ANNA" << false << fast << QStringList{"Schmidt, Anna's Mailbox is Full"} << "";
        }
    }

    // Nothing delivered (reported by the file's copy or by delivery, or the
    // address book cancelled): the editor stays open with recipient, subject
    // and text as they were before the command, the file note taken out
    // again, and its boxes as they were. A file already copied stays.
    void failedDelivery()
    {
        QFETCH(QString, to);
        QFETCH(QString, pick);
        QFETCH(bool, withFile);
        QFETCH(bool, fastMode);
        QFETCH(QStringList, boxes);
        QFETCH(QString, fileStays);
        EditorFixture f;
        f.s().FastMode = fastMode;
        f.s().AttachOption = true;
        FakeAttachDialog attach(f);
        attach.boxes = QStringList();
        attach.install();
        for (int n = 1; n <= 999; ++n)
            f.po.writeFile("ANNA/" + store::MessageFileName(n, "YMM"), "x");
        f.po.writeFile("GHOST.USR", TestPostOffice::registryRecord("Geist, Gustav"));
        store::InsertRegistryLine(f.s().Registry, store::RegistryLine("Geist, Gustav", "GHOST"));
        Editor &e = f.openEditor();
        write(e, to, "Betreff", "Hallo\nZeile 2");
        if (withFile)
            tick(e.AttachCheck);
        if (pick == u"-")
            f.cancelAddressBook();
        else if (!pick.isEmpty())
            f.pickInAddressBook(pick);
        auto before = f.snapshot();
        for (const QString &box : boxes)
            f.po.dialogs().expectMessage(box);
        QPointer<Editor> editor(&e);

        QTest::mouseClick(e.SendButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(attach.shown, withFile ? 1 : 0);
        if (!fileStays.isEmpty())
            before.insert(fileStays + "/bericht.txt", FakeAttachDialog::kContent);
        QCOMPARE(f.snapshot(), before);
        f.settle();
        QVERIFY(editor);
        QCOMPARE(f.windows.editor, editor.data());
        QVERIFY(e.isVisible());
        QCOMPARE(e.MsgTo->text(), to);
        QCOMPARE(e.MsgSubj->text(), QString("Betreff"));
        QCOMPARE(e.MessageText(), QString("Hallo\r\nZeile 2"));
        QCOMPARE(e.AttachCheck->isChecked(), withFile);
        QCOMPARE(f.s().AttachMode, withFile);
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // Sent again once the mailbox has room, the message carries the note
    // once.
    void sentAgainAfterARefusal()
    {
        EditorFixture f;
        f.s().AttachOption = true;
        FakeAttachDialog attach(f);
        attach.install();
        for (int n = 1; n <= 999; ++n)
            f.po.writeFile("ANNA/" + store::MessageFileName(n, "YMM"), "x");
        Editor &e = f.openEditor();
        write(e, "Schmidt, Anna", "Betreff", "Hallo");
        tick(e.AttachCheck);
        f.po.dialogs().expectMessage("Schmidt, Anna's Mailbox is Full");
        QPointer<Editor> editor(&e);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        f.settle();
        QVERIFY(editor);
        // Makes room for exactly one message by freeing number 500. The next delivery has to use
        // this gap, since all the other numbers up to 999 are still taken.
        QVERIFY(QFile::remove(f.po.hostPath("ANNA/EMAIL500.YMM")));
        f.po.dialogs().expectMessage(kSent);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // The file dialog appears once per attempt: a file sent along with a refused message does
        // not spare the user the dialog the second time.
        QCOMPARE(attach.shown, 2);
        QCOMPARE(f.po.readFile("ANNA/EMAIL500.YMS"), record("Betreff", "Hallo\r\n\r\n(Verbundene Datei: BERICHT.TXT)"));
    }

    // --- distribution --------------------------------------------------------------------------

    void distribution_data()
    {
        QTest::addColumn<QStringList>("clicked");
        QTest::addColumn<QString>("closing");
        // Two deliveries have a wording of their own, Beide; from three on the text gives the
        // number.
        QTest::newRow("two") << QStringList{"Zander, Zoe", "Adams, Al"} << "Beide Mitteilungen gesendet.";
        QTest::newRow("three") << QStringList{"Zander, Zoe", "Schmidt, Anna", "Adams, Al"}
                               << "Alle 3 Mitteilungen wurden gesendet.";
        QTest::newRow("four") << QStringList{"Zander, Zoe", "Schmidt, Anna", "Adams, Al",
                                             QStringLiteral("Müller, Mary")}
                              << "Alle 4 Mitteilungen wurden gesendet.";
    }

    // A list confirmed at send time: one delivery per entry, no per-message
    // confirmation, one closing box.
    void distribution()
    {
        QFETCH(QStringList, clicked);
        QFETCH(QString, closing);
        EditorFixture f;
        Editor &e = f.openEditor();
        write(e, "", "Rundbrief", "An alle");
        tick(e.DistribCheck);
        // MsgTo is empty, and no list exists yet when the send begins. The command must open the
        // distribution window for it and not the address book, which modalsShown confirms below.
        f.confirmList(clicked);
        f.po.dialogs().expectMessage(closing);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(f.modalsShown, QStringList{"Distribution"});
        const ShownBox box = f.po.dialogs().shown().at(0);
        QCOMPARE(box.title, QString("Parcelo"));
        QCOMPARE(box.icon, MsgIcon::None);
        // Maps the names offered in the window to mailbox directories. The directory is a user's
        // id and cannot be derived from the name: Schmidt, Anna is ANNA, but Adams, Al is ADAMS.
        const QMap<QString, QString> ids{{"Zander, Zoe", "ZANDER"},
                                         {"Adams, Al", "ADAMS"},
                                         {"Schmidt, Anna", "ANNA"},
                                         {QStringLiteral("Müller, Mary"), "MARY"}};
        for (const QString &name : clicked)
            QCOMPARE(f.po.readFile(ids.value(name) + "/EMAIL001.YMS"), record("Rundbrief", "An alle"));
        QVERIFY(f.filesOf("JOHN").isEmpty());
    }

    void distributionWithRefusals_data()
    {
        QTest::addColumn<QStringList>("full");
        QTest::addColumn<QStringList>("boxes");
        QTest::newRow("both refused") << QStringList{"ADAMS", "ZANDER"}
                                      << QStringList{"Adams, Al's Mailbox is Full", "Zander, Zoe's Mailbox is Full"};
        QTest::newRow("the first refused") << QStringList{"ADAMS"} << QStringList{"Adams, Al's Mailbox is Full"};
        QTest::newRow("the second refused") << QStringList{"ZANDER"} << QStringList{"Zander, Zoe's Mailbox is Full"};
    }

    // The messages go out in the list's alphabetical order, whatever the
    // order of the clicks, each entry tried after a refusal too; each
    // refusal has its box, and then no closing box claims what did not
    // happen. The editor stays as it was before the command, without the
    // list note, and the list stays for another try.
    void distributionWithRefusals()
    {
        QFETCH(QStringList, full);
        QFETCH(QStringList, boxes);
        EditorFixture f;
        f.s().DistOption = true;
        for (const QString &id : full) {
            for (int n = 1; n <= 999; ++n)
                f.po.writeFile(id + "/" + store::MessageFileName(n, "YMM"), "x");
        }
        Editor &e = f.openEditor();
        write(e, "", "Rundbrief", "An alle");
        tick(e.DistribCheck);
        f.confirmList({"Zander, Zoe", "Adams, Al"});
        for (const QString &box : boxes)
            f.po.dialogs().expectMessage(box);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Compares the complete list of boxes in order, so an additional closing box would fail
        // here as well as a wrong order of the refusals.
        QCOMPARE(f.po.dialogs().messages(), boxes);
        QCOMPARE(f.po.exists("ADAMS/EMAIL001.YMS"), !full.contains("ADAMS"));
        f.settle();
        QCOMPARE(f.windows.editor, &e);
        QVERIFY(e.isVisible());
        QVERIFY(e.DistribCheck->isChecked());
        QVERIFY(f.s().DistributionMode);
        // While a list is in use the field can hold the word Verteiler; after a failed send it
        // must be empty again, as write left it.
        QCOMPARE(e.MsgTo->text(), QString());
        QCOMPARE(e.MessageText(), QString("An alle"));
        // Fast mode is not set here. A successful send would have taken the list with it, so it is
        // the refusal that keeps it loaded.
        QVERIFY(f.windows.distribution);
        QCOMPARE(f.windows.distribution->Entries(), QStringList({"Adams, Al", "Zander, Zoe"}));
    }

    void fileToPartOfAList_data()
    {
        QTest::addColumn<QString>("refusing"); // the member whose copy fails
        QTest::addColumn<bool>("diskFull");    // the disk full at that copy; else a directory in the file's way
        QTest::newRow("first member's disk full") << "ADAMS" << true;
        QTest::newRow("second member's disk full") << "ZANDER" << true;
        QTest::newRow("a directory in the first member's way") << "ADAMS" << false;
    }

    // The file reaches only part of the list. Its copy error is the only box
    // of the attach (the closing box says that every member got the file),
    // the messages all go, and only those of members who got the file note
    // it; the list note is in every one.
    void fileToPartOfAList()
    {
        QFETCH(QString, refusing);
        QFETCH(bool, diskFull);
        EditorFixture f;
        f.s().AttachOption = true;
        f.s().DistOption = true;
        FakeAttachDialog attach(f);
        attach.boxes = QStringList{"Error in CopyFile: "};
        attach.install();
        if (diskFull) {
            // Adams' copy is created first, then Zander's.
            f.po.fs().setFault(platform::FileSystem::Fault{platform::FileSystem::FaultStep::Create, ENOSPC,
                                                           refusing == u"ADAMS" ? 1 : 2});
        } else {
            f.po.makeDirectory(refusing + "/bericht.txt");
        }
        Editor &e = f.openEditor();
        write(e, "", "Rundbrief", "Hallo");
        tick(e.AttachCheck);
        tick(e.DistribCheck);
        f.confirmList({"Zander, Zoe", "Adams, Al"});
        f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(!f.po.fs().faultPending());
        QCOMPARE(attach.shown, 1);
        const QString fileNote = "\r\n\r\n(Verbundene Datei: BERICHT.TXT)";
        const QString listNote = "\r\n\r\nVerteiler:\r\nAdams, Al\r\nZander, Zoe";
        for (const QString &id : {QStringLiteral("ADAMS"), QStringLiteral("ZANDER")}) {
            const bool got = id != refusing;
            QCOMPARE(f.po.exists(id + "/bericht.txt") && !QFileInfo(f.po.hostPath(id + "/bericht.txt")).isDir(), got);
            QCOMPARE(f.po.readFile(id + "/EMAIL001.YMS"),
                     record("Rundbrief", "Hallo" + (got ? fileNote : QString()) + listNote));
        }
    }

    void distributionCancelled()
    {
        EditorFixture f;
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        write(e, "", "Rundbrief", "An alle");
        tick(e.AttachCheck);
        tick(e.DistribCheck);
        f.cancelList({"Adams, Al", "Zander, Zoe"});
        const auto before = f.snapshot();
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(f.snapshot(), before);
        // Shows the order of the steps: the list is settled before the file, so a cancelled list
        // means that no file dialog appears and no file is copied.
        QCOMPARE(attach.shown, 0);
        QVERIFY(e.isVisible());
        // Unlike a cancelled address book, a cancelled list takes the editor out of both modes:
        // the file box is cleared along with the list box, although its dialog was never reached.
        QVERIFY(!e.DistribCheck->isChecked());
        QVERIFY(!e.AttachCheck->isChecked());
        QVERIFY(!f.s().DistributionMode);
        QVERIFY(!f.s().AttachMode);
        QCOMPARE(e.RecipientButton->text(), QStringLiteral("Empfänger"));
        QCOMPARE(e.MsgText->toPlainText(), QString("An alle"));
    }

    void secondDistributionSend_data()
    {
        QTest::addColumn<bool>("confirmAgain");
        QTest::newRow("a new list") << true;
        QTest::newRow("cancelled") << false;
    }

    // Without fast mode and with the editor kept open, the first send takes
    // the list with it; the second shows the distribution window again for a
    // new list instead of sending to nobody.
    void secondDistributionSend()
    {
        QFETCH(bool, confirmAgain);
        EditorFixture f;
        Editor &e = f.openEditor();
        tick(e.KeepUpCheck);
        write(e, "", "Rundbrief", "An alle");
        tick(e.DistribCheck);
        f.confirmList({"Zander, Zoe", "Adams, Al"});
        f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        f.settle();
        // The state this test is about: the list is gone while the field still says Verteiler and
        // DistributionMode is still on. Sending from here without asking again would run through
        // no entries at all.
        QVERIFY(!f.windows.distribution);
        QCOMPARE(e.MsgTo->text(), QString("Verteiler"));
        QVERIFY(f.s().DistributionMode);

        if (confirmAgain) {
            f.confirmList({"Schmidt, Anna", QStringLiteral("Müller, Mary")});
            f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        } else {
            f.cancelList();
        }
        QTest::mouseClick(e.SendButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(!f.po.dialogs().messages().contains("Alle 0 Mitteilungen wurden gesendet."));
        QCOMPARE(f.modalsShown, QStringList({"Distribution", "Distribution"}));
        // The second send reaches only the new list. ANNA and MARY get their first message if it
        // is confirmed and nothing if it is cancelled, while ADAMS keeps the single message of the
        // first send.
        QCOMPARE(f.filesOf("ANNA"), confirmAgain ? QStringList{"EMAIL001.YMS"} : QStringList{});
        QCOMPARE(f.filesOf("MARY"), confirmAgain ? QStringList{"EMAIL001.YMS"} : QStringList{});
        QCOMPARE(f.filesOf("ADAMS"), QStringList{"EMAIL001.YMS"});
        QCOMPARE(e.DistribCheck->isChecked(), confirmAgain);
    }

    // With fast mode the list of the last message is offered again.
    void listKeptWithFastMode()
    {
        EditorFixture f;
        f.s().FastMode = true;
        Editor &e = f.openEditor();
        write(e, "", "Erster", "Eins");
        tick(e.DistribCheck);
        f.confirmList({"Zander, Zoe", "Adams, Al"});
        f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);

        // The first send only hid the editor, so opening it again must return the same object; a
        // new one would have a different address.
        QCOMPARE(&f.openEditor(), &e);
        write(e, "", "Zweiter", "Zwei");
        // Needed again because fast mode cleared the list box after the first send, although the
        // list itself is still loaded.
        tick(e.DistribCheck);
        // The cast relies on the distribution window being the next modal dialog. A failing
        // QCOMPARE returns only from the lambda, so the window would then be left without its
        // click on DoneButton. That button must be enabled without any new choice, since the old
        // names are already in the list.
        f.onModal([](QDialog &dialog) {
            auto &d = static_cast<Distribution &>(dialog);
            QCOMPARE(d.Entries(), QStringList({"Adams, Al", "Zander, Zoe"}));
            QVERIFY(d.DoneButton->isEnabled());
            QTest::mouseClick(d.DoneButton, Qt::LeftButton);
        });
        f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("ADAMS/EMAIL002.YMS"), record("Zweiter", "Zwei"));
        QCOMPARE(f.po.readFile("ZANDER/EMAIL002.YMS"), record("Zweiter", "Zwei"));
    }

    // --- remote mail -----------------------------------------------------------------------------

    // The remote path writes what the fields hold, even an empty recipient;
    // no address book, file or list step runs.
    void remoteWithEmptyRecipient()
    {
        EditorFixture f;
        f.po.env().set("EMAW", "YES");
        FakeAttachDialog attach(f);
        attach.install();
        Editor &e = f.openEditor();
        tick(e.WANCheck);
        write(e, "", "Der \"Plan\"", "Er sagte \"ja\".");
        f.po.dialogs().expectMessage(kWanDone);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalsShown.isEmpty());
        QCOMPARE(attach.shown, 0);
        // The empty recipient leaves the An line with nothing after its colon and blank, and the
        // double quotes in subject and text go out unchanged.
        QCOMPARE(f.po.readFile("outgoing/EMAIL000.OGM"),
                 QByteArray("An: \r\nVon: John Miller\r\nSubject: Der \"Plan\"\r\n\r\nEr sagte \"ja\".\r\n"));
    }

    void remoteNotWritten_data()
    {
        QTest::addColumn<bool>("fastMode");
        // Selects the obstacle: every outgoing number taken, or a plain file where the directory
        // should be. The first is reported as a full directory, the second as an error of the
        // writer.
        QTest::addColumn<bool>("directoryFull"); // else "outgoing" is a file
        QTest::addColumn<QString>("box");
        QTest::newRow("full") << false << true << "OUTGOING directory is Full";
        QTest::newRow("full, fast mode") << true << true << "OUTGOING directory is Full";
        QTest::newRow("not a directory, fast mode") << true << false << "Error in SendWAN: ";
    }

    // Nothing written to the outgoing directory: the writer has said why, no
    // confirmation follows, and the editor stays as it was, still in remote
    // mode.
    void remoteNotWritten()
    {
        QFETCH(bool, fastMode);
        QFETCH(bool, directoryFull);
        QFETCH(QString, box);
        EditorFixture f;
        f.s().FastMode = fastMode;
        f.po.env().set("EMAW", "YES");
        if (directoryFull) {
            // Starts at 0, unlike the loops that fill a mailbox, because outgoing numbers run from
            // 000. Leaving 000 free would let the message through.
            for (int n = 0; n <= 999; ++n)
                f.po.writeFile("outgoing/" + store::MessageFileName(n, "OGM"), "x");
        } else {
            f.po.writeFile("outgoing", "not a directory");
        }
        Editor &e = f.openEditor();
        tick(e.WANCheck);
        write(e, "h@x", "s", "t");
        const auto before = f.snapshot();
        f.po.dialogs().expectMessage(box);
        QPointer<Editor> editor(&e);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().size(), 1);
        QCOMPARE(f.snapshot(), before);
        f.settle();
        QVERIFY(editor);
        QVERIFY(e.isVisible());
        QVERIFY(e.WANCheck->isChecked());
        // The disabled button shows that remote mode is really still in force, not just its tick.
        // In the fast mode rows a successful send would have reset it.
        QVERIFY(!e.RecipientButton->isEnabled());
        QCOMPARE(e.MsgTo->text(), QString("h@x"));
        QCOMPARE(e.MsgSubj->text(), QString("s"));
        QCOMPARE(e.MessageText(), QString("t"));
        QVERIFY(e.cursor().shape() != Qt::WaitCursor);
    }

    // --- which user gets the message ------------------------------------------------------------

    void pickedEntry_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("deliveredTo"); // the directory of each send, in order
        // HANS2 is picked because a search by name finds HANS1 first, as the last row shows. A
        // send that used only the text of the field would deliver to the wrong namesake.
        QTest::newRow("recipient button") << "button" << QStringList{"HANS2"};
        QTest::newRow("menu item") << "menu" << QStringList{"HANS2"};
        QTest::newRow("picked during a send, sent again") << "send" << QStringList{"HANS2", "HANS2"};
        // A name typed anew is a name: the first entry of it.
        QTest::newRow("picked, then typed anew") << "retyped" << QStringList{"HANS1"};
    }

    // Two users of the same name: the one picked in the address book is the
    // one who gets the message, as long as the recipient field holds the
    // name picked.
    void pickedEntry()
    {
        QFETCH(QString, how);
        QFETCH(QStringList, deliveredTo);
        EditorFixture f;
        f.po.addUser("HANS1", QStringLiteral("Müller, Hans"));
        f.po.addUser("HANS2", QStringLiteral("Müller, Hans"));
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        Editor &e = f.openEditor();
        tick(e.KeepUpCheck);
        write(e, "", "Betreff", "Hallo");
        f.pickInAddressBook("HANS2");
        if (how == u"button" || how == u"retyped")
            QTest::mouseClick(e.RecipientButton, Qt::LeftButton);
        else if (how == u"menu")
            e.ID_ADDRBOOK->trigger();
        if (how == u"retyped") {
            e.MsgTo->clear();
            test::typeText(e.MsgTo, QStringLiteral("Müller, Hans"));
        }
        for (int i = 0; i < deliveredTo.size(); ++i) {
            f.po.dialogs().expectMessage(kSent);
            QTest::mouseClick(e.SendButton, Qt::LeftButton);
        }
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(f.modalSteps.empty());
        QCOMPARE(e.MsgTo->text(), QStringLiteral("Müller, Hans"));
        for (const QString id : {"HANS1", "HANS2"}) {
            QStringList expected;
            for (int n = 1; n <= deliveredTo.count(id); ++n)
                expected << store::MessageFileName(n, "YMS");
            QCOMPARE(f.filesOf(id), expected);
        }
    }

    // Two users of one name in a distribution list: each entry chosen is a
    // user of its own, and each gets the message. A registry entry without a
    // name (a user to be registered again) is not offered.
    void namesakesInAList()
    {
        EditorFixture f;
        f.po.addUser("HANS1", QStringLiteral("Müller, Hans"));
        f.po.addUser("HANS2", QStringLiteral("Müller, Hans"));
        f.po.addUser("NONAME", QString());
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        Editor &e = f.openEditor();
        write(e, "", "Rundbrief", "An beide");
        tick(e.DistribCheck);
        QStringList offered;
        f.onModal([&offered](QDialog &dialog) {
            auto &d = static_cast<Distribution &>(dialog);
            for (int i = 0; i < d.UserName->count(); ++i)
                offered << d.UserName->item(i)->text();
            for (QListWidgetItem *item : d.UserName->findItems(QStringLiteral("Müller, Hans"), Qt::MatchExactly))
                QTest::mouseClick(d.UserName->viewport(), Qt::LeftButton, {},
                                  d.UserName->visualItemRect(item).center());
            QCOMPARE(d.Entries(), QStringList({QStringLiteral("Müller, Hans"), QStringLiteral("Müller, Hans")}));
            QTest::mouseClick(d.DoneButton, Qt::LeftButton);
        });
        f.po.dialogs().expectMessage("Beide Mitteilungen gesendet.");
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QVERIFY(!offered.contains(QString()));
        QCOMPARE(offered.count(QStringLiteral("Müller, Hans")), 2);
        QCOMPARE(f.filesOf("HANS1"), QStringList{"EMAIL001.YMS"});
        QCOMPARE(f.filesOf("HANS2"), QStringList{"EMAIL001.YMS"});
    }

    // --- the characters typed -----------------------------------------------------------------------

    void typedCharacters_data()
    {
        QTest::addColumn<bool>("remote");
        QTest::newRow("to a user") << false;
        QTest::newRow("remote") << true;
    }

    // Every character of the code page typed into the three fields reaches
    // the file byte for byte, the no-break space too.
    void typedCharacters()
    {
        QFETCH(bool, remote);
        EditorFixture f;
        f.po.env().set("EMAW", "YES");
        Editor &e = f.openEditor();
        tick(e.KeepUpCheck);
        if (remote)
            tick(e.WANCheck);
        // A local message needs a registered name, so only the remote row can carry arbitrary
        // characters, here accented letters and a no-break space, in the recipient field.
        const QString to = remote ? QStringLiteral("Jos\u00E9\u00A0Pe\u00F1a") : QStringLiteral("Müller, Mary");
        // The literal is split before the last letter because a hexadecimal escape takes in every
        // hex digit that follows: written together, F1 and a would be read as one oversized value.
        const QByteArray toBytes("Jos\xE9\xA0Pe\xF1"
                                 "a");
        const QString subject = QStringLiteral("Gr\u00FC\u00DFe\u00A0\u2013 \u20AC\u2026");
        // The bytes are written out rather than converted, so the test does not rely on the
        // conversion it checks. The en dash becomes 96, the euro sign 80 and the ellipsis 85, as
        // in Windows-1252.
        const QByteArray subjectBytes("Gr\xFC\xDF"
                                      "e\xA0\x96 \x80\x85");
        // The fields are filled through simulated typing, not with write, because characters could
        // also be lost or changed on their way through the key handling.
        test::typeText(e.MsgTo, to);
        test::typeText(e.MsgSubj, subject);
        test::typeText(e.MsgText, test::kUpperHalf);
        QCOMPARE(e.MsgTo->text(), to);
        f.po.dialogs().expectMessage(remote ? kWanDone : kSent);
        QTest::mouseClick(e.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (remote)
            QCOMPARE(f.po.readFile("outgoing/EMAIL000.OGM"), "An: " + toBytes +
                                                                 "\r\nVon: John Miller\r\nSubject: " + subjectBytes +
                                                                 "\r\n\r\n" + test::kUpperHalfAnsi + "\r\n");
        else
            QCOMPARE(f.po.readFile("MARY/EMAIL001.YMS"),
                     "\"07-03-95\",\"JOHN\",\"" + subjectBytes + "\",\"" + test::kUpperHalfAnsi + "\"\r\n");
        // The send writes the text back into the field (where the notes
        // go); it is still the text typed.
        QCOMPARE(platform::toAnsi(e.MessageText()), test::kUpperHalfAnsi);
    }
};

// Supplies main with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestSendCommand)
#include "tst_sendcommand.moc"
