// SPDX-License-Identifier: MIT
// Typing into the composing windows as a keyboard does: one key event per
// character, carrying the character as its text, so that characters beyond
// Latin-1 ("€", "…") arrive as typed (QTest::keyClicks narrows each one to
// Latin-1). A line feed is the Enter key.
//
// kUpperHalf is text with characters of the upper half of Windows-1252,
// among them the no-break space that QPlainTextEdit::toPlainText() turns into
// a blank; kUpperHalfAnsi is what a record must hold of it, byte for byte.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTest>
#include <QWidget>

namespace parcelo::test {

inline void typeText(QWidget *w, const QString &text)
{
    for (const QChar c : text) {
        if (c == u'\n')
            QTest::keyClick(w, Qt::Key_Return);
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// "Preis: 100 €" with no-break spaces, then "Straße, Café … „gut“ ±½".
inline const QString kUpperHalf = QStringLiteral("Preis:\u00A0100\u00A0\u20AC\nStra\u00DFe, Caf\u00E9 \u2026 "
                                                 "\u201Egut\u201C \u00B1\u00BD");
inline const QByteArray kUpperHalfAnsi("Preis:\xA0"
                                       "100\xA0\x80\r\nStra\xDF"
                                       "e, Caf\xE9 \x85 \x84gut\x93 \xB1\xBD");

} // namespace parcelo::test
