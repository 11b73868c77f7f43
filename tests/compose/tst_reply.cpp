// SPDX-License-Identifier: MIT
// The reply window over a real post office with a logged-in user (JOHN) and
// his main window: how the reply command fills and opens it, the read-only
// answered text, the edit menu that follows the focus, the archive and delete
// boxes, sending the answer to the sender and what then happens to the
// answered message, answers to mail from outside that go back out through
// the outgoing directory, cancel, the view menu, fast mode and the layout.
#include "AttachPlayer.h"
#include "Typing.h"
#include "compose/Reply.h"
#include "dialogs/WindowHelpers.h"
#include "mainwindow/MailBoxFixture.h"
#include "platform/AnsiText.h"
#include "platform/GuiUnits.h"
#include "store/Mailbox.h"
#include "store/PostOffice.h"
#include "store/Records.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

using namespace parcelo;
using parcelo::test::MailBoxFixture;
using parcelo::test::MsgButtons;
using parcelo::test::MsgResult;
using parcelo::test::TestPostOffice;

namespace {

// Box text expected when an answer lands in a mailbox of the post office. Answers that leave
// through the outgoing directory expect another text, and the two cases are told apart in
// answerThroughTheGateway().
const QString kSent = QStringLiteral("Mitteilung versendet.");
// MARY's registered name as the list line carries it: 20 characters.
const QString kMarysColumn = QStringLiteral("Müller, Mary        ");

// Builds a message file name with the number zero-padded to three digits: 7 with "YMF" gives
// EMAIL007.YMF. In these tests YMM files are listed in the mailbox, YMF files in the archive, and
// YMS is what a fresh delivery leaves in the recipient's directory.
QString fileName(int n, const QString &kind = QStringLiteral("YMM"))
{
    return QStringLiteral("EMAIL%1.").arg(n, 3, 10, QChar(u'0')) + kind;
}

// Runs the deletions queued by deleteLater(). A test function calls the window's code directly and
// does not return to an event loop in between, so a closed window would otherwise still exist and
// a QPointer to it would not yet be null. The event type has to be named, because a plain
// sendPostedEvents() leaves these events waiting.
void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The main window shown in its normal state with `count` messages from MARY
// of the given kind, the last one selected (as the list is built).
MailBox &mainWindow(MailBoxFixture &f, int count, const QString &kind = QStringLiteral("YMM"))
{
    // The numbers recur in subject and text, so a test can tell from "Betreff 2" or "Text 2" which
    // message a window shows. The files are written before open(), which builds the list from
    // them.
    for (int n = 1; n <= count; ++n)
        f.message(fileName(n, kind), QStringLiteral("Betreff %1").arg(n), QStringLiteral("Text %1").arg(n));
    MailBox &mb = f.open(kind);
    // Keeps the session's flag in step with the kind just opened: true for YMM, false for YMF. The
    // archive box and the view menu are tested against this pairing.
    f.s().MailboxView = kind == u"YMM";
    mb.show();
    return mb;
}

// The reply command as the main window's reply button runs it, with the
// reply window then active.
Reply &openReply(MailBoxFixture &f)
{
    // Works on whatever line is selected in the main window, so a test that wants another message
    // than the last must call SelectLine() first. The window comes back through f.windows.reply;
    // in fast mode, or when it is already open, that is the same object as before.
    OpenReplyForSelectedMessage(f.s());
    Reply *reply = f.windows.reply;
    // The function returns a reference, so there is nothing to hand back without a window. QVERIFY
    // cannot be used here, as it expands to a plain return and needs a void function; qFatal ends
    // the run instead.
    if (!reply)
        qFatal("the reply command left no reply window");
    // Focus is only reported for the active window, and several tests compare
    // QApplication::focusWidget() or send keys. A failure here merely warns, so tests that do not
    // depend on the focus still run.
    QApplication::setActiveWindow(reply);
    if (!QTest::qWaitForWindowActive(reply))
        qWarning("the reply window did not become active");
    return *reply;
}

// Replaces the whole answer in one go instead of sending keystrokes. Tests in which the single
// keys matter use QTest::keyClicks() or test::typeText(). Text put in this way counts as an answer
// all the same: fastModeKeepsTheBoxes() gets the discard question for it.
void typeAnswer(Reply &reply, const QString &text)
{
    reply.ReplyText->setFocus();
    reply.ReplyText->setPlainText(text);
}

// Lists a user's directory in name order, case-sensitively, so EMAIL001.YMS comes before
// bericht.txt and expected lists must be written in that order. A directory that does not exist
// gives an empty list, just like an empty one.
QStringList filesOf(MailBoxFixture &f, const QString &user)
{
    return QDir(f.po.hostPath(user)).entryList(QDir::Files, QDir::Name);
}

// Selects the characters from `from` up to but not including `to`; equal positions clear the
// selection. textCursor() returns a copy, so the changed cursor has to be set back or the field
// would show nothing of it.
void selectRange(QPlainTextEdit *t, int from, int to)
{
    QTextCursor c = t->textCursor();
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    t->setTextCursor(c);
}

// How a test plays the attach-file dialog.
enum class AttachDialog { Attaches, Cancelled };

} // namespace

// Lets the enum travel through a test data column and QFETCH, which store their values by meta
// type. The macro specializes a Qt template and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(AttachDialog)

class TestReply : public QObject
{
    Q_OBJECT

private slots:
    // Tests close and hide their windows one after another. With Qt's default, closing the last
    // visible one would ask the application to quit while later tests still need its event loop.
    void initTestCase() { QApplication::setQuitOnLastWindowClosed(false); }
    // Called by Qt Test after each data row, also after one that failed and returned early, so
    // that windows queued for deletion do not live on into the next row.
    void cleanup() { flushDeletes(); }

    // --- the window as it is loaded ---------------------------------------------

