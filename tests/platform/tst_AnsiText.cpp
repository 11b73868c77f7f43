// SPDX-License-Identifier: MIT
// Windows-1252 both ways: the bytes where the code page differs from Latin-1,
// the undefined bytes and character 127 that must survive a round trip, and
// what becomes '?' on the way out.
#include "platform/AnsiText.h"

#include <QTest>

using namespace parcelo::platform;

// Runs fromAnsi and toAnsi over table rows: a _data slot fills the columns that the slot of the
// same name fetches for one row at a time. The last test needs no table, as it takes all 256 byte
// values through both functions. u16 lets expected text be written as code point escapes; it reads
// up to the terminating zero, so text with a NUL inside must be built with an explicit length.
static QString u16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

class TestAnsiText : public QObject
{
    Q_OBJECT

private slots:
    void decode_data();
    void decode();
    void encode_data();
    void encode();
    void everyByteSurvivesARoundTrip();
};

void TestAnsiText::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    QTest::newRow("ascii with CR LF") << QByteArray("\"Miller, John\"\r\n") << QString("\"Miller, John\"\r\n");
    // The literal is split because a hex escape takes in all hex digits that follow: "\x7fb" would
    // be one escape, not byte 0x7f and the letter b.
    QTest::newRow("127 stays 127") << QByteArray("a\x7f"
                                                 "b")
                                   << u16(u"a\u007fb");
    QTest::newRow("euro and quotes") << QByteArray("\x80\x84\x93\x94") << u16(u"\u20ac\u201e\u201c\u201d");
    QTest::newRow("undefined bytes") << QByteArray("\x81\x8d\x8f\x90\x9d") << u16(u"\u0081\u008d\u008f\u0090\u009d");
    QTest::newRow("ends of the special range") << QByteArray("\x9f\x8a\x9a") << u16(u"\u0178\u0160\u0161");
    QTest::newRow("German letters") << QByteArray("\xe4\xf6\xfc\xdf\xc4\xd6\xdc") << u16(u"äöüßÄÖÜ");
    QTest::newRow("nbsp and y diaeresis") << QByteArray("\xa0\xff") << u16(u"\u00a0\u00ff");
    // Without the length 3 both sides would end at the NUL and the row would compare just "a".
    QTest::newRow("NUL inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
}

void TestAnsiText::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(fromAnsi(bytes), text);
    QCOMPARE(fromAnsi(bytes.constData(), bytes.size()), text);
}

void TestAnsiText::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("German letters") << u16(u"Grüße")
                                    << QByteArray("Gr\xfc\xdf"
                                                  "e");
    QTest::newRow("special range") << u16(u"\u20ac\u2026\u2122\u017e") << QByteArray("\x80\x85\x99\x9e");
    QTest::newRow("undefined bytes back") << u16(u"\u0081\u009d") << QByteArray("\x81\x9d");
    // Byte 0x80 decodes to the euro sign, so U+0080 has no byte of its own; writing 0x80 for it
    // would read back as a different character.
    QTest::newRow("C1 controls the code page replaced") << u16(u"\u0080\u0085\u009f") << QByteArray("???");
    QTest::newRow("outside the code page") << u16(u"a\u0100\u0416\u4e2db") << QByteArray("a???b");
    QTest::newRow("one character beyond the basic plane") << u16(u"x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) << QByteArray("?");
    QTest::newRow("127") << QString(QChar(127)) << QByteArray("\x7f");
}

void TestAnsiText::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QCOMPARE(toAnsi(text), bytes);
}

void TestAnsiText::everyByteSurvivesARoundTrip()
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    const QString text = fromAnsi(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toAnsi(text), all);
}

QTEST_GUILESS_MAIN(TestAnsiText)
#include "tst_AnsiText.moc"
