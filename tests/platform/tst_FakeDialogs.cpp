// SPDX-License-Identifier: MIT
// The scripted dialogs every other test relies on: a box that was expected is
// answered from the queue; one that was not, or an expectation never met,
// must fail the running test (seen here as an expected failure).
#include "support/FakeDialogs.h"

#include <QTest>

using namespace parcelo::platform;
using parcelo::test::FakeDialogs;
using parcelo::test::ShownBox;

// Queues expectations in a FakeDialogs, shows boxes as a program would, and reads back the
// answers, the verdict from ok and report, and the record of what was shown. The enums are
// registered as metatypes so that they can be columns of the test tables. Since the fake fails the
// running test itself, the failure cases announce that failure with QEXPECT_FAIL before they
// provoke it. The place of that call and the moment the fake is destroyed therefore decide what a
// test proves.
Q_DECLARE_METATYPE(parcelo::platform::MsgButtons)
Q_DECLARE_METATYPE(parcelo::platform::MsgResult)

class TestFakeDialogs : public QObject
{
    Q_OBJECT

private slots:
    void answersExpectedBoxes_data();
    void answersExpectedBoxes();
    void unexpectedBoxFailsTheTest_data();
    void unexpectedBoxFailsTheTest();
    void unusedExpectationFailsTheTest();
    void recordsEveryBox();
};

void TestFakeDialogs::answersExpectedBoxes_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<MsgResult>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<MsgButtons>("buttons");

    QTest::newRow("exact") << "Nachricht gesendet." << MsgResult::Ok << "Nachricht gesendet." << MsgButtons::Ok;
    // The expected text need only be the beginning of the shown one, so a test can leave out the
    // system's error text.
    QTest::newRow("prefix") << "Error in SendMail: " << MsgResult::Ok << "Error in SendMail: No such file or directory"
                            << MsgButtons::Ok;
    QTest::newRow("yes") << "Löschen?" << MsgResult::Yes << "Löschen?" << MsgButtons::YesNo;
    QTest::newRow("no") << "Löschen?" << MsgResult::No << "Löschen?" << MsgButtons::YesNo;
}

void TestFakeDialogs::answersExpectedBoxes()
{
    QFETCH(QString, expected);
    QFETCH(MsgResult, answer);
    QFETCH(QString, text);
    QFETCH(MsgButtons, buttons);
    FakeDialogs dialogs;
    dialogs.expectMessage(expected, answer);
    // Queued after the message and shown after it: the message box must use up its own expectation
    // and leave this one for the input box.
    dialogs.expectInput("Benutzer-ID:", "JOHN");
    QCOMPARE(dialogs.messageBox(text, "Email", buttons, MsgIcon::None), answer);
    QCOMPARE(dialogs.inputBox("Benutzer-ID:", "Email"), QString("JOHN"));
    QVERIFY2(dialogs.ok(), qPrintable(dialogs.report()));
}

void TestFakeDialogs::unexpectedBoxFailsTheTest_data()
{
    // The shown texts are fixed in the test, "Error in SendMail: No such file or directory" for a
    // message and "Benutzer-ID:" for an input; rows vary what was queued before.
    QTest::addColumn<QString>("expected"); // empty: nothing expected
    QTest::addColumn<bool>("expectInput");
    QTest::addColumn<bool>("showInput");
    QTest::addColumn<MsgButtons>("buttons");
    QTest::addColumn<MsgResult>("answer");   // the test's scripted answer
    QTest::addColumn<MsgResult>("returned"); // what the code under test gets

    QTest::newRow("nothing expected, OK box")
        << "" << false << false << MsgButtons::Ok << MsgResult::Ok << MsgResult::Ok;
    // With nothing queued the scripted Yes is not used. The fake must still return something, and
    // for a Yes/No box that is No, so the code under test does not go ahead.
    QTest::newRow("nothing expected, Yes/No box answers No")
        << "" << false << false << MsgButtons::YesNo << MsgResult::Yes << MsgResult::No;
    QTest::newRow("other text") << "Error in Timer1: " << false << false << MsgButtons::Ok << MsgResult::Ok
                                << MsgResult::Ok;
    // Prefix matching works one way: the queued text ends in "x" where the shown one goes on with
    // "No such file", so it does not match.
    QTest::newRow("text only a prefix of the expectation")
        << "Error in SendMail: x" << false << false << MsgButtons::Ok << MsgResult::Ok << MsgResult::Ok;
    QTest::newRow("input box where a message was expected")
        << "Error in SendMail: " << false << true << MsgButtons::Ok << MsgResult::Ok << MsgResult::Ok;
    QTest::newRow("input box with another prompt")
        << "Passwort:" << true << true << MsgButtons::Ok << MsgResult::Ok << MsgResult::Ok;
    QTest::newRow("message box where input was expected")
        << "Error in SendMail: " << true << false << MsgButtons::Ok << MsgResult::Ok << MsgResult::Ok;
    // The text matches, but OK is not a button of a Yes/No box. The fake fails the test and still
    // returns the scripted answer.
    QTest::newRow("Yes/No box answered OK")
        << "Error in SendMail: " << false << false << MsgButtons::YesNo << MsgResult::Ok << MsgResult::Ok;
    QTest::newRow("OK box answered Yes") << "Error in SendMail: " << false << false << MsgButtons::Ok << MsgResult::Yes
                                         << MsgResult::Yes;
}