    void controls_data()
    {
        // The expected layout as plain numbers: a QRect serves here only as a carrier for left,
        // top, width and height in twips, and controls() converts it before comparing. An empty
        // caption means an empty label; for the two text fields it is not compared.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("twips");
        const auto row = [](const char *name, const QString &caption, int l, int t, int w, int h) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << QRect(l, t, w, h);
        };
        row("Label4", QStringLiteral("An: John Miller"), 240, 240, 3132, 252);
        row("ArchiveCheck", QStringLiteral("Archiviere Mitteilung nach Antwort"), 4320, 360, 3072, 252);
        row("Label1", QStringLiteral("Datum:"), 180, 600, 612, 252);
        row("MsgDate", QString(), 840, 600, 840, 228);
        row("DeleteCheck", QStringLiteral("Lösche Mitteilung nach Antwort"), 4320, 660, 3072, 252);
        row("AttachCheck", QStringLiteral("Verbinde Datei"), 4320, 960, 2952, 252);
        row("Label8", QStringLiteral("Von:"), 300, 1020, 516, 228);
        row("MsgFrom", QString(), 840, 1020, 3132, 228);
        row("Label3", QStringLiteral("Betr.:"), 300, 1416, 492, 276);
        row("MsgSubj", QString(), 840, 1440, 6576, 228);
        row("MsgText", QString(), 240, 1800, 7188, 1416);
        row("Label2", QStringLiteral("Antwort:"), 240, 3300, 696, 240);
        row("ReplyText", QString(), 252, 3552, 7176, 2196);
        row("SendButton", QStringLiteral("Senden"), 240, 6240, 3492, 372);
        row("CancelButton", QStringLiteral("&Abbrechen"), 3960, 6240, 3492, 372);
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, twips);
        MailBoxFixture f;
        f.create();
        // Loading alone builds the window with its controls in place. No message has to exist and
        // nothing is shown, so the boxes are seen in their initial state.
        Reply &reply = LoadReply(f.s());
        QWidget *w = reply.findChild<QWidget *>(name);
        QVERIFY2(w, qPrintable(name));
        QCOMPARE(w->geometry(), platform::twipsRect(twips.x(), twips.y(), twips.width(), twips.height()));
        // Geometry is relative to the parent, so the position checked above only means something
        // if the control sits directly on Surface.
        QCOMPARE(w->parentWidget(), reply.Surface);
        // Check boxes are abstract buttons too and take the second branch. MsgText and ReplyText
        // are neither label nor button, so for them only geometry and parent are checked.
        if (auto *l = qobject_cast<QLabel *>(w))
            QCOMPARE(l->text(), caption);
        else if (auto *b = qobject_cast<QAbstractButton *>(w))
            QCOMPARE(b->text(), caption);
        if (auto *c = qobject_cast<QCheckBox *>(w))
            QVERIFY(!c->isChecked());
    }

    void menus_data()
    {
        // Only ID_SEND is expected to carry a real shortcut. The keys named in the captions of the
        // edit items, such as "Shift+Del", are part of the caption text, padded with spaces that
        // are compared literally; for these items the shortcut column stays at its empty default.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("shortcut");
        const auto row = [](const char *name, const QString &caption, const QKeySequence &shortcut = {}) {
            QTest::newRow(name) << QString::fromLatin1(name) << caption << shortcut;
        };
        row("ID_SEND", QStringLiteral("&Senden"), QKeySequence(Qt::CTRL | Qt::Key_S));
        row("ID_EXIT", QStringLiteral("&Abbrechen"));
        row("ID_CUT", QStringLiteral("Cu&t                          Shift+Del"));
        row("ID_COPY", QStringLiteral("&Kopieren               Ctrl+Ins"));
        row("ID_PASTE", QStringLiteral("&Einfügen               Shift+Ins"));
        row("ID_DEL", QStringLiteral("&Löschen                Del"));
        row("ID_MAILBOX", QStringLiteral("&MailBox"));
        row("ID_MAILFILES", QStringLiteral("Archivierte Mitteilungen"));
        row("OptionsFixed", QStringLiteral("&Feste Zeichengröße"));
    }

    void menus()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, shortcut);
        MailBoxFixture f;
        f.create();
        Reply &reply = LoadReply(f.s());
        const QAction *a = reply.findChild<QAction *>(name);
        QVERIFY2(a, qPrintable(name));
        QCOMPARE(a->text(), caption);
        // For the rows without a shortcut this checks that none is set. A real one on an edit item
        // could take the key away from the text field that has the focus.
        QCOMPARE(a->shortcut(), shortcut);
    }

    void window()
    {
        MailBoxFixture f;
        f.create();
        Reply &reply = LoadReply(f.s());
        // Loading already enters the window in the session's window table, before it is shown.
        // openReply() depends on that entry.
        QCOMPARE(f.windows.reply, &reply);
        QCOMPARE(reply.windowTitle(), QStringLiteral("Email Antwort"));
        QVERIFY(reply.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(!(reply.windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!reply.windowIcon().isNull());
        QStringList menuTitles;
        // The whole list is compared at once, so the order of the menus counts and an additional
        // menu would fail too.
        for (QAction *m : reply.menuBar()->actions())
            menuTitles << m->text();
        QCOMPARE(menuTitles, QStringList({QStringLiteral("&Datei"), QStringLiteral("&Ändern"),
                                          QStringLiteral("&Ansehen"), QStringLiteral("&Optionen")}));
        // Both text fields start in the same bold 8.25 point font. fonts8514() covers the variant
        // without bold and fixedFontToggle() the later changes.
        for (QPlainTextEdit *t : {reply.MsgText, reply.ReplyText}) {
            QCOMPARE(WindowsFontName(t), QStringLiteral("MS Sans Serif"));
            QCOMPARE(t->font().pointSizeF(), 8.25);
            QVERIFY(t->font().bold());
            QCOMPARE(t->frameShape(), QFrame::NoFrame);
            QCOMPARE(t->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        }
        reply.show();
        QApplication::setActiveWindow(&reply);
        QVERIFY(QTest::qWaitForWindowActive(&reply));

        // Only the two text fields are Tab stops, the answer first.
        reply.ReplyText->setFocus();
        // Starting in the answer, one Tab must reach MsgText and the next must come back. If a
        // button or check box were a Tab stop, it would take the focus in between.
        QTest::keyClick(reply.ReplyText, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), reply.MsgText);
        QTest::keyClick(reply.MsgText, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), reply.ReplyText);
        // The Tab key must have moved the focus and not been entered into the answer as a
        // character.
        QVERIFY(reply.ReplyText->toPlainText().isEmpty());

        // Sizable, and the controls stay where they are.
        const QRect send = reply.SendButton->geometry();
        // Grows the window by 200 by 150, then shrinks it by 400 by 300, so it ends 200 narrower
        // and 150 lower than it began. Surface has to follow both times while SendButton keeps its
        // place. The retrying comparison gives the resize time to reach Surface.
        reply.resize(reply.width() + 200, reply.height() + 150);
        QTRY_COMPARE(reply.Surface->width(), reply.width());
        QCOMPARE(reply.SendButton->geometry(), send);
        reply.resize(reply.width() - 400, reply.height() - 300);
        QTRY_COMPARE(reply.Surface->width(), reply.width());
        QCOMPARE(reply.SendButton->geometry(), send);
        UnloadReply(f.s());
    }

    void colourSchemes_data()
    {
        // window, label text, check box background / text, MsgDate/MsgFrom/
        // MsgSubj background / text, MsgText background / text, ReplyText
        // background / text, as palette numbers (-1: RGB 192,192,192; -2:
        // grey 128,128,128; -3: cyan).
        QTest::addColumn<int>("scheme");
        // Ten numbers per scheme, read in pairs of background and text. In scheme 2 the window is
        // palette colour 4 with label text in colour 0, the date, sender and subject fields are
        // grey 128,128,128 with text in colour 12, and the answer field is colour 12 with text in
        // colour 0.
        QTest::addColumn<QList<int>>("colours");
        QTest::newRow("0 standard") << 0 << QList<int>{-1, 0, -1, 0, -2, -3, -2, -3, -3, 0};
        QTest::newRow("1 black and white") << 1 << QList<int>{15, 0, 15, 0, 0, 15, 0, 15, 15, 0};
        QTest::newRow("2 reds") << 2 << QList<int>{4, 0, 4, 0, -2, 12, -2, 12, 12, 0};
        QTest::newRow("3 greens") << 3 << QList<int>{2, 0, 2, 0, -2, 10, -2, 10, 10, 0};
        QTest::newRow("4 blues") << 4 << QList<int>{1, 15, 1, 15, -2, 9, -2, 9, 9, 15};
    }

    void colourSchemes()
    {
        QFETCH(int, scheme);
        QFETCH(QList<int>, colours);
        // Turns a number of the table into a colour. The negative numbers name fixed RGB values
        // that the table needs beside the palette; everything else goes to PaletteColor().
        const auto colour = [](int n) {
            switch (n) {
            case -1:
                return QColor(192, 192, 192);
            case -2:
                return QColor(128, 128, 128);
            case -3:
                return QColor(0, 255, 255);
            default:
                return PaletteColor(n);
            }
        };
        MailBoxFixture f;
        f.create();
        // Set before the window is loaded, so that it is built and painted with this scheme from
        // the start.
        f.s().ColorScheme = scheme;
        Reply &reply = LoadReply(f.s());
        reply.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reply));
        // Backgrounds as they are painted, at a place no text reaches.
        const auto background = [](QWidget *w) {
            return w->grab().toImage().pixelColor(w->width() - 3, w->height() - 3);
        };
        QCOMPARE(background(reply.Surface), colour(colours[0]));
        for (QCheckBox *c : {reply.ArchiveCheck, reply.DeleteCheck, reply.AttachCheck}) {
            QCOMPARE(background(c), colour(colours[2]));
            QCOMPARE(c->palette().color(QPalette::WindowText), colour(colours[3]));
        }
        for (QLabel *l : {reply.MsgDate, reply.MsgFrom, reply.MsgSubj}) {
            QCOMPARE(background(l), colour(colours[4]));
            QCOMPARE(l->palette().color(QPalette::WindowText), colour(colours[5]));
        }
        // The viewport is grabbed and not the whole field: the vertical scroll bar is always on,
        // and the sample point at the right edge would otherwise fall on it.
        QCOMPARE(background(reply.MsgText->viewport()), colour(colours[6]));
        QCOMPARE(background(reply.ReplyText->viewport()), colour(colours[8]));
        for (QLabel *l : {reply.Label1, reply.Label2, reply.Label3, reply.Label4, reply.Label8})
            QCOMPARE(l->palette().color(QPalette::WindowText), colour(colours[1]));
        QCOMPARE(reply.MsgText->palette().color(QPalette::Text), colour(colours[7]));
        QCOMPARE(reply.ReplyText->palette().color(QPalette::Text), colour(colours[9]));
        UnloadReply(f.s());
    }

    void fonts8514()
    {
        MailBoxFixture f;
        f.create();
        // With this option the five fields that show or take message text lose their bold face but
        // keep 8.25 points. Label4 and SendButton, checked below, stay bold.
        f.s().Monitor8514Option = true;
        Reply &reply = LoadReply(f.s());
        for (QWidget *w : std::initializer_list<QWidget *>{reply.MsgDate, reply.MsgFrom, reply.MsgSubj, reply.MsgText,
                                                           reply.ReplyText}) {
            QVERIFY2(!w->font().bold(), qPrintable(w->objectName()));
            QCOMPARE(w->font().pointSizeF(), 8.25);
        }
        QVERIFY(reply.Label4->font().bold());
        QVERIFY(reply.SendButton->font().bold());
    }

    void frames()
    {
        MailBoxFixture f;
        f.create();
        // A magenta highlight occurs in none of the colour schemes tested above, so a magenta
        // pixel can only come from a frame line. It is set before loading and painting.
        SetFrameHighlight(f.s(), QColor(255, 0, 255));
        Reply &reply = LoadReply(f.s());
        reply.show();
        QVERIFY(QTest::qWaitForWindowExposed(&reply));
        const QImage image = reply.Surface->grab().toImage();
        const QColor highlight(255, 0, 255), black(0, 0, 0);
        // Takes a point in twips, as the layout is written, and reads the pixel it falls on in the
        // grabbed Surface.
        const auto pixel = [&](int x, int y) {
            return image.pixelColor(platform::twipsToPixelsX(x), platform::twipsToPixelsY(y));
        };
        // Group from Label4 to ReplyText: (120,120)-(7548,5868), raised.
        QCOMPARE(pixel(3000, 120), highlight);
        // A frame runs 120 twips outside its first and last control. Label4 starts at 240,240,
        // which gives 120,120; ReplyText ends at 252 + 7176 = 7428 and 3552 + 2196 = 5748, which
        // gives 7548,5868. Raised means highlight at the top and left and black at the bottom and
        // right.
        QCOMPARE(pixel(120, 3000), highlight);
        QCOMPARE(pixel(7548, 3000), black);
        QCOMPARE(pixel(3000, 5868), black);
        // The button row: (120,6120)-(7572,6732), raised.
        QCOMPARE(pixel(3846, 6120), highlight);
        // From SendButton to CancelButton: the row ends at 3960 + 3492 = 7452 and 6240 + 372 =
        // 6612, plus 120 each. The sampled x of 3846 is the middle of the gap between the buttons,
        // which runs from 3732 to 3960.
        QCOMPARE(pixel(3846, 6732), black);
        // The check boxes, ArchiveCheck to AttachCheck: (4200,240)-(7392,1332), sunken.
        QCOMPARE(pixel(6000, 240), black);
        // Sunken swaps the two colours. The right side follows AttachCheck, the last control of
        // the group: 4320 + 2952 + 120 = 7392. The bottom is 960 + 252 + 120 = 1332.
        QCOMPARE(pixel(4200, 800), black);
        QCOMPARE(pixel(6000, 1332), highlight);
        QCOMPARE(pixel(7392, 1300), highlight);
        // Sunken borders 18 twips above and left of the fields.
        for (QWidget *w : std::initializer_list<QWidget *>{reply.MsgDate, reply.MsgFrom, reply.MsgSubj, reply.MsgText,
                                                           reply.ReplyText}) {
            // Samples the middle of the upper and of the left border line. For MsgText, laid out
            // at 240,1800 with 7188 by 1416, these are the points 3834,1782 and 222,2508.
            const QRect r = ControlRectTwips(w);
            QCOMPARE(pixel(r.x() + r.width() / 2, r.y() - 18), black);
            QCOMPARE(pixel(r.x() - 18, r.y() + r.height() / 2), black);
        }
        UnloadReply(f.s());
    }

    // --- the reply command ----------------------------------------------------------

    void openFillsTheWindow()
    {
        MailBoxFixture f;
        // The message is made awkward on purpose: spaces around the subject, two lines and
        // quotation marks in the text, and a date with hyphens. The checks below expect the
        // spaces, the lines and the marks unchanged and the date with slashes.
        f.message(fileName(1), QStringLiteral("  Termin: Montag  "), QStringLiteral("Zeile 1\r\nZeile \"2\""),
                  QStringLiteral("24-12-94"));
        f.message(fileName(2), QStringLiteral("Zweite"), QStringLiteral("Anderer Text"));
        MailBox &mb = f.open();
        mb.show();
        // The list opens with the last line selected. Choosing the first shows that the window is
        // filled from the selection.
        mb.SelectLine(0);
        Reply &reply = openReply(f);

        QVERIFY(reply.isVisible());
        QVERIFY(!reply.isMinimized());
        QCOMPARE(reply.MsgDate->text(), QStringLiteral("24/12/94"));
        // The sender is shown as the list line carries it, padded to the column: "Müller, Mary"
        // has 12 characters and is followed by 8 spaces.
        QCOMPARE(reply.MsgFrom->text(), kMarysColumn);
        QCOMPARE(reply.MsgSubj->text(), QStringLiteral("  Termin: Montag  "));
        QCOMPARE(reply.MsgText->toPlainText(), QStringLiteral("Zeile 1\nZeile \"2\""));
        QCOMPARE(reply.Label4->text(), QStringLiteral("An: John Miller"));
        QVERIFY(reply.ReplyText->toPlainText().isEmpty());
        QCOMPARE(QApplication::focusWidget(), reply.ReplyText);
        QVERIFY(reply.ReplyHasFocus);
        // The window remembers the file it answers. Later steps rely on this name and not on the
        // list's selection, which the user may move meanwhile; see
        // answeredMessageIsTheOneActedOn().
        QCOMPARE(reply.AnsweredFile(), fileName(1));
        // Filling the window may show the wait cursor, but neither window may keep it once the
        // command has returned.
        QVERIFY(reply.cursor().shape() != Qt::WaitCursor);
        QVERIFY(mb.cursor().shape() != Qt::WaitCursor);
    }

    // The answered text is the pane's: of a huge message, its first part and
    // the note, never the whole body.
    void answeredTextOfAHugeMessageIsCut()
    {
        MailBoxFixture f;
        // With 1 MiB = 1048576 bytes the body gets 3145728 / 31 = 101475 whole lines, 3145725
        // bytes in all. The cut falls after 33825 lines plus one character, since 33825 * 31 =
        // 1048575.
        constexpr qint64 mib = store::kShownBodyBytes;
        // Lines of 31 bytes: the cut after 1 MiB falls inside a line.
        const QString line = QString(29, u'x') + QStringLiteral("\r\n");
        const QString body = line.repeated(3 * mib / line.size());
        f.message(fileName(1), QStringLiteral("Riesig"), body);
        MailBox &mb = f.open();
        mb.show();
        Reply &reply = openReply(f);

        // The body is plain ASCII, so left(mib) counts characters and bytes alike. The CR LF pairs
        // become single line feeds because toPlainText() reports line breaks that way. The note
        // gets the number of bytes left out, here 2097149, and stands on a line of its own.
        QString expected = body.left(mib);
        expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        expected += u'\n' + store::BodyCutNote(body.size() - mib);
        // Guards the test's own premise: the cut must fall inside a line, so that the line feed
        // before the note has to come from the code under test and not from the body.
        QVERIFY(!body.left(mib).endsWith(u'\n'));
        QVERIFY(mb.MsgText->toPlainText() == expected);
        QVERIFY(reply.MsgText->toPlainText() == expected);
    }

    // The answered text wraps as the main pane does: a long unbroken run
    // anywhere, words at their boundaries.
    void answeredTextWrapsAsThePane_data()
    {
        // The wrap mode travels as an int, which needs no meta type of its own and prints as a
        // number when the comparison fails.
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("mode");
        QTest::newRow("words") << QStringLiteral("Ein Brief mit Worten.")
                               << int(QTextOption::WrapAtWordBoundaryOrAnywhere);
        QTest::newRow("a run of 2000 characters") << QString(2000, u'x') << int(QTextOption::WrapAnywhere);
    }

    void answeredTextWrapsAsThePane()
    {
        QFETCH(QString, body);
        QFETCH(int, mode);
        MailBoxFixture f;
        f.message(fileName(1), QStringLiteral("Betreff"), body);
        MailBox &mb = f.open();
        mb.show();
        Reply &reply = openReply(f);
        QCOMPARE(reply.MsgText->toPlainText(), body);
        // The mode depends on the text, so it has to be chosen each time the window is filled.
        // With the word mode expected for both rows, the run of 2000 characters would not show the
        // difference.
        QCOMPARE(int(reply.MsgText->wordWrapMode()), mode);
    }

    void mainWindowMinimized_data()
    {
        // With a single line in the list the main window is minimized when the reply opens; with
        // two it stays, so the user can read on in the other message. Other tests choose their
        // message count by this rule.
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("minimized");
        QTest::newRow("one line") << 1 << true;
        QTest::newRow("two lines") << 2 << false;
    }

    void mainWindowMinimized()
    {
        QFETCH(int, lines);
        QFETCH(bool, minimized);
        MailBoxFixture f;
        MailBox &mb = mainWindow(f, lines);
        openReply(f);
        QCOMPARE(mb.isMinimized(), minimized);
    }

    void archiveBoxFollowsTheView()
    {
        // Fast mode keeps the window and its boxes from one reply to the next.
        MailBoxFixture f;
        // The steps go through one window: ticked in the mailbox, then opened from the archive,
        // where the box is cleared and greyed, then from the mailbox again, where it is offered
        // but the old tick is not brought back. A tick survives only between two replies from the
        // mailbox.
        f.s().FastMode = true;
        // Gives the archive view a message to answer; mainWindow() below adds only YMM files.
        f.message(fileName(1, QStringLiteral("YMF")));
        MailBox &mb = mainWindow(f, 2);
        QPointer<Reply> reply = &openReply(f);
        reply->ArchiveCheck->setChecked(true);
        // Nothing has been typed, so cancelling asks no question and no box has to be expected. In
        // fast mode the window is only hidden.
        reply->CancelButtonClick();

        mb.SwitchView(QStringLiteral("YMF"));
        QCOMPARE(&openReply(f), reply.data());
        QVERIFY(!reply->ArchiveCheck->isChecked());
        QVERIFY(!reply->ArchiveCheck->isEnabled());
        reply->CancelButtonClick();

        mb.SwitchView(QStringLiteral("YMM"));
        QCOMPARE(&openReply(f), reply.data());
        QVERIFY(reply->ArchiveCheck->isEnabled());
        QVERIFY(!reply->ArchiveCheck->isChecked());
        reply->ArchiveCheck->setChecked(true);
        reply->CancelButtonClick();
        // This time no view switch lies between the two replies, so both the enabled state and the
        // tick must still be there.
        QCOMPARE(&openReply(f), reply.data());
        QVERIFY(reply->ArchiveCheck->isEnabled());
        QVERIFY(reply->ArchiveCheck->isChecked());
        UnloadReply(f.s());
    }

    void fastModeKeepsTheBoxes_data()
    {
        QTest::addColumn<bool>("fastMode");
        QTest::newRow("fast mode: hidden, boxes kept") << true;
        QTest::newRow("otherwise: unloaded, built anew") << false;
    }

    void fastModeKeepsTheBoxes()
    {
        QFETCH(bool, fastMode);
        MailBoxFixture f;
        f.s().FastMode = fastMode;
        mainWindow(f, 2);
        QPointer<Reply> first = &openReply(f);
        first->DeleteCheck->setChecked(true);
        first->AttachCheck->setChecked(true);
        typeAnswer(*first, QStringLiteral("Entwurf"));
        // The draft makes cancelling ask first, in fast mode too. "Yes" lets the window go.
        f.po.dialogs().expectMessage(QStringLiteral("Mitteilung verwerfen?"), MsgResult::Yes);
        first->CancelButtonClick();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        flushDeletes();
        // The QPointer tells hiding from unloading: it is still set when fast mode only hid the
        // window and null once the window has been deleted. The flush above is what makes the
        // deletion happen before this check.
        QCOMPARE(first.isNull(), !fastMode);

        Reply &second = openReply(f);
        // Without fast mode `first` is null by now, so the comparison is false even if the new
        // window happened to get the old address.
        QCOMPARE(&second == first.data(), fastMode);
        QCOMPARE(second.DeleteCheck->isChecked(), fastMode);
        QCOMPARE(second.AttachCheck->isChecked(), fastMode);
        // The boxes may be kept, the answer may not: the field is emptied on every opening, in
        // both modes.
        QVERIFY(second.ReplyText->toPlainText().isEmpty());
        UnloadReply(f.s());
    }

    // --- the boxes --------------------------------------------------------------------

    void boxesExcludeEachOther_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // False ticks the second box by a real mouse click, true by setChecked(). The exclusion
        // must hold for both, so it cannot hang on a signal that only a user's click sends.
        QTest::addColumn<bool>("byProgram");
        QTest::newRow("delete after archive") << "ArchiveCheck"
                                              << "DeleteCheck" << false;
        QTest::newRow("archive after delete") << "DeleteCheck"
                                              << "ArchiveCheck" << false;
        QTest::newRow("the program ticks delete") << "ArchiveCheck"
                                                  << "DeleteCheck" << true;
        QTest::newRow("the program ticks archive") << "DeleteCheck"
                                                   << "ArchiveCheck" << true;
    }

    void boxesExcludeEachOther()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, byProgram);
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        auto *a = reply.findChild<QCheckBox *>(first);
        auto *b = reply.findChild<QCheckBox *>(second);
        // The click goes 6 pixels in from the left at half height, where the tick mark of the box
        // is drawn, and not into the middle of the wide control.
        const auto tick = [&](QCheckBox *c) {
            if (byProgram)
                c->setChecked(true);
            else
                QTest::mouseClick(c, Qt::LeftButton, {}, QPoint(6, c->height() / 2));
        };
        tick(a);
        QVERIFY(a->isChecked());
        tick(b);
        QVERIFY(b->isChecked());
        QVERIFY(!a->isChecked());
        // AttachCheck is no part of the exclusive pair and must not change when the others do.
        QVERIFY(!reply.AttachCheck->isChecked());
    }

    void attachBoxSetsAttachMode()
    {
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        QCheckBox *box = reply.AttachCheck;
        const QPoint onBox(6, box->height() / 2);
        // The session's AttachMode is shared with the editor's own attach box. It must follow each
        // click here, on and off.
        QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
        QVERIFY(f.s().AttachMode);
        QTest::mouseClick(box, Qt::LeftButton, {}, onBox);
        QVERIFY(!f.s().AttachMode);
        f.s().AttachMode = true; // the editor's box, clicked last
        // Starts from an unticked box and an AttachMode of true, so the two disagree.
        // setChecked(false) alone would change nothing and send no signal, which is why the box is
        // ticked first and only then unticked.
        box->setChecked(true);
        box->setChecked(false);
        QVERIFY(!f.s().AttachMode);
    }

    // --- the answered text and the edit menu --------------------------------------

    void answeredTextIsReadOnly_data()
    {
        // Covers typing, both deleting keys and the two ways to paste. Shift+Delete is cut, which
        // must neither remove the text nor reach the clipboard.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("a letter") << int(Qt::Key_X) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
        QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
    }

    void answeredTextIsReadOnly()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        // Each key is given something to work on: "Text" is selected, so deleting, cutting or
        // typing over it would show, and the clipboard holds text, so pasting would show as well.
        reply.MsgText->setFocus();
        selectRange(reply.MsgText, 0, 4);
        QApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));

        QTest::keyClick(reply.MsgText, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(reply.MsgText->toPlainText(), QStringLiteral("Text 2"));
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Zwischenablage"));
        QVERIFY(reply.isVisible());
    }

    void answeredTextCopies()
    {
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        reply.MsgText->setFocus();
        // The selection is made with the keyboard, which a read-only field must still allow: four
        // steps to the right from the start cover "Text" of "Text 2".
        reply.MsgText->moveCursor(QTextCursor::Start);
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(reply.MsgText, Qt::Key_Right, Qt::ShiftModifier);
        // Another text is put on the clipboard first, so that the result below can only come from
        // Ctrl+Insert.
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        QTest::keyClick(reply.MsgText, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Text"));
        QVERIFY(!reply.ReplyHasFocus);
    }

    void editMenu_data()
    {
        QTest::addColumn<bool>("inAnswer");
        QTest::addColumn<bool>("selection");
        QTest::addColumn<bool>("clipboard");
        // Cut and delete need a selection in the answer, copy needs one in the field with the
        // focus, whichever it is, and paste needs the answer and a filled clipboard.
        QTest::addColumn<QList<bool>>("enabled"); // cut, copy, paste, delete
        QTest::newRow("answered text, selection") << false << true << true << QList<bool>{false, true, false, false};
        QTest::newRow("answered text, nothing selected")
            << false << false << true << QList<bool>{false, false, false, false};
        QTest::newRow("answer, selection") << true << true << true << QList<bool>{true, true, true, true};
        QTest::newRow("answer, nothing selected") << true << false << true << QList<bool>{false, false, true, false};
        QTest::newRow("answer, clipboard empty") << true << true << false << QList<bool>{true, true, false, true};
    }

    void editMenu()
    {
        QFETCH(bool, inAnswer);
        QFETCH(bool, selection);
        QFETCH(bool, clipboard);
        QFETCH(QList<bool>, enabled);
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        typeAnswer(reply, QStringLiteral("Antwort"));
        // A selection in the other field must not count.
        selectRange(inAnswer ? reply.MsgText : reply.ReplyText, 0, 3);
        QPlainTextEdit *field = inAnswer ? reply.ReplyText : reply.MsgText;
        // A real click moves the focus and sets ReplyHasFocus. It also places the cursor and drops
        // any selection in the field, so the wanted selection is made only afterwards.
        QTest::mouseClick(field->viewport(), Qt::LeftButton, {}, QPoint(40, 5));
        QCOMPARE(reply.ReplyHasFocus, inAnswer);
        selectRange(field, 0, selection ? 3 : 0);
        if (clipboard)
            QApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));
        else
            QApplication::clipboard()->clear();

        // Opening the menu is the moment at which its items are brought up to date. popup()
        // returns at once, whereas exec() would wait for the user.
        reply.ID_EDIT->popup(QPoint(0, 0));
        // The states are collected while the menu is open and compared after it is hidden. A
        // failing QCOMPARE returns at once and would otherwise leave the open popup behind for the
        // next row.
        const QList<bool> actual{reply.ID_CUT->isEnabled(), reply.ID_COPY->isEnabled(), reply.ID_PASTE->isEnabled(),
                                 reply.ID_DEL->isEnabled()};
        reply.ID_EDIT->hide();
        QCOMPARE(actual, enabled);
    }

    void editItems_data()
    {
        // Every row starts with "Hallo Welt", the word "Welt" selected (characters 6 to 10) and
        // "Mars" on the clipboard. Cut and delete leave the same text and differ only in the
        // clipboard.
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboard");
        QTest::newRow("cut") << "ID_CUT"
                             << "Hallo "
                             << "Welt";
        QTest::newRow("copy") << "ID_COPY"
                              << "Hallo Welt"
                              << "Welt";
        QTest::newRow("paste") << "ID_PASTE"
                               << "Hallo Mars"
                               << "Mars";
        QTest::newRow("delete") << "ID_DEL"
                                << "Hallo "
                                << "Mars";
    }

    void editItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        typeAnswer(reply, QStringLiteral("Hallo Welt"));
        selectRange(reply.ReplyText, 6, 10);
        QApplication::clipboard()->setText(QStringLiteral("Mars"));
        // A click on a box takes the focus; the items still act on the answer.
        QTest::mouseClick(reply.DeleteCheck, Qt::LeftButton, {}, QPoint(6, reply.DeleteCheck->height() / 2));

        // Triggered directly, without opening the menu first. The item has to find the answer
        // field by itself, although the check box clicked above now has the focus.
        reply.findChild<QAction *>(item)->trigger();

        QCOMPARE(reply.ReplyText->toPlainText(), text);
        QCOMPARE(QApplication::clipboard()->text(), clipboard);
        QCOMPARE(reply.MsgText->toPlainText(), QStringLiteral("Text 2"));
    }

    void fixedFontToggle()
    {
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        QVERIFY(!reply.OptionsFixed->isChecked());
        // Switching on gives both fields bold Courier New at 7 points.
        reply.OptionsFixed->trigger();
        QVERIFY(reply.OptionsFixed->isChecked());
        for (QPlainTextEdit *t : {reply.MsgText, reply.ReplyText}) {
            QCOMPARE(WindowsFontName(t), QStringLiteral("Courier New"));
            QCOMPARE(t->font().pointSizeF(), 7.0);
            QVERIFY(t->font().bold());
        }
        reply.OptionsFixed->trigger();
        QVERIFY(!reply.OptionsFixed->isChecked());
        // Switching off sets Arial at 9.6 points. This is not the MS Sans Serif at 8.25 points of
        // a freshly loaded window, so two toggles do not lead back to the starting font.
        for (QPlainTextEdit *t : {reply.MsgText, reply.ReplyText}) {
            QCOMPARE(WindowsFontName(t), QStringLiteral("Arial"));
            QCOMPARE(t->font().pointSizeF(), 9.6);
        }
        QVERIFY(f.po.dialogs().shown().isEmpty());
    }

    // --- sending ------------------------------------------------------------------------

    void sendAnswer_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::newRow("SendButton") << "button";
        QTest::newRow("ID_SEND") << "menu";
        QTest::newRow("Ctrl+S") << "key";
    }

    void sendAnswer()
    {
        QFETCH(QString, trigger);
        MailBoxFixture f;
        // Outer spaces, a question mark, a dash, an umlaut and an ampersand: the answer must carry
        // the subject exactly like this, with no prefix added.
        const QString subject = QStringLiteral("  Re? Termin – Äpfel & Co.  ");
        f.message(fileName(1), subject, QStringLiteral("Frage"));
        MailBox &mb = f.open();
        mb.show();
        QPointer<Reply> reply = &openReply(f);
        QVERIFY(mb.isMinimized()); // one line
        reply->ReplyText->setFocus();
        // Typed key by key, with quotation marks and a Return in between. In the record the marks
        // stand as typed and the Return has become CR LF.
        QTest::keyClicks(reply->ReplyText, QStringLiteral("Ja, \"gern\"."));
        QTest::keyClick(reply->ReplyText, Qt::Key_Return);
        QTest::keyClicks(reply->ReplyText, QStringLiteral("Gruß"));
        f.po.dialogs().expectMessage(kSent);

        // All three ways must lead to the same record, one box and a closed window. The shortcut
        // is sent to the answer field, which has the focus while the user types and must let it
        // through to the menu.
        if (trigger == u"button")
            QTest::mouseClick(reply->SendButton, Qt::LeftButton);
        else if (trigger == u"menu")
            reply->ID_SEND->trigger();
        else
            QTest::keyClick(reply->ReplyText, Qt::Key_S, Qt::ControlModifier);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, QStringLiteral("Parcelo"));
        // MARY's directory was empty, so the answer gets number 1 there. The record names the
        // sender by the id JOHN and not by the name shown in the windows.
        QCOMPARE(f.po.readFile(QStringLiteral("MARY/EMAIL001.YMS")),
                 TestPostOffice::messageRecord(QStringLiteral("07-03-95"), QStringLiteral("JOHN"), subject,
                                               QStringLiteral("Ja, \"gern\".\r\nGruß")));
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), QStringList{fileName(1)});
        // The window table is cleared as soon as the send is done, while the object itself goes
        // later with the queued deletions. Code that runs in between must therefore go by the
        // table.
        QVERIFY(!f.windows.reply);
        flushDeletes();
        QVERIFY(reply.isNull());
        QVERIFY(mb.isMinimized()); // the main window is not restored
    }

    void emptyAnswer_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("archive ticked") << "ArchiveCheck";
        QTest::newRow("delete ticked") << "DeleteCheck";
    }

    void emptyAnswer()
    {
        QFETCH(QString, box);
        MailBoxFixture f;
        // With confirmation switched off a delete would happen without a question. The snapshot
        // below would then show it, instead of an unexpected box.
        f.s().NoConfirmOption = true;
        MailBox &mb = mainWindow(f, 2);
        Reply &reply = openReply(f);
        reply.findChild<QCheckBox *>(box)->setChecked(true);
        const auto before = f.snapshot();
        f.po.dialogs().expectMessage(QStringLiteral("Keine Antowrt zu senden."));

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
        QCOMPARE(f.po.dialogs().shown().at(0).buttons, MsgButtons::Ok);
        // An empty answer must neither be delivered nor let the ticked box act, so the whole post
        // office is the same as before.
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(f.lines().size(), 2);
        // Unlike a failed delivery, an empty answer closes the window once its box has been
        // answered.
        QVERIFY(!f.windows.reply);
        QVERIFY(!mb.isMinimized());
    }

    void afterTheAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("box"); // ticked before sending, or empty
        QTest::addColumn<bool>("noConfirm");
        // Holds a MsgResult as an int so that -1 can mean that no question is expected.
        QTest::addColumn<int>("answer"); // to "Mitteilung löschen?"; -1: not asked
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("lines");
        const QString mm = QStringLiteral("YMM"), mf = QStringLiteral("YMF");
        QTest::newRow("nothing ticked") << mm << "" << false << -1 << QStringList{fileName(1), fileName(2)} << 2;
        // Archiving keeps the number and changes only the extension, so EMAIL002.YMM becomes
        // EMAIL002.YMF. The line disappears from the mailbox list, which leaves one.
        QTest::newRow("archive") << mm << "ArchiveCheck" << false << -1 << QStringList{fileName(1), fileName(2, mf)}
                                 << 1;
        QTest::newRow("delete, Yes") << mm << "DeleteCheck" << false << int(MsgResult::Yes) << QStringList{fileName(1)}
                                     << 1;
        QTest::newRow("delete, No") << mm << "DeleteCheck" << false << int(MsgResult::No)
                                    << QStringList{fileName(1), fileName(2)} << 2;
        QTest::newRow("delete without asking") << mm << "DeleteCheck" << true << -1 << QStringList{fileName(1)} << 1;
        QTest::newRow("delete from the archive")
            << mf << "DeleteCheck" << false << int(MsgResult::Yes) << QStringList{fileName(1, mf)} << 1;
    }

    void afterTheAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(QString, box);
        QFETCH(bool, noConfirm);
        QFETCH(int, answer);
        QFETCH(QStringList, files);
        QFETCH(int, lines);
        MailBoxFixture f;
        f.s().NoConfirmOption = noConfirm;
        mainWindow(f, 2, kind);
        Reply &reply = openReply(f);
        if (!box.isEmpty())
            reply.findChild<QCheckBox *>(box)->setChecked(true);
        typeAnswer(reply, QStringLiteral("Erledigt."));
        f.po.dialogs().expectMessage(kSent);
        // The question about deleting comes after the box for the sent answer, and that order is
        // checked by at(1) below. By then the answer has gone, so "No" keeps the answered message
        // but does not take the answer back.
        if (answer >= 0)
            f.po.dialogs().expectMessage(QStringLiteral("Mitteilung löschen?"), MsgResult(answer));

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (answer >= 0) {
            QCOMPARE(f.po.dialogs().shown().at(1).buttons, MsgButtons::YesNo);
            QCOMPARE(f.po.dialogs().shown().at(1).title, kProgramTitle);
        }
        QVERIFY(f.po.exists(QStringLiteral("MARY/EMAIL001.YMS")));
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), files);
        QCOMPARE(f.lines().size(), lines);
        // The answered message is the last line. If it goes, the selection moves to the line now
        // last, number 1; if it stays, number 2 remains selected. In both cases the selected
        // number equals the number of lines.
        QCOMPARE(f.selectedFile(), fileName(lines, kind));
        QVERIFY(!f.windows.reply);
    }

    void answeredMessageIsTheOneActedOn_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("archive") << "ArchiveCheck" << QStringList{fileName(1), fileName(2), fileName(3, "YMF")};
        QTest::newRow("delete") << "DeleteCheck" << QStringList{fileName(1), fileName(2)};
    }

    void answeredMessageIsTheOneActedOn()
    {
        // The user reads on in the main list while the answer is written.
        QFETCH(QString, box);
        QFETCH(QStringList, files);
        MailBoxFixture f;
        f.s().NoConfirmOption = true;
        MailBox &mb = mainWindow(f, 3);
        // Answers EMAIL003, the last line as the list opens. The selection is moved to EMAIL001
        // further down, before the answer is sent.
        Reply &reply = openReply(f);
        reply.findChild<QCheckBox *>(box)->setChecked(true);
        typeAnswer(reply, QStringLiteral("Danke"));
        mb.SelectLine(0);
        f.po.dialogs().expectMessage(kSent);

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // EMAIL001 is the selected line at the time of sending. If the step went by the selection,
        // it would be missing or archived here instead of EMAIL003.
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), files);
        QCOMPARE(f.lines().size(), 2);
        QCOMPARE(store::ListLineFileName(f.lines().at(0)), fileName(1));
        QCOMPARE(store::ListLineFileName(f.lines().at(1)), fileName(2));
    }

    void failedFileStepIsReported_data()
    {
        QTest::addColumn<QString>("box");
        QTest::newRow("archive") << "ArchiveCheck";
        QTest::newRow("delete") << "DeleteCheck";
    }

    void failedFileStepIsReported()
    {
        // Another workstation of the same user removed the message meanwhile.
        QFETCH(QString, box);
        MailBoxFixture f;
        f.s().NoConfirmOption = true;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        reply.findChild<QCheckBox *>(box)->setChecked(true);
        typeAnswer(reply, QStringLiteral("Danke"));
        // Removes the file behind the back of the main window, whose list still shows the line.
        QVERIFY(QFile::remove(f.po.hostPath(QStringLiteral("JOHN/") + fileName(2))));
        // The answer is delivered first, and only then does the archive or delete step fail. The
        // user therefore gets both boxes, in this order.
        f.po.dialogs().expectMessage(kSent);
        f.po.dialogs().expectMessage(QStringLiteral("Error in Reply SendButton: "));

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // The box must go on after its fixed beginning and give a reason for the failure.
        QVERIFY(f.po.dialogs().shown().at(1).text.size() > QStringLiteral("Error in Reply SendButton: ").size());
        // The line is dropped from the list although the step failed, as its file no longer
        // exists.
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), QStringList{fileName(1)});
        QVERIFY(!f.windows.reply);
    }

    // The answered message is deleted while the reply window is open, and
    // new mail takes its number: the answer must not archive or delete the
    // newcomer in its place.
    void numberReusedWhileAnswering_data()
    {
        QTest::addColumn<bool>("archive");
        QTest::newRow("archive after the answer") << true;
        QTest::newRow("delete after the answer") << false;
    }

    void numberReusedWhileAnswering()
    {
        QFETCH(bool, archive);
        MailBoxFixture f;
        f.s().NoConfirmOption = true;
        MailBox &mb = mainWindow(f, 2);
        // The first message is answered, so that its number 1 is the lowest to become free when it
        // is deleted.
        mb.SelectLine(0);
        Reply &reply = openReply(f);
        (archive ? reply.ArchiveCheck : reply.DeleteCheck)->setChecked(true);
        // Meanwhile, in the main window: EMAIL001 deleted, then new mail
        // arrives under the free number.
        mb.SelectLine(0);
        // Deletes EMAIL001 through the main window itself, without a question because of the
        // option set above. The reply window stays open and still remembers that file name.
        mb.DeleteL();
        // New mail arrives as a YMS file. The timer step below takes it into the mailbox, after
        // which it is EMAIL001.YMM, the very name the open reply remembers.
        f.po.addMessage("JOHN", fileName(1, "YMS"), "20-12-26", "MARY", "Neu", "neu");
        mb.Timer1Timer();
        QVERIFY(f.po.exists("JOHN/" + fileName(1)));
        // The bytes are kept to prove afterwards that the file is the same one. Its name alone
        // would prove nothing here.
        const QByteArray newcomer = f.po.readFile("JOHN/" + fileName(1));

        typeAnswer(reply, "Antwort");
        // Only the box for the sent answer is expected. That the answered message has gone in the
        // meantime is not reported as an error.
        f.po.dialogs().expectMessage(kSent);
        QTest::mouseClick(reply.SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.readFile("JOHN/" + fileName(1)), newcomer);
        QVERIFY(!f.po.exists("JOHN/" + fileName(1, "YMF")));
        // EMAIL002 and the newcomer, so the list has not lost a line either.
        QCOMPARE(mb.MailList->count(), 2);
    }

    // "&Abbrechen" and "&Ansehen" share their letter: Alt+A opens the menu
    // and leaves the answer alone.
    void altAOpensTheViewMenu()
    {
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        typeAnswer(reply, QStringLiteral("Entwurf"));
        // A draft is in the window, so if the key reached CancelButton the discard question would
        // come up and the answer would be at stake.
        QTest::keyClick(&reply, Qt::Key_A, Qt::AltModifier);
        QTRY_VERIFY(reply.MenuView->isVisible());
        reply.MenuView->hide();
        QVERIFY(reply.isVisible());
        QCOMPARE(reply.ReplyText->toPlainText(), QStringLiteral("Entwurf"));
    }

    void nothingDelivered_data()
    {
        QTest::addColumn<QString>("why");
        // The ticked box names the step that must not follow. With nothing delivered, the answered
        // message may neither be archived nor deleted.
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("report"); // the box SendMail shows, or empty
        QTest::addColumn<bool>("withFile");  // sent first, with its note
        QTest::newRow("unknown sender, address book cancelled: archive") << "unknown"
                                                                         << "ArchiveCheck" << QString() << false;
        QTest::newRow("unknown sender, address book cancelled: delete") << "unknown"
                                                                        << "DeleteCheck" << QString() << true;
        QTest::newRow("sender's mailbox full") << "full"
                                               << "ArchiveCheck"
                                               << "Müller, Mary's Mailbox is Full" << true;
        QTest::newRow("sender's directory gone") << "gone"
                                                 << "DeleteCheck"
                                                 << "Error in SendMail: " << false;
    }

    // The answered message stays, and so does the answer as it was typed:
    // a note on the file is not left in it, to be appended again by the next
    // try.
    void nothingDelivered()
    {
        QFETCH(QString, why);
        QFETCH(QString, box);
        QFETCH(QString, report);
        QFETCH(bool, withFile);
        MailBoxFixture f;
        Session &s = f.s();
        s.NoConfirmOption = true;
        s.AttachOption = true;
        // Counts how often a modal dialog comes up. For a sender who is not registered this is the
        // address book, and the hook cancels it at once. The other rows must not show one.
        int addressBookShown = 0;
        f.windows.modalHook = [&](QDialog &) {
            ++addressBookShown;
            f.book->CancelClick();
        };
        test::AttachPlayer attach(f.po, f.windows);
        // The file reaches a full mailbox; for an unknown sender the address
        // book is cancelled and nothing goes (nor, then, the answer).
        attach.boxes =
            why == u"full" ? QStringList{QStringLiteral("Diese Datei wurde gesendet an Müller, Mary.")} : QStringList{};
        attach.install();
        f.message(fileName(1));
        // The answered message comes from OTTO, who is no registered user, or else from MARY. It
        // has number 2, so it is the line selected on opening.
        if (why == u"unknown")
            f.po.addMessage(QStringLiteral("JOHN"), fileName(2), QStringLiteral("07-03-95"), QStringLiteral("OTTO"),
                            QStringLiteral("Wer bin ich?"), QStringLiteral("Text"));
        else
            f.message(fileName(2));
        if (why == u"full") {
            // Takes all numbers from 1 to 999 in MARY's directory with empty files, so that no
            // number is free for the answer. A file under its own name can still be copied there.
            for (int n = 1; n <= 999; ++n)
                f.po.writeFile(QStringLiteral("MARY/") + fileName(n), QByteArray());
        } else if (why == u"gone") {
            QVERIFY(QDir(f.po.hostPath(QStringLiteral("MARY"))).removeRecursively());
        }
        MailBox &mb = f.open();
        mb.show();
        Reply &reply = openReply(f);
        reply.findChild<QCheckBox *>(box)->setChecked(true);
        reply.AttachCheck->setChecked(withFile);
        typeAnswer(reply, QStringLiteral("Meine Antwort"));
        if (!report.isEmpty())
            f.po.dialogs().expectMessage(report);
        // Taken after the whole set-up, so that any later difference comes from the send. It is
        // not const because the full mailbox row adds the file that was copied.
        auto before = f.snapshot();

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(addressBookShown, why == u"unknown" ? 1 : 0);
        // In the row with the unknown sender the attach dialog does come up, but the cancelled
        // address book leaves it without a recipient and no file is copied.
        QCOMPARE(attach.shown, withFile ? 1 : 0);
        // A file already copied stays delivered.
        if (withFile && why == u"full")
            before.insert(QStringLiteral("MARY/bericht.txt"), test::AttachPlayer::kContent);
        QCOMPARE(f.snapshot(), before);
        // Both lines are still listed: the failed send must not drop the answered message from the
        // list while its file remains.
        QCOMPARE(f.lines().size(), 2);
        // The answer is still there to be sent again or cancelled.
        QCOMPARE(f.windows.reply, &reply);
        QVERIFY(reply.isVisible());
        // With AttachOption on, a note on the sent file belongs to the delivered text. If it
        // stayed in the field, a second try would send it twice.
        QCOMPARE(reply.ReplyText->toPlainText(), QStringLiteral("Meine Antwort"));
    }

    void answerGoesToTheSendersId_data()
    {
        QTest::addColumn<QString>("sender");   // field 2 of the answered record
        QTest::addColumn<bool>("namesake");    // "Schneider-Weber, Ann" (ANN2) registered too
        QTest::addColumn<bool>("ownEntryOut"); // JOHN's entry taken out after the listing, as start-up does
        QTest::addColumn<bool>("deleteAfter"); // "Lösche Mitteilung nach Antwort" ticked, without asking
        QTest::addColumn<QString>("deliveredTo");
        QTest::newRow("namesake of the shown name") << "ANNA1" << true << false << false << "ANNA1";
        QTest::newRow("id in another case") << "anna1" << true << false << false << "ANNA1";
        QTest::newRow("name longer than the column") << "ANNA1" << false << false << false << "ANNA1";
        QTest::newRow("the namesake's own message") << "ANN2" << true << false << false << "ANN2";
        QTest::newRow("from oneself") << "JOHN" << false << true << false << "JOHN";
        QTest::newRow("from oneself, deleted after") << "JOHN" << false << true << true << "JOHN";
        QTest::newRow("from oneself, own entry listed") << "john" << false << false << false << "JOHN";
        QTest::newRow("deleted after") << "ANNA1" << true << false << true << "ANNA1";
    }

    // MsgFrom shows the sender's name cut to 20 characters, which can be
    // another user's whole name; the answer goes to the sender's id, also
    // when it is the user's own, whose entry start-up takes out of the list
    // after the mailbox has been listed (so the line still shows the name).
    void answerGoesToTheSendersId()
    {
        QFETCH(QString, sender);
        QFETCH(bool, namesake);
        QFETCH(bool, ownEntryOut);
        QFETCH(bool, deleteAfter);
        QFETCH(QString, deliveredTo);
        MailBoxFixture f;
        // This name has 21 characters. Cut to the 20 of the column it reads "Schneider-Weber,
        // Ann", which is exactly the whole name of ANN2.
        f.po.addUser(QStringLiteral("ANNA1"), QStringLiteral("Schneider-Weber, Anna"));
        if (namesake)
            f.po.addUser(QStringLiteral("ANN2"), QStringLiteral("Schneider-Weber, Ann"));
        // Users added to the post office are not known to the session until the registry has been
        // read again. The address book is then filled from that result, so the order of the two
        // calls matters.
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        f.s().CurrentUserName = QStringLiteral("Miller, John");
        f.s().NoConfirmOption = true;
        f.po.addMessage(QStringLiteral("JOHN"), fileName(1), QStringLiteral("07-03-95"), sender,
                        QStringLiteral("Frage"), QStringLiteral("Text"));
        MailBox &mb = f.open();
        // The own entry goes only after open() has built the list. Done earlier, the list line
        // could no longer show the name that this case is about.
        if (ownEntryOut)
            PrepareAddressBook(f.s());
        mb.show();
        Reply &reply = openReply(f);
        if (deleteAfter)
            reply.DeleteCheck->setChecked(true);
        typeAnswer(reply, QStringLiteral("Antwort"));
        f.po.dialogs().expectMessage(kSent);

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        for (const QString user : {"ANNA1", "ANN2", "JOHN", "MARY"}) {
            if (user == u"ANN2" && !namesake)
                continue;
            // The answered message lies in JOHN's directory and stays there unless it is deleted
            // after the answer. The other users start with nothing.
            QStringList expected = user == u"JOHN" && !deleteAfter ? QStringList{fileName(1)} : QStringList{};
            // An answer to oneself gets number 2, as number 1 is still taken by the answered
            // message when the answer is stored. That holds for the row that deletes afterwards
            // too, because the deletion comes last.
            if (user == deliveredTo)
                expected << fileName(user == u"JOHN" ? 2 : 1, QStringLiteral("YMS"));
            QCOMPARE(filesOf(f, user), expected);
        }
        // Counts the answered message alone. An answer to oneself is a YMS file at this point and
        // is not yet in the list.
        QCOMPARE(mb.MailList->count(), deleteAfter ? 0 : 1);
        QVERIFY(!f.windows.reply);
    }

    // --- answers to mail from outside, through the gateway ----------------------------

    // The gateway's user POST ("Internet, Post") hands each message from
    // outside on with "Von: ", "An: " and "Datum: " lines at the top of its
    // text. An answer to such a message goes out through the outgoing
    // directory to the address of its "Von: " line; every other answer goes
    // into the post office as before.
    void answerThroughTheGateway_data()
    {
        QTest::addColumn<QString>("setting"); // PARCELO_GATEWAY_USER; empty: not set
        QTest::addColumn<QString>("sender");  // field 2 of the answered record
        QTest::addColumn<QString>("von");     // the first line of its text
        QTest::addColumn<QString>("address"); // where the answer goes out to; empty: into the sender's mailbox
        // The first rows name one address each, bare or in angle brackets after a plain, quoted or
        // encoded name. Only the address itself goes out; a comma or brackets inside the quoted
        // name must not confuse the search.
        QTest::newRow("plain address") << "POST"
                                       << "POST"
                                       << "Von: anna@example.org"
                                       << "anna@example.org";
        QTest::newRow("display name and address") << "POST"
                                                  << "POST"
                                                  << "Von: Anna Schmidt <anna.schmidt@mail.example.org>"
                                                  << "anna.schmidt@mail.example.org";
        QTest::newRow("quoted name with a comma and brackets") << "POST"
                                                               << "POST"
                                                               << "Von: \"Schmidt, Anna <Büro>\" <a-s+1@example.org>"
                                                               << "a-s+1@example.org";
        QTest::newRow("encoded name") << "POST"
                                      << "POST"
                                      << "Von: =?UTF-8?B?w4RubmUgTcO8bGxlcg==?= <aenne@example.org>"
                                      << "aenne@example.org";
        // The setting is compared without its outer spaces, and neither the setting nor the
        // sender's id is case-sensitive.
        QTest::newRow("setting and id in other cases") << " post "
                                                       << "Post"
                                                       << "Von: anna@example.org"
                                                       << "anna@example.org";
        QTest::newRow("not from the gateway") << "POST"
                                              << "MARY"
                                              << "Von: anna@example.org"
                                              << "";
        QTest::newRow("gateway setting unset") << ""
                                               << "POST"
                                               << "Von: anna@example.org"
                                               << "";
        // A first line that names no single address still goes out: the
        // gateway sends to what it finds there or returns its notice.
        QTest::newRow("Von: line without an address") << "POST"
                                                      << "POST"
                                                      << "Von: Anna Schmidt"
                                                      << "Anna Schmidt";
        QTest::newRow("address without a domain") << "POST"
                                                  << "POST"
                                                  << "Von: Anna <anna@>"
                                                  << "Anna <anna@>";
        QTest::newRow("two senders with names") << "POST"
                                                << "POST"
                                                << "Von: Anna <anna@x.example>, \"Weber, B.\" <bernd@y.example>"
                                                << "Anna <anna@x.example>, \"Weber, B.\" <bernd@y.example>";
        QTest::newRow("two addresses") << "POST"
                                       << "POST"
                                       << "Von: anna@example.org, bernd@example.org"
                                       << "anna@example.org, bernd@example.org";
        // The "Von: " line counts only as the very first line. Further down it is part of the
        // letter, so the answer goes into POST's own mailbox.
        QTest::newRow("no Von: line first") << "POST"
                                            << "POST"
                                            << "Hallo\r\nVon: anna@example.org"
                                            << "";
    }

    void answerThroughTheGateway()
    {
        QFETCH(QString, setting);
        QFETCH(QString, sender);
        QFETCH(QString, von);
        QFETCH(QString, address);
        MailBoxFixture f;
        f.po.addUser(QStringLiteral("POST"), QStringLiteral("Internet, Post"));
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        f.s().CurrentUserName = QStringLiteral("Miller, John");
        f.s().NoConfirmOption = true;
        // An empty setting means that the variable is not set at all, not that it is set to an
        // empty value.
        if (!setting.isEmpty())
            f.po.env().set(QStringLiteral("PARCELO_GATEWAY_USER"), setting);
        const QString subject = QStringLiteral("Angebot für Äpfel");
        f.po.addMessage(QStringLiteral("JOHN"), fileName(1), QStringLiteral("07-03-95"), sender, subject,
                        von + QStringLiteral("\r\nAn: john@office.example\r\nDatum: Tue, 7 Mar 1995 10:00:00 "
                                             "+0100\r\n\r\nGuten Tag"));
        MailBox &mb = f.open();
        mb.show();
        Reply &reply = openReply(f);
        const bool remote = !address.isEmpty();
        // The decision for the gateway is made when the window is filled, not when the answer is
        // sent: the attach box is greyed before anything has been typed.
        QCOMPARE(reply.AttachCheck->isEnabled(), !remote);
        reply.DeleteCheck->setChecked(true);
        typeAnswer(reply, QStringLiteral("Gern, \"morgen\".\nJohn"));
        f.po.dialogs().expectMessage(remote ? QStringLiteral("Mitteilungen wurden zum Ausgangverzeichnis geschrieben.")
                                            : kSent);

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(f.po.dialogs().shown().at(0).title, remote ? QStringLiteral("Email") : QStringLiteral("Parcelo"));
        const QString answer = QStringLiteral("Gern, \"morgen\".\r\nJohn");
        if (remote) {
            // Files in the outgoing directory are numbered from 0, so the first is EMAIL000.OGM.
            // It is plain text in the ANSI code page: a line each for address, sender and subject,
            // an empty line, then the answer with CR LF line ends and one more at its end. The
            // quotation marks stand as typed.
            QCOMPARE(f.po.readFile(QStringLiteral("outgoing/EMAIL000.OGM")),
                     platform::toAnsi(QStringLiteral("An: ") + address + QStringLiteral("\r\nVon: John Miller\r\n") +
                                      QStringLiteral("Subject: ") + subject + QStringLiteral("\r\n\r\n") + answer +
                                      QStringLiteral("\r\n")));
            QCOMPARE(filesOf(f, QStringLiteral("POST")), QStringList());
            QCOMPARE(filesOf(f, QStringLiteral("MARY")), QStringList());
        } else {
            // An answer that stays in the post office must not even create the outgoing directory.
            QVERIFY(!f.po.exists(QStringLiteral("outgoing")));
            // The mailbox directory carries the id in capitals, whatever the case in the answered
            // record.
            QCOMPARE(
                f.po.readFile(sender.toUpper() + QStringLiteral("/EMAIL001.YMS")),
                TestPostOffice::messageRecord(QStringLiteral("07-03-95"), QStringLiteral("JOHN"), subject, answer));
        }
        // The answered message goes as after any answer.
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), QStringList());
        QVERIFY(!f.windows.reply);
    }

    // Nothing written to the outgoing directory: the box of the editor's
    // remote mode, no confirmation, the answered message and the window
    // with its answer stay.
    void answerThroughTheGatewayNotWritten_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("icon");
        QTest::newRow("outgoing full") << true << "OUTGOING directory is Full"
                                       << "Error" << int(test::MsgIcon::Stop);
        QTest::newRow("outgoing failing") << false << "Error in SendWAN: "
                                          << "Email" << int(test::MsgIcon::None);
    }

    void answerThroughTheGatewayNotWritten()
    {
        QFETCH(bool, full);
        QFETCH(QString, box);
        QFETCH(QString, title);
        QFETCH(int, icon);
        MailBoxFixture f;
        f.po.addUser(QStringLiteral("POST"), QStringLiteral("Internet, Post"));
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        f.po.env().set(QStringLiteral("PARCELO_GATEWAY_USER"), QStringLiteral("POST"));
        f.s().NoConfirmOption = true;
        if (full) {
            // Takes every number from 0 to 999, one more than in a mailbox, because the numbering
            // here starts at 0.
            for (int n = 0; n <= 999; ++n)
                f.po.writeFile(QStringLiteral("outgoing/") + store::MessageFileName(n, QStringLiteral("OGM")), "x");
        } else {
            // A plain file stands where the directory should be, so nothing can be created below
            // it and the write fails.
            f.po.writeFile(QStringLiteral("outgoing"), "not a directory");
        }
        f.po.addMessage(QStringLiteral("JOHN"), fileName(1), QStringLiteral("07-03-95"), QStringLiteral("POST"),
                        QStringLiteral("Frage"), QStringLiteral("Von: anna@example.org\r\n\r\nText"));
        MailBox &mb = f.open();
        mb.show();
        Reply &reply = openReply(f);
        reply.DeleteCheck->setChecked(true);
        typeAnswer(reply, QStringLiteral("Antwort"));
        f.po.dialogs().expectMessage(box);
        const auto before = f.snapshot();

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // Exactly one box: the failure is reported once, with no confirmation after it and no
        // question about deleting, which the option above switches off anyway.
        QCOMPARE(f.po.dialogs().shown().size(), 1);
        QCOMPARE(f.po.dialogs().shown().at(0).title, title);
        QCOMPARE(int(f.po.dialogs().shown().at(0).icon), icon);
        // The snapshot shows that neither a partly written answer nor a change to the answered
        // message is left behind.
        QCOMPARE(f.snapshot(), before);
        QCOMPARE(f.lines().size(), 1);
        QCOMPARE(f.windows.reply, &reply);
        QVERIFY(reply.isVisible());
        QCOMPARE(reply.ReplyText->toPlainText(), QStringLiteral("Antwort"));
    }

    // Remote mail takes no file along, as in the editor's remote mode: a
    // ticked "Verbinde Datei" kept by fast mode is unticked and greyed for
    // an answer through the gateway, and offered again for the next answer
    // into the post office.
    void answerThroughTheGatewayTakesNoFile()
    {
        MailBoxFixture f;
        f.po.addUser(QStringLiteral("POST"), QStringLiteral("Internet, Post"));
        store::ScanRegistry(f.s(), store::EnterPostOffice(f.s()), {});
        f.book->FillFromRegistry();
        f.po.env().set(QStringLiteral("PARCELO_GATEWAY_USER"), QStringLiteral("POST"));
        f.s().FastMode = true;
        f.message(fileName(1));
        f.po.addMessage(QStringLiteral("JOHN"), fileName(2), QStringLiteral("07-03-95"), QStringLiteral("POST"),
                        QStringLiteral("Frage"), QStringLiteral("Von: Anna <anna@example.org>\r\n\r\nText"));
        MailBox &mb = f.open();
        mb.show();
        // Loads the window without filling it for a message and ticks the box. Fast mode then
        // keeps this very window with its tick for the reply below.
        LoadReply(f.s()).AttachCheck->setChecked(true);
        QVERIFY(f.s().AttachMode);
        mb.SelectLine(1);
        Reply &reply = openReply(f);
        // The fallback text makes a missing address show up as "(none)" in the failure message;
        // reading an empty optional directly would be undefined.
        QCOMPARE(reply.RemoteAddress().value_or(QStringLiteral("(none)")), QStringLiteral("anna@example.org"));
        QVERIFY(!reply.AttachCheck->isChecked());
        QVERIFY(!reply.AttachCheck->isEnabled());
        // Greying the box is not enough. The session's AttachMode has to go with the tick, or the
        // send could still act on it.
        QVERIFY(!f.s().AttachMode);
        reply.CancelButtonClick();

        mb.SelectLine(0);
        Reply &again = openReply(f);
        QCOMPARE(&again, &reply);
        // The same window now answers MARY, so the address of the previous reply must be gone. If
        // it stayed, this answer would leave through the gateway.
        QVERIFY(!again.RemoteAddress());
        QVERIFY(again.AttachCheck->isEnabled());
    }

    // The answer reaches the record as it was typed, every character of the
    // code page byte for byte, the no-break space too.
    void typedAnswerReachesTheRecord()
    {
        MailBoxFixture f;
        mainWindow(f, 1);
        Reply &reply = openReply(f);
        // Sent as keystrokes and not with setPlainText(), because it is the typing itself that has
        // to keep each character, the no-break space included.
        test::typeText(reply.ReplyText, test::kUpperHalf);
        f.po.dialogs().expectMessage(kSent);
        reply.SendButtonClick();
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // The expected record is put together by hand from bytes: four fields in quotation marks,
        // separated by commas, with CR LF at the end. This compares against the known ANSI bytes
        // and does not use the conversion of the code under test.
        QCOMPARE(f.po.readFile(QStringLiteral("MARY/EMAIL001.YMS")),
                 "\"07-03-95\",\"JOHN\",\"Betreff 1\",\"" + test::kUpperHalfAnsi + "\"\r\n");
    }

    void attachmentStep_data()
    {
        QTest::addColumn<AttachDialog>("dialog");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("note");
        QTest::addColumn<int>("shown");    // times the dialog was shown
        QTest::addColumn<QString>("body"); // delivered, or empty: nothing delivered
        const QString plain = QStringLiteral("Anbei");
        // The note follows after an empty line and names the file in capitals, although it is
        // stored as bericht.txt.
        const QString noted = QStringLiteral("Anbei\r\n\r\n(Verbundene Datei: BERICHT.TXT)");
        QTest::newRow("box not ticked") << AttachDialog::Attaches << false << true << 0 << plain;
        QTest::newRow("attached, with note") << AttachDialog::Attaches << true << true << 1 << noted;
        QTest::newRow("attached, no note") << AttachDialog::Attaches << true << false << 1 << plain;
        QTest::newRow("dialog cancelled") << AttachDialog::Cancelled << true << true << 1 << QString();
    }

    void attachmentStep()
    {
        QFETCH(AttachDialog, dialog);
        QFETCH(bool, ticked);
        QFETCH(bool, note);
        QFETCH(int, shown);
        QFETCH(QString, body);
        MailBoxFixture f;
        Session &s = f.s();
        // The option decides about the note only. Without it the file still goes along, but the
        // text is delivered as typed.
        s.AttachOption = note;
        test::AttachPlayer attach(f.po, f.windows);
        attach.cancel = dialog == AttachDialog::Cancelled;
        attach.install();
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        reply.AttachCheck->setChecked(ticked);
        typeAnswer(reply, QStringLiteral("Anbei"));
        if (!body.isEmpty())
            f.po.dialogs().expectMessage(kSent);

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        QCOMPARE(attach.shown, shown);
        // A file may arrive only if the dialog was shown and not cancelled. The row without a tick
        // does not show it at all, though the option for the note is on.
        QCOMPARE(f.po.exists(QStringLiteral("MARY/bericht.txt")), shown == 1 && !body.isEmpty());
        if (body.isEmpty()) {
            // Cancelling the file dialog calls off the whole send. The window keeps the answer and
            // the tick, so that the user can simply send again, and the wait cursor must be gone.
            QVERIFY(!f.po.exists(QStringLiteral("MARY/EMAIL001.YMS")));
            QCOMPARE(f.windows.reply, &reply);
            QVERIFY(reply.isVisible());
            QCOMPARE(reply.ReplyText->toPlainText(), QStringLiteral("Anbei"));
            QVERIFY(reply.AttachCheck->isChecked());
            QVERIFY(reply.cursor().shape() != Qt::WaitCursor);
        } else {
            QCOMPARE(f.po.readFile(QStringLiteral("MARY/EMAIL001.YMS")),
                     TestPostOffice::messageRecord(QStringLiteral("07-03-95"), QStringLiteral("JOHN"),
                                                   QStringLiteral("Betreff 2"), body));
            QVERIFY(!f.windows.reply);
        }
    }

    void secondSendInsideTheFirstIsIgnored()
    {
        MailBoxFixture f;
        mainWindow(f, 2);
        Reply &reply = openReply(f);
        typeAnswer(reply, QStringLiteral("Einmal"));
        test::AttachPlayer attach(f.po, f.windows);
        // Sends again while the attach dialog of the first send is still up. This is the place
        // where control is back with the user in the middle of a send.
        attach.during = [&] { reply.SendButtonClick(); };
        attach.install();
        reply.AttachCheck->setChecked(true);
        f.po.dialogs().expectMessage(kSent);

        reply.SendButtonClick();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // One record and one file. If the inner send ran, MARY would have EMAIL002.YMS as well,
        // and a second box would come up where only one is expected.
        QCOMPARE(filesOf(f, QStringLiteral("MARY")),
                 QStringList({fileName(1, QStringLiteral("YMS")), QStringLiteral("bericht.txt")}));
    }

    // --- closing ------------------------------------------------------------------------

    // Each way of closing; with an answer typed, "Mitteilung verwerfen?"
    // comes first, and "Nein" leaves the window with its answer and the main
    // window as they were.
    void closing_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<QString>("answer"); // to the question; empty: nothing typed, no question
        QTest::newRow("CancelButton") << "button" << false << "Ja";
        QTest::newRow("CancelButton, fast mode") << "button" << true << "Ja";
        QTest::newRow("CancelButton, nothing typed") << "button" << false << "";
        QTest::newRow("CancelButton, Nein") << "button" << false << "Nein";
        QTest::newRow("ID_EXIT") << "menu" << false << "Ja";
        QTest::newRow("ID_EXIT, fast mode") << "menu" << true << "Ja";
        QTest::newRow("ID_EXIT, fast mode, Nein") << "menu" << true << "Nein";
        QTest::newRow("the window's close box") << "close" << false << "Ja";
        QTest::newRow("the window's close box, fast mode") << "close" << true << "Ja";
        QTest::newRow("the window's close box, Nein") << "close" << false << "Nein";
        QTest::newRow("view menu, Nein") << "view" << false << "Nein";
        QTest::newRow("view menu, fast mode, Ja") << "view" << true << "Ja";
    }

    void closing()
    {
        QFETCH(QString, how);
        QFETCH(bool, fastMode);
        QFETCH(QString, answer);
        MailBoxFixture f;
        f.s().FastMode = fastMode;
        MailBox &mb = mainWindow(f, 1);
        QPointer<Reply> reply = &openReply(f);
        // With a single message the main window is minimized, so the checks below can tell whether
        // closing the reply has brought it back.
        QVERIFY(mb.isMinimized());
        if (!answer.isEmpty()) {
            test::typeText(reply->ReplyText, QStringLiteral("Doch nicht"));
            f.po.dialogs().expectMessage(QStringLiteral("Mitteilung verwerfen?"),
                                         answer == u"Ja" ? MsgResult::Yes : MsgResult::No);
        }
        // "Nein" cancels the closing itself, whichever way it was started. The expected values
        // below are derived from this flag.
        const bool kept = answer == u"Nein";

        if (how == u"button")
            QTest::mouseClick(reply->CancelButton, Qt::LeftButton);
        else if (how == u"menu")
            reply->ID_EXIT->trigger();
        else if (how == u"close")
            reply->close();
        else
            reply->ID_MAILFILES->trigger();
        flushDeletes();

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (!answer.isEmpty()) {
            QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
            QCOMPARE(f.po.dialogs().shown().at(0).buttons, MsgButtons::YesNo);
            QCOMPARE(f.po.dialogs().shown().at(0).icon, test::MsgIcon::Question);
        }
        QCOMPARE(mb.isMinimized(), kept);
        // The view menu switches the main window to the archive only when the reply may go. After
        // "Nein" the list stays as it was.
        QCOMPARE(f.s().ListKind, QString(how == u"view" && !kept ? "YMF" : "YMM"));
        // The window survives for one of two reasons: fast mode only hides it, or "Nein" has kept
        // it open. The visibility check below tells the two apart.
        QCOMPARE(!reply.isNull(), fastMode || kept);
        // Holds for both outcomes: the table points to the living window, or both sides are null
        // after an unload.
        QCOMPARE(f.windows.reply, reply.data());
        if (reply) {
            QCOMPARE(reply->isVisible(), kept);
            if (kept)
                QCOMPARE(reply->ReplyText->toPlainText(), QString("Doch nicht"));
        }
        QVERIFY(!f.po.exists(QStringLiteral("MARY/EMAIL001.YMS")));
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")), QStringList{fileName(1)});
        if (reply)
            UnloadReply(f.s());
    }

    // "Antworten" clicked again in the main window on another message while
    // an answer is typed: filling the window would empty the answer and turn
    // it to the other message, so "Mitteilung verwerfen?" comes first. "Nein"
    // only brings the window forward, still answering its message (the send
    // archives that one); "Ja" answers the other message as always.
    void openedAgainWithAnswerTyped_data()
    {
        QTest::addColumn<QString>("answer"); // to the question; empty: nothing typed, no question
        QTest::addColumn<bool>("fastMode");
        QTest::addColumn<bool>("replyMinimized");
        QTest::newRow("nothing typed") << "" << false << false;
        QTest::newRow("nothing typed, fast mode, minimized") << "" << true << true;
        QTest::newRow("typed, Ja") << "Ja" << false << false;
        QTest::newRow("typed, fast mode, Ja") << "Ja" << true << false;
        QTest::newRow("typed, Nein") << "Nein" << false << false;
        QTest::newRow("typed, fast mode, Nein") << "Nein" << true << false;
        QTest::newRow("typed, window minimized, Nein") << "Nein" << false << true;
    }

    void openedAgainWithAnswerTyped()
    {
        QFETCH(QString, answer);
        QFETCH(bool, fastMode);
        QFETCH(bool, replyMinimized);
        MailBoxFixture f;
        f.s().FastMode = fastMode;
        MailBox &mb = mainWindow(f, 2); // EMAIL002 selected
        QPointer<Reply> reply = &openReply(f);
        QCOMPARE(reply->MsgSubj->text(), QString("Betreff 2"));
        // The tick marks which message the window regards as answered, since the send at the end
        // archives exactly that one.
        reply->ArchiveCheck->setChecked(true);
        if (!answer.isEmpty())
            test::typeText(reply->ReplyText, QStringLiteral("Meine Antwort"));
        if (replyMinimized)
            reply->showMinimized();
        // In the main window, the other message.
        QTest::mouseClick(mb.MailList->viewport(), Qt::LeftButton, {},
                          mb.MailList->visualItemRect(mb.MailList->item(0)).center());
        QCOMPARE(f.selectedFile(), fileName(1));
        const bool kept = answer == u"Nein";
        if (!answer.isEmpty())
            f.po.dialogs().expectMessage(QStringLiteral("Mitteilung verwerfen?"),
                                         kept ? MsgResult::No : MsgResult::Yes);

        QTest::mouseClick(mb.ReplyButton, Qt::LeftButton);

        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        if (!answer.isEmpty()) {
            QCOMPARE(f.po.dialogs().shown().at(0).title, kProgramTitle);
            QCOMPARE(f.po.dialogs().shown().at(0).buttons, MsgButtons::YesNo);
            QCOMPARE(f.po.dialogs().shown().at(0).icon, test::MsgIcon::Question);
        }
        flushDeletes();
        // The open window is used again and not replaced, without fast mode too. A minimized one
        // has to come back to its normal size, even after "Nein".
        QVERIFY(reply);
        QCOMPARE(f.windows.reply, reply.data());
        QVERIFY(reply->isVisible());
        QVERIFY(!reply->isMinimized());
        // "Nein" keeps EMAIL002 in the window; otherwise it now answers EMAIL001. Subject, text
        // and answer must all agree on one message.
        const int answered = kept ? 2 : 1;
        QCOMPARE(reply->MsgSubj->text(), QString("Betreff %1").arg(answered));
        QCOMPARE(reply->MsgText->toPlainText(), QString("Text %1").arg(answered));
        QCOMPARE(reply->ReplyText->toPlainText(), QString(kept ? "Meine Antwort" : ""));
        QVERIFY(!mb.isMinimized());
        // Keeping the old answer must not turn the selection back: the main window stays on the
        // line the user has clicked.
        QCOMPARE(f.selectedFile(), fileName(1));

        // The answer goes with the message shown above it.
        if (!kept)
            typeAnswer(*reply, QStringLiteral("Andere Antwort"));
        f.po.dialogs().expectMessage(kSent);
        QTest::mouseClick(reply->SendButton, Qt::LeftButton);
        QVERIFY2(f.po.dialogs().ok(), qPrintable(f.po.dialogs().report()));
        // The archived file is the one answered: number 2 after "Nein", number 1 otherwise. It
        // also shows that the tick set at the start has outlived the second opening.
        QCOMPARE(filesOf(f, QStringLiteral("JOHN")),
                 (QStringList{fileName(1, kept ? "YMM" : "YMF"), fileName(2, kept ? "YMF" : "YMM")}));
        flushDeletes();
        if (reply)
            UnloadReply(f.s());
    }

    void viewMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("archived"); // one message in the archive
        QTest::addColumn<int>("lines");
        QTest::newRow("archive") << "ID_MAILFILES"
                                 << "YMF" << true << 1;
        QTest::newRow("empty archive") << "ID_MAILFILES"
                                       << "YMF" << false << 0;
        QTest::newRow("mailbox") << "ID_MAILBOX"
                                 << "YMM" << false << 1;
    }

    void viewMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, kind);
        QFETCH(bool, archived);
        QFETCH(int, lines);
        MailBoxFixture f;
        if (archived)
            f.message(fileName(2, QStringLiteral("YMF")), QStringLiteral("Alt"), QStringLiteral("Alter Text"));
        MailBox &mb = mainWindow(f, 1);
        QPointer<Reply> reply = &openReply(f);
        QVERIFY(mb.isMinimized());

        // Nothing has been typed, so leaving through the view menu asks no question, and without
        // fast mode the window is unloaded.
        reply->findChild<QAction *>(item)->trigger();
        flushDeletes();

        QCOMPARE(f.s().ListKind, kind);
        // ListKind and MailboxView describe the same view and have to change together. Were they
        // to disagree, the archive box of the next reply could follow the wrong one.
        QCOMPARE(f.s().MailboxView, kind == u"YMM");
        QCOMPARE(f.lines().size(), lines);
        QVERIFY(!mb.isMinimized());
        // These three commands need a selected message, so an empty archive must switch them off,
        // and a list with a line must leave them on.
        for (QPushButton *b : {mb.ReplyButton, mb.ArcButton, mb.DelButton})
            QCOMPARE(b->isEnabled(), lines > 0);
        QVERIFY(reply.isNull());
        QVERIFY(!f.windows.reply);
    }
};

// Supplies main() with a QApplication, which widgets require. The moc include below is needed
// because the test class with its Q_OBJECT is declared in this source and not in a header.
QTEST_MAIN(TestReply)
#include "tst_reply.moc"
