// SPDX-License-Identifier: MIT
// Scripted dialog services: records, answers from the queue, fails the test
// on anything it was not told to expect.
#include "support/FakeDialogs.h"

#include <utility>

#include <QTest>

namespace parcelo::test {

namespace {

QString quoted(const QString &s)
{
    // A line break inside a box text is shown as a visible \r or \n, so that one failure stays on
    // one line of the report: a CR LF b comes out as "a\r\nb", quotes included.
    QString shown = s;
    shown.replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return u'"' + shown + u'"';
}

} // namespace

FakeDialogs::~FakeDialogs()
{
    // An expectation that a box failed to match is still in the queue, so it is reported here as
    // well, after the failure raised when that box came up.
    for (const Expected &e : std::as_const(m_queue))
        unexpected(QStringLiteral("expected %1 %2 was never shown")
                       .arg(e.kind == ShownBox::Input ? QStringLiteral("input box") : QStringLiteral("message box"),
                            quoted(e.text)));
}

void FakeDialogs::expectMessage(const QString &textOrPrefix, MsgResult answer)
{
    m_queue.append({ShownBox::Message, textOrPrefix, answer, QString()});
}

void FakeDialogs::expectMessageFirst(const QString &textOrPrefix, MsgResult answer)
{
    // Two calls in a row are answered in reverse order, since the later one goes in front of the
    // earlier.
    m_queue.prepend({ShownBox::Message, textOrPrefix, answer, QString()});
}

void FakeDialogs::expectInput(const QString &prompt, const QString &answer)
{
    // The Ok only fills the field: inputBox() hands back the answer text and does not look at the
    // result.
    m_queue.append({ShownBox::Input, prompt, MsgResult::Ok, answer});
}

QStringList FakeDialogs::messages() const
{
    QStringList texts;
    for (const ShownBox &b : m_shown) {
        if (b.kind == ShownBox::Message)
            texts.append(b.text);
    }
    return texts;
}

int FakeDialogs::beeps() const
{
    return static_cast<int>(
        std::count_if(m_shown.cbegin(), m_shown.cend(), [](const ShownBox &b) { return b.kind == ShownBox::Beep; }));
}

bool FakeDialogs::ok() const
{
    return m_failures.isEmpty() && m_queue.isEmpty();
}

QString FakeDialogs::report() const
{
    // Empty exactly when ok() is true, as both look at the failures and at what is left in the
    // queue.
    QStringList lines = m_failures;
    for (const Expected &e : m_queue)
        lines.append(QStringLiteral("still expected: %1").arg(quoted(e.text)));
    return lines.join(u'\n');
}

void FakeDialogs::reset()
{
    m_queue.clear();
    m_shown.clear();
    m_failures.clear();
}

void FakeDialogs::unexpected(const QString &what)
{
    m_failures.append(what);
    qWarning("FakeDialogs: %s", qPrintable(what));
    // qFail marks the running test as failed but returns, so the callers still have to give the
    // code under test an answer. The location it gets is this one, which is why the message itself
    // must name the box.
    QTest::qFail(qPrintable(QStringLiteral("FakeDialogs: ") + what), __FILE__, __LINE__);
}

MsgResult FakeDialogs::messageBox(const QString &text, const QString &title, MsgButtons buttons, MsgIcon icon)
{
    const OpenBox open(*this);
    // Logged before it is matched, so shown() and messages() include unexpected boxes too.
    m_shown.append({ShownBox::Message, text, title, buttons, icon, false});
    // The action is taken out before it runs, so a box that it shows itself does not start it
    // again. It also runs before the queue is looked at: such an inner box takes the first
    // expectation, and this one is matched against the next.
    if (m_whileUp)
        std::exchange(m_whileUp, {})();
    // A box that does not match leaves the expectation in place, and the following box is compared
    // with the same one.
    if (m_queue.isEmpty() || m_queue.first().kind != ShownBox::Message || !text.startsWith(m_queue.first().text)) {
        unexpected(
            QStringLiteral("unexpected message box %1 (title %2)%3")
                .arg(quoted(text), quoted(title),
                     m_queue.isEmpty() ? QString() : QStringLiteral(", expected ") + quoted(m_queue.first().text)));
        // The answer that changes nothing: No where there is a choice.
        return buttons == MsgButtons::YesNo ? MsgResult::No : MsgResult::Ok;
    }
    const MsgResult answer = m_queue.takeFirst().result;
    // An answer that the buttons cannot give fails the test but is returned all the same.
    if (buttons == MsgButtons::Ok && answer != MsgResult::Ok)
        unexpected(QStringLiteral("message box %1 has only OK, but the test answers Yes or No").arg(quoted(text)));
    if (buttons == MsgButtons::YesNo && answer == MsgResult::Ok)
        unexpected(QStringLiteral("message box %1 asks Yes or No, but the test answers OK").arg(quoted(text)));
    return answer;
}

QString FakeDialogs::inputBox(const QString &prompt, const QString &title, bool hidden)
{
    const OpenBox open(*this);
    m_shown.append({ShownBox::Input, prompt, title, MsgButtons::Ok, MsgIcon::None, hidden});
    // The whole prompt must be equal here, where a message box needs only the beginning of its
    // text.
    if (m_queue.isEmpty() || m_queue.first().kind != ShownBox::Input || m_queue.first().text != prompt) {
        unexpected(
            QStringLiteral("unexpected input box %1 (title %2)%3")
                .arg(quoted(prompt), quoted(title),
                     m_queue.isEmpty() ? QString() : QStringLiteral(", expected ") + quoted(m_queue.first().text)));
        return QString(); // as if cancelled
    }
    return m_queue.takeFirst().input;
}

void FakeDialogs::beep()
{
    // A beep goes into the log only; it uses up no expectation and cannot fail the test.
    m_shown.append({ShownBox::Beep, QString(), QString(), MsgButtons::Ok, MsgIcon::None, false});
}

} // namespace parcelo::test
