// SPDX-License-Identifier: MIT
// The read-only message pane: the key-down rule itself, and the main window's
// pane under real keystrokes: nothing typed, cut, pasted or deleted changes
// the text or the clipboard, while the cursor keys, selecting and Ctrl+Insert
// keep working.
#include "dialogs/ReadOnlyKeyFilter.h"
#include "mainwindow/MailBoxFixture.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>

using namespace parcelo;
using parcelo::test::MailBoxFixture;

// The first two tests call plain functions with numbers and need no window. The pane tests build a
// MailBoxFixture with one stored message and send key events to MsgText, so they cover whatever
// handles a key there, not the filter alone.
class TestReadOnlyKeyFilter : public QObject
{
    Q_OBJECT

private slots:
    // A swallowed key is expected back as key 0 with shift 0. A key that passes must come back
    // with both values unchanged, so a filter that cleared only one of them would fail.
    void filter_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("shift");
        QTest::addColumn<int>("keyAfter");
        QTest::addColumn<int>("shiftAfter");
        QTest::newRow("Delete") << int(Qt::Key_Delete) << 0 << 0 << 0;
        QTest::newRow("Shift+Delete") << int(Qt::Key_Delete) << kShiftMask << 0 << 0;
        QTest::newRow("Ctrl+Delete") << int(Qt::Key_Delete) << kCtrlMask << 0 << 0;
        QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << kShiftMask << 0 << 0;
        // Shift decides for Insert: with Ctrl held as well the key is still swallowed, although
        // Ctrl+Insert alone passes.
        QTest::newRow("Ctrl+Shift+Insert") << int(Qt::Key_Insert) << (kShiftMask | kCtrlMask) << 0 << 0;
        QTest::newRow("Ctrl+Insert passes") << int(Qt::Key_Insert) << kCtrlMask << int(Qt::Key_Insert) << kCtrlMask;
        QTest::newRow("Insert passes") << int(Qt::Key_Insert) << 0 << int(Qt::Key_Insert) << 0;
        QTest::newRow("Shift+Right passes") << int(Qt::Key_Right) << kShiftMask << int(Qt::Key_Right) << kShiftMask;
        // The filter leaves Backspace alone, yet the pane test below expects no deletion from it,
        // so the pane cannot rely on this rule alone to stay read-only.
        QTest::newRow("Backspace passes the filter") << int(Qt::Key_Backspace) << 0 << int(Qt::Key_Backspace) << 0;
    }

    void filter()
    {
        QFETCH(int, key);
        QFETCH(int, shift);
        QFETCH(int, keyAfter);
        QFETCH(int, shiftAfter);
        // Both arguments are changed in place, so the comparisons below read the filter's result
        // from the same variables that held the input.
        ReadOnlyKeyFilter(key, shift);
        QCOMPARE(key, keyAfter);
        QCOMPARE(shift, shiftAfter);
    }

    // Each modifier has its own bit, so combinations add up: Shift (1) with Ctrl (2) gives 3.
    void shiftState()
    {
        QCOMPARE(ShiftState(Qt::NoModifier), 0);
        QCOMPARE(ShiftState(Qt::ShiftModifier), 1);
        QCOMPARE(ShiftState(Qt::ControlModifier), 2);
        QCOMPARE(ShiftState(Qt::AltModifier), 4);
        QCOMPARE(ShiftState(Qt::ShiftModifier | Qt::ControlModifier), 3);
    }

    void paneIgnoresEditing_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier);
        QTest::newRow("a blank") << int(Qt::Key_Space) << int(Qt::NoModifier);
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Backspace") << int(Qt::Key_Backspace) << int(Qt::NoModifier);
        QTest::newRow("Delete") << int(Qt::Key_Delete) << int(Qt::NoModifier);
        QTest::newRow("Shift+Delete (cut)") << int(Qt::Key_Delete) << int(Qt::ShiftModifier);
        QTest::newRow("Shift+Insert (paste)") << int(Qt::Key_Insert) << int(Qt::ShiftModifier);
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+X") << int(Qt::Key_X) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+C copies nothing") << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << int(Qt::ControlModifier);
    }

    void paneIgnoresEditing()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        MailBoxFixture f;
        f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Betreff"), QStringLiteral("Hallo Welt\r\nZeile 2"));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        QPlainTextEdit *pane = mb.MsgText;
        pane->setFocus();
        // With everything selected, a key that got through would show: a letter would replace the
        // text, Delete would empty it and Ctrl+C would overwrite the clipboard.
        pane->selectAll();
        QApplication::clipboard()->setText(QStringLiteral("Zwischenablage"));
        // The expected text is taken from the pane and not from the literal above, because
        // QPlainTextEdit returns line ends as \n where the message has \r\n.
        const QString text = pane->toPlainText();

        QTest::keyClick(pane, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

        QCOMPARE(pane->toPlainText(), text);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("Zwischenablage"));
    }

    void paneKeepsCursorKeysAndCopy()
    {
        MailBoxFixture f;
        f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Betreff"), QStringLiteral("Hallo Welt"));
        MailBox &mb = f.open();
        mb.show();
        QApplication::setActiveWindow(&mb);
        QVERIFY(QTest::qWaitForWindowActive(&mb));
        QPlainTextEdit *pane = mb.MsgText;
        pane->setFocus();
        pane->moveCursor(QTextCursor::Start);

        QTest::keyClick(pane, Qt::Key_Right);
        QCOMPARE(pane->textCursor().position(), 1);
        // The cursor starts at 1, after the "H". Four steps with Shift move it to 5 while the
        // anchor stays at 1, which selects characters 1 to 4, "allo".
        for (int i = 0; i < 4; ++i)
            QTest::keyClick(pane, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(pane->textCursor().selectedText(), QStringLiteral("allo"));

        // A different text goes in first, so finding "allo" afterwards proves that Ctrl+Insert did
        // the copying.
        QApplication::clipboard()->setText(QStringLiteral("vorher"));
        QTest::keyClick(pane, Qt::Key_Insert, Qt::ControlModifier);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("allo"));
        QCOMPARE(pane->toPlainText(), QStringLiteral("Hallo Welt"));
    }
};

QTEST_MAIN(TestReadOnlyKeyFilter)
#include "tst_readonlykeyfilter.moc"
