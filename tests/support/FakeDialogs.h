// SPDX-License-Identifier: MIT
// Scripted dialog services for tests. Every box the code under test shows is
// recorded; message and input boxes are answered from a queue of
// expectations, in order. A box that was not expected (queue empty, or its
// text does not match the next expectation) fails the running test at once
// through QTest::qFail, and so does an expectation still unused when the fake
// is destroyed: a test cannot pass over a box nobody looked at.
//
//   FakeDialogs dialogs;
//   dialogs.expectMessage("Error in SendMail: ");           // prefix of the text
//   dialogs.expectMessage("Nachricht löschen?", MsgResult::Yes);
//   dialogs.expectInput("Benutzer-ID:", "JOHN");
//   ... run the code ...
//   QVERIFY2(dialogs.ok(), qPrintable(dialogs.report()));   // optional: fails here, with the list
//   QCOMPARE(dialogs.shown().at(0).icon, MsgIcon::Stop);
#pragma once

#include "platform/Dialogs.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace parcelo::test {

using platform::MsgButtons;
using platform::MsgIcon;
using platform::MsgResult;

struct ShownBox
{
    enum Kind { Message, Input, Beep };
    Kind kind = Message;
    QString text; // message text, or the input box's prompt
    QString title;
    MsgButtons buttons = MsgButtons::Ok; // message boxes only
    MsgIcon icon = MsgIcon::None;        // message boxes only
    bool hidden = false;                 // input boxes only: password entry
};

class FakeDialogs : public platform::DialogServices
{
public:
    FakeDialogs() = default;
    ~FakeDialogs() override;
    FakeDialogs(const FakeDialogs &) = delete;
    FakeDialogs &operator=(const FakeDialogs &) = delete;

    // The next box must be a message box whose text starts with textOrPrefix
    // (an exact text is its own prefix); it is answered with answer.
    void expectMessage(const QString &textOrPrefix, MsgResult answer = MsgResult::Ok);
    // The same, before every expectation queued so far: for a box that a
    // step played inside the code under test shows first.
    void expectMessageFirst(const QString &textOrPrefix, MsgResult answer = MsgResult::Ok);
    // The next box must be an input box with exactly this prompt; it is
    // answered with answer (an empty answer is a cancel).
    void expectInput(const QString &prompt, const QString &answer);

    // Every box and beep, in the order shown.
    const QList<ShownBox> &shown() const { return m_shown; }
    // Runs `action` while the next message box is up, before it is answered:
    // what the user (or a timer) does meanwhile in the box's event loop.
    void whileNextBoxIsUp(std::function<void()> action) { m_whileUp = std::move(action); }

    // Texts of the message boxes only, in order.
    QStringList messages() const;
    int beeps() const;

    // True when no unexpected box came and every expectation was used.
    bool ok() const;
    // What went wrong, one line each, or empty.
    QString report() const;
    // Forgets the unused expectations and the failures (after the test has
    // looked at them), and the log.
    void reset();

    platform::MsgResult messageBox(const QString &text, const QString &title, MsgButtons buttons,
                                   MsgIcon icon) override;
    QString inputBox(const QString &prompt, const QString &title, bool hidden = false) override;
    void beep() override;

private:
    struct Expected
    {
        ShownBox::Kind kind;
        QString text;
        MsgResult result;
        QString input;
    };
    void unexpected(const QString &what);

    QList<Expected> m_queue;
    QList<ShownBox> m_shown;
    QStringList m_failures;
    std::function<void()> m_whileUp;
};

} // namespace parcelo::test
