// SPDX-License-Identifier: MIT
// What a store procedure that writes for the user reports back: done;
// refused, with the text the user is to read (a full mailbox, a full
// outgoing directory, a file that may not be sent); or failed, with the
// system's text of the step that failed. The store shows nothing itself:
// the window that called turns the outcome into its box, parcelo-admin into
// a line, so each front end words it its own way around the same text.
#pragma once

#include <QString>

namespace parcelo::store {

class Outcome
{
public:
    enum class Kind { Done, Refused, Failed };

    static Outcome done() { return Outcome(Kind::Done, QString()); }
    static Outcome refused(QString text) { return Outcome(Kind::Refused, std::move(text)); }
    static Outcome failed(QString systemText) { return Outcome(Kind::Failed, std::move(systemText)); }

    Kind kind() const { return m_kind; }
    bool isDone() const { return m_kind == Kind::Done; }
    // Refused: the whole text. Failed: the system's text, without the name
    // of the procedure that a box puts before it. Done: empty.
    const QString &text() const { return m_text; }

private:
    Outcome(Kind kind, QString text) : m_kind(kind), m_text(std::move(text)) {}
    Kind m_kind;
    QString m_text;
};

} // namespace parcelo::store