void TestFakeDialogs::unexpectedBoxFailsTheTest()
{
    QFETCH(QString, expected);
    QFETCH(bool, expectInput);
    QFETCH(bool, showInput);
    QFETCH(MsgButtons, buttons);
    QFETCH(MsgResult, answer);
    QFETCH(MsgResult, returned);
    FakeDialogs dialogs;
    if (!expected.isEmpty()) {
        if (expectInput)
            dialogs.expectInput(expected, "typed");
        else
            dialogs.expectMessage(expected, answer);
    }
    // Applies to the next check in this slot, which has to be the one inside the fake. If the fake
    // did not fail, the comparison below would pass while a failure was expected, and that too
    // fails the test. The empty tag makes it hold for all rows.
    QEXPECT_FAIL("", "the box was not expected", Continue);
    if (showInput)
        QCOMPARE(dialogs.inputBox("Benutzer-ID:", "Email"), QString());
    else
        QCOMPARE(dialogs.messageBox("Error in SendMail: No such file or directory", "Email", buttons, MsgIcon::Stop),
                 returned);
    // The expected failure above was used up by the fake, so these checks count.
    QVERIFY(!dialogs.ok());
    QVERIFY(!dialogs.report().isEmpty());
    // reset has to clear the recorded failure and leave nothing queued. The fake is destroyed at
    // the end of this slot, and a complaint from its destructor would no longer be an expected
    // failure.
    dialogs.reset();
    QVERIFY(dialogs.ok());
}

void TestFakeDialogs::unusedExpectationFailsTheTest()
{
    // Starts as true so that the final check can hold only if ok returned false while the
    // expectation was still open.
    bool okBeforeDestruction = true;
    QEXPECT_FAIL("", "the expected box never came", Continue);
    {
        // The inner block ends the fake's life before the last check; in the outer scope its
        // destructor would run too late to use up the expected failure.
        FakeDialogs dialogs;
        dialogs.expectMessage("Nachricht gesendet.");
        okBeforeDestruction = dialogs.ok();
    }
    // Passes only if the destructor failed the test above; otherwise this
    // check is an unexpected pass.
    QVERIFY(!okBeforeDestruction);
}

// The two expectations are met in order, with beeps between and after them. A beep needs no
// expectation but is recorded in the same list, so shown gives the full sequence: message, beep,
// input, beep.
void TestFakeDialogs::recordsEveryBox()
{
    FakeDialogs dialogs;
    dialogs.expectMessage("Löschen?", MsgResult::Yes);
    dialogs.expectInput("Passwort:", "geheim");
    dialogs.messageBox("Löschen?", "Email", MsgButtons::YesNo, MsgIcon::Question);
    dialogs.beep();
    dialogs.inputBox("Passwort:", "Anmeldung", true);
    dialogs.beep();

    const QList<ShownBox> &shown = dialogs.shown();
    QCOMPARE(shown.size(), 4);
    QCOMPARE(shown[0].kind, ShownBox::Message);
    QCOMPARE(shown[0].text, QString("Löschen?"));
    QCOMPARE(shown[0].title, QString("Email"));
    QCOMPARE(shown[0].buttons, MsgButtons::YesNo);
    QCOMPARE(shown[0].icon, MsgIcon::Question);
    QCOMPARE(shown[1].kind, ShownBox::Beep);
    QCOMPARE(shown[2].kind, ShownBox::Input);
    QCOMPARE(shown[2].title, QString("Anmeldung"));
    // Comes from the third argument of inputBox, which the password prompt above passes as true.
    QVERIFY(shown[2].hidden);
    QCOMPARE(dialogs.beeps(), 2);
    // Message boxes alone are listed here; the input prompt "Passwort:" is left out although shown
    // contains it.
    QCOMPARE(dialogs.messages(), QStringList{"Löschen?"});
    QVERIFY2(dialogs.ok(), qPrintable(dialogs.report()));
}

QTEST_GUILESS_MAIN(TestFakeDialogs)
#include "tst_FakeDialogs.moc"
