// SPDX-License-Identifier: MIT
// The record reader on the inputs it meets in a shared post office: message
// files with commas and line breaks in the body, bare password-file fields,
// half-written records, foreign bytes. Each input is read both from memory and
// from a device, since the device path reads in chunks and must give the same
// fields. A device that counts the bytes handed out shows that listing a
// message never reads its body, and that the view reads at most its bound.
#include "platform/AnsiText.h"
#include "platform/SystemError.h"
#include "store/Records.h"
#include "support/TestPostOffice.h"

#include <QBuffer>
#include <QTest>

using namespace parcelo;
using namespace parcelo::store;
using platform::ErrorKind;
using platform::SystemError;

namespace {

// A buffer that remembers how many bytes were taken from it. With a chunk
// size it hands out no more than that per read, as a file on a share may.
class CountingBuffer : public QBuffer
{
public:
    // With chunk 0, the default, a read passes through uncapped; with a chunk above 0 each read
    // yields at most that many bytes, so a reader has to cope with short reads.
    explicit CountingBuffer(const QByteArray &bytes, qint64 chunk = 0) : m_chunk(chunk)
    {
        // QBuffer refuses new data while it is open, so the bytes go in before open().
        setData(bytes);
        open(chunk > 0 ? QIODevice::ReadOnly | QIODevice::Unbuffered : QIODevice::ReadOnly);
    }
    // Bytes handed out by readData, which may be more than the caller made use of. The tests
    // therefore compare it with an upper bound and not with an exact number.
    qint64 bytesRead() const { return m_read; }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        // With a chunk of 2, a request for 4096 bytes is passed on as a request for 2. Asking the
        // base for less, instead of cutting its answer, keeps the device position in step with the
        // bytes handed out.
        const qint64 n = QBuffer::readData(data, m_chunk > 0 ? qMin(maxSize, m_chunk) : maxSize);
        // A failed read gives -1, which must not lower the count.
        if (n > 0)
            m_read += n;
        return n;
    }

private:
    // The cap per read in bytes; 0 means no cap.
    qint64 m_chunk;
    // Sums what was read, not how far the position moved: bytes passed over by a seek do not
    // count, and bytes read twice count twice.
    qint64 m_read = 0;
};

} // namespace

// Qt Test runs each private slot in the order declared, once for each row of the slot's _data
// partner. The class has no fields, and each test builds its own device or post office, so no row
// depends on an earlier one.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void readFields_data();
    void readFields();
    void readFieldsFails_data();
    void readFieldsFails();
    void headerReadLeavesBodyUnread();
    void headFieldsAreBounded();
    void viewCutsALongBody_data();
    void viewCutsALongBody();
    void viewCutsABodyWithoutQuotes_data();
    void viewCutsABodyWithoutQuotes();
    void viewFails_data();
    void viewFails();
    void bodyCutNote_data();
    void bodyCutNote();
    void replaceChar_data();
    void replaceChar();
    void messageFileName_data();
    void messageFileName();
    void encodeMessage_data();
    void encodeMessage();
    void readMessageFromPostOffice();
};

// Rows that must succeed. They fix the grammar: a field that starts with a double quote runs to
// the next double quote, any other runs to a comma or line end, and what follows a closing quote
// up to the separator is ignored.
void TestRecords::readFields_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // How many fields to ask for, not how many the bytes hold. The result must have exactly this
    // many.
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");

    // The comma in the third field and the line break in the fourth are text, since only the
    // closing quote ends a quoted field.
    QTest::newRow("message record") << QByteArray("\"07-03-95\",\"JOHN\",\"Hallo, Welt\",\"Zeile 1\r\nZeile 2\"\r\n")
                                    << 4 << QStringList{"07-03-95", "JOHN", "Hallo, Welt", "Zeile 1\r\nZeile 2"};
    // The same shape of record asked for three fields: the result stops before the body, although
    // the body is there.
    QTest::newRow("header of a message") << QByteArray("\"07-03-95\",\"JOHN\",\"Betreff\",\"Text, mehr Text\"\r\n") << 3
                                         << QStringList{"07-03-95", "JOHN", "Betreff"};
    // One byte gives one character: 0xFC becomes ü, 0xF6 ö and 0x80 the euro sign, while 0x7F
    // stays U+007F. The reader does not turn 127 back into a double quote.
    QTest::newRow("windows-1252 and character 127")
        << QByteArray("\"M\xfcller, J\xf6rg\",\"sagt \x7fhallo\x7f \x80\"\r\n") << 2
        << QStringList{QStringLiteral("Müller, Jörg"), QStringLiteral("sagt \u007fhallo\u007f €")};
    // 0x81 has no character in windows-1252; it comes back as U+0081 and is neither dropped nor
    // replaced.
    QTest::newRow("upper half of the code page")
        << QByteArray("\"\x80\x9f\xfc\xff\x81\"") << 1 << QStringList{QStringLiteral("€Ÿüÿ\u0081")};
    QTest::newRow("bare password fields") << QByteArray("65,66,67,32,32,32,32,32\r\n") << 8
                                          << QStringList{"65", "66", "67", "32", "32", "32", "32", "32"};
    // Only the outer blanks go: "  65 " gives "65", but " 6 6  " keeps its inner blank and gives
    // "6 6".
    QTest::newRow("bare fields lose blanks at both ends")
        << QByteArray("  65 , 6 6  ,\"67\"\r\n") << 3 << QStringList{"65", "6 6", "67"};
    QTest::newRow("blanks inside quotes are kept")
        << QByteArray("\"Koch   \",\"  x\"") << 2 << QStringList{"Koch   ", "  x"};
    // Blanks after a comma are skipped before the reader decides whether the field is quoted.
    // Otherwise this one would be read as a bare field that contains quotes.
    QTest::newRow("blanks before the opening quote") << QByteArray("\"a\",   \"b\"\r\n") << 2 << QStringList{"a", "b"};
    // After the closing quote of "a", the rest xyz"q is skipped up to the comma. The quote in it
    // opens nothing, or the comma would be swallowed as text. After "b" the line end stops the
    // skipping in the same way.
    QTest::newRow("text after the closing quote dropped")
        << QByteArray("\"a\"xyz\"q,\"b\"junk\r\n\"c\"") << 3 << QStringList{"a", "b", "c"};
    // A double quote has a meaning only at the start of a field; within a bare field it is an
    // ordinary character.
    QTest::newRow("quote inside a bare field") << QByteArray("ab\"c,d") << 2 << QStringList{"ab\"c", "d"};
    QTest::newRow("fields on separate lines")
        << QByteArray("\"a\"\r\n\"b\"\r\n\"c\"\r\n") << 3 << QStringList{"a", "b", "c"};
    QTest::newRow("lone LF and lone CR end lines")
        << QByteArray("\"a\"\n\"b\"\r\"c\"") << 3 << QStringList{"a", "b", "c"};
    // Lines that are empty or hold only blanks give no field, so "b" is the second field and not
    // the fourth.
    QTest::newRow("empty lines between fields skipped")
        << QByteArray("\"a\"\r\n\r\n  \r\n\"b\"") << 2 << QStringList{"a", "b"};
    QTest::newRow("empty lines before the first field") << QByteArray("\r\n\n\"a\"") << 1 << QStringList{"a"};
    // Unlike an empty line, nothing between two commas is a field: a,,"",d gives four fields, two
    // of them empty.
    QTest::newRow("empty fields between commas") << QByteArray("a,,\"\",d") << 4 << QStringList{"a", "", "", "d"};
    // The comma announces a further field, which the line end then closes empty; "c" on the next
    // line is the third.
    QTest::newRow("comma before a line end is an empty field")
        << QByteArray("a,\r\nc") << 3 << QStringList{"a", "", "c"};
    // The end of the data closes a bare field as a line end does. A quoted field still needs its
    // closing quote; readFieldsFails_data has the rows for that.
    QTest::newRow("bare field ends at the end of data") << QByteArray("abc") << 1 << QStringList{"abc"};
    QTest::newRow("quoted field ends at the end of data") << QByteArray("\"a\",\"b\"") << 2 << QStringList{"a", "b"};
    QTest::newRow("more fields present than asked")
        << QByteArray("\"a\",\"b\",\"c\",\"d\"\r\n") << 2 << QStringList{"a", "b"};
    // The length is given because the literal starts with a zero byte, at which a plain C string
    // would end.
    QTest::newRow("control bytes in a bare field")
        << QByteArray("\x00\x01\xfe\xff", 4) << 1 << QStringList{QStringLiteral("\u0000\u0001þÿ")};

    // Longer than one chunk of the device reader: quoted fields and line ends
    // that cross chunk borders.
    const QByteArray longBody = QByteArray("ab, \"cd\r\n").replace('"', '\x7f').repeated(2000);
    // Nine bytes repeated 2000 times make a body of 18000 bytes. Its quotes are replaced by 127
    // first, since a real double quote would end the field after a few characters.
    QTest::newRow("body across many chunks") << QByteArray("\"d\",\"s\",\"t\",\"" + longBody + "\"\r\n") << 4
                                             << QStringList{"d", "s", "t", platform::fromAnsi(longBody)};
    // The opening quote is at offset 0 and the filler at 1 to 4094, so the closing quote is at
    // offset 4095, the last byte of the first 4096. What follows the quote has to come from the
    // next read.
    const QByteArray filler(4094, 'x');
    QTest::newRow("closing quote as the last byte of a chunk")
        << QByteArray("\"" + filler + "\"\r\n\"b\"") << 2 << QStringList{QString::fromLatin1(filler), "b"};
}

void TestRecords::readFields()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);
    QFETCH(QStringList, expected);

    QCOMPARE(ReadFields(bytes, count), expected);

    QBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    QCOMPARE(ReadFields(device, count), expected);
}

// Inputs that hold fewer complete fields than asked for. There is no column for the error, because
// each row must end in the same one.
void TestRecords::readFieldsFails_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("count");

    QTest::newRow("empty file") << QByteArray() << 1;
    // Blank lines are skipped in search of a field, and the data ends before one is found, so not
    // even an empty field results.
    QTest::newRow("blanks and line ends only") << QByteArray("   \r\n  \r\n") << 1;
    QTest::newRow("fewer fields than asked") << QByteArray("\"07-03-95\",\"JOHN\"\r\n") << 3;
    // A comma at the very end of the data does not make an empty field, while a comma before a
    // line end does. A record cut off after a comma is thus not taken for a complete one.
    QTest::newRow("comma at the end of data") << QByteArray("\"a\",") << 2;
    QTest::newRow("half-written body") << QByteArray("\"07-03-95\",\"JOHN\",\"Betreff\",\"Zeile 1\r\nZei") << 4;
    QTest::newRow("opening quote only") << QByteArray("\"") << 1;
    // Without a separator the four bytes are one bare field. Asked for one field the reader
    // returns it, as a row of readFields_data shows; asked for three it fails.
    QTest::newRow("binary without separators") << QByteArray("\x00\x01\xfe\xff", 4) << 3;
    // The stray quote opens a quoted field, so the comma and the line end behind it are text, and
    // no closing quote follows.
    QTest::newRow("binary after a stray quote") << QByteArray("\"\x00\xff,\r\n\x01", 6) << 1;
}

// An incomplete record must throw and never return a shorter list, which a caller indexing the
// fields would run past.
void TestRecords::readFieldsFails()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, count);

    // Pass 0 reads from memory and pass 1 from the device. Both must fail with the same kind and
    // text, so the two paths cannot be told apart by their errors.
    for (int pass = 0; pass < 2; ++pass) {
        QBuffer device;
        device.setData(bytes);
        QVERIFY(device.open(QIODevice::ReadOnly));
        try {
            const QStringList fields = pass == 0 ? ReadFields(bytes, count) : ReadFields(device, count);
            QFAIL(qPrintable(QStringLiteral("read %1 fields: ").arg(fields.size()) + fields.join(u'|')));
        } catch (const SystemError &e) {
            QCOMPARE(e.kind(), ErrorKind::PastEnd);
            QCOMPARE(e.text(), SystemError::pastEnd().text());
        }
    }
}

void TestRecords::headerReadLeavesBodyUnread()
{
    // The line has 30 bytes, so the body has 6,000,000, above the 5,242,880 checked below. It
    // holds commas and line ends, which a reader that looked for separators would stop at.
    const QByteArray body = QByteArray("Zeile mit Komma, und \x7fZitat\x7f\r\n").repeated(200000);
    QVERIFY(body.size() > 5 * 1024 * 1024);
    const QByteArray record = "\"24-12-95\",\"MARY\",\"Gro\xdf\",\"" + body + "\"\r\n";

    CountingBuffer header(record);
    QCOMPARE(ReadFields(header, 3), (QStringList{"24-12-95", "MARY", QStringLiteral("Groß")}));
    // The reader may take a chunk more than the three fields need, so the bound leaves it 64 KiB.
    // Reading the body would exceed that about ninety times over.
    QVERIFY2(header.bytesRead() <= 64 * 1024, qPrintable(QString::number(header.bytesRead())));

    // A new device, since the first one is already past the header. This read shows that the body
    // is intact when it is asked for.
    CountingBuffer whole(record);
    const QStringList all = ReadFields(whole, 4);
    // A character count can be compared with a byte count here because the code page has one byte
    // for each character.
    QCOMPARE(all.at(3).size(), body.size());
    QVERIFY(all.at(3).endsWith(QStringLiteral("\u007fZitat\u007f\r\n")));
}

// The first fields of a record are read up to a bound: a planted file whose
// subject (or registry name) runs for megabytes is an error, not a read of
// the whole file; fields within the bound are read as ever.
void TestRecords::headFieldsAreBounded()
{
    // Nineteen bytes, ending in the opening quote of the subject. What is appended next is the
    // subject's text.
    const QByteArray head = "\"24-12-95\",\"MARY\",\"";
    // Head and subject together end 100 bytes before the limit. The closing quote and the body add
    // 10 more, so the whole record lies within it.
    const QByteArray near(kRecordHeadLimit - head.size() - 100, 'x');
    CountingBuffer fits(head + near + "\",\"Text\"\r\n");
    QCOMPARE(ReadFields(fits, 3, kRecordHeadLimit).at(2).size(), near.size());

    // One planted file never closes its subject, the other does so after ten megabytes. Both must
    // give the same error: the limit is reached before the reader can know which of the two it
    // has.
    for (const QByteArray &planted :
         {head + QByteArray(10 * 1024 * 1024, 'x'), head + QByteArray(10 * 1024 * 1024, 'x') + "\",\"Text\"\r\n"}) {
        CountingBuffer device(planted);
        try {
            ReadFields(device, 3, kRecordHeadLimit);
            QFAIL("a subject of ten megabytes was read");
        } catch (const SystemError &e) {
            // A text of its own, not the one for data that ended too early: the data goes on, the
            // reader refuses to follow it.
            QCOMPARE(e.text(), QStringLiteral("Record too long"));
        }
        // No allowance for a chunk here: the limit holds for the bytes taken from the device, not
        // only for the length of the fields.
        QVERIFY2(device.bytesRead() <= kRecordHeadLimit, qPrintable(QString::number(device.bytesRead())));
    }
}

namespace {

// A body of exactly `size` bytes with commas, line ends and stored quotes.
QByteArray longBody(qint64 size)
{
    // The line has 19 bytes. For a size of 100 the division gives 5, one more line makes 6 lines
    // or 114 bytes, and truncate cuts them to 100. The extra line guarantees enough bytes for any
    // size; the cut may fall within a line.
    const QByteArray line("Zeile, \x7fmit\x7f Text\r\n");
    QByteArray body = line.repeated(static_cast<qsizetype>(size / line.size() + 1));
    body.truncate(static_cast<qsizetype>(size));
    return body;
}

// Three complete fields and the opening quote of the body. A test appends the body and, where the
// record is to be complete, its closing quote.
const QByteArray kHead = "\"24-12-95\",\"MARY\",\"Gro\xdf\",\"";

} // namespace

void TestRecords::viewCutsALongBody_data()
{
    // The device gets kHead, then body, then end. Keeping the end apart lets a row vary how the
    // record closes without changing the body's length.
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("end");
    QTest::addColumn<qint64>("shown");
    // Body bytes behind the cut. A closing quote at the end of the file, with or without a line
    // end after it, is not part of the body and does not count.
    QTest::addColumn<qint64>("leftOut");

    constexpr qint64 mib = kShownBodyBytes;
    // Sixteen bytes: "Hallo," and its line end make 8, Mary between two 127s 6, the last line end
    // 2.
    QTest::newRow("small body kept whole")
        << QByteArray("Hallo,\r\n\x7fMary\x7f\r\n") << QByteArray("\"\r\n") << qint64(16) << qint64(0);
    QTest::newRow("1 MiB exactly") << longBody(mib) << QByteArray("\"\r\n") << mib << qint64(0);
    // The smallest body that is cut. Together with the row before, it shows that the limit itself
    // still belongs to the shown part.
    QTest::newRow("1 MiB + 1") << longBody(mib + 1) << QByteArray("\"\r\n") << mib << qint64(1);
    QTest::newRow("5 MiB") << longBody(5 * mib) << QByteArray("\"\r\n") << mib << 4 * mib;
    // What has to be taken off the end differs from row to row: here one byte, in the next two,
    // otherwise three. The count stays 10 in both, since the bytes are inspected and not assumed.
    QTest::newRow("record ends without a line end") << longBody(mib + 10) << QByteArray("\"") << mib << qint64(10);
    QTest::newRow("record ends with a lone LF") << longBody(mib + 10) << QByteArray("\"\n") << mib << qint64(10);
    QByteArray straddle = longBody(mib + 100);
    // CR becomes the last byte within the limit and LF the first one behind it. The pair is not
    // split: the cut moves back before the CR, so one byte less is shown and 100 + 1 = 101 are
    // left out.
    straddle[mib - 1] = '\r';
    straddle[mib] = '\n';
    QTest::newRow("CR LF across the limit") << straddle << QByteArray("\"\r\n") << mib - 1 << qint64(101);
    QByteArray loneCr = longBody(mib + 100);
    // The same place holds a CR that no LF follows. There is no pair to keep together, so the cut
    // stays at the limit and 100 bytes are left out.
    loneCr[mib - 1] = '\r';
    loneCr[mib] = 'x';
    QTest::newRow("lone CR at the limit stays") << loneCr << QByteArray("\"\r\n") << mib << qint64(100);
    // Whether a body this long is closed is not read: the view shows its start,
    // and every byte behind the cut counts as left out.
    QTest::newRow("no closing quote beyond the limit") << longBody(2 * mib) << QByteArray() << mib << mib;
    // The file does not end in a quote and a line end, so nothing is taken off: the 10 body bytes
    // and all 5 of "xy with its CR LF add up to 15.
    QTest::newRow("text after the closing quote counts")
        << longBody(mib + 10) << QByteArray("\"xy\r\n") << mib << qint64(15);
}

void TestRecords::viewCutsALongBody()
{
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, end);
    QFETCH(qint64, shown);
    QFETCH(qint64, leftOut);

    // Also through a device that hands out two bytes per read: the count
    // comes from the last bytes of the file, however they arrive.
    for (const qint64 chunk : {qint64(0), qint64(2)}) {
        // A new device for each chunk size, so that the byte count starts at zero.
        CountingBuffer device(kHead + body + end, chunk);
        const ShownMessage m = ReadMessageForView(device);
        QCOMPARE(m.record.date, "24-12-95");
        QCOMPARE(m.record.sender, "MARY");
        QCOMPARE(m.record.subject, QStringLiteral("Groß"));
        QCOMPARE(m.record.body.size(), shown);
        // Compared as text as well as by length: the shown part must be the start of the body,
        // converted from the code page.
        QVERIFY(m.record.body == platform::fromAnsi(body.left(static_cast<qsizetype>(shown))));
        QCOMPARE(m.bodyBytesLeftOut, leftOut);
        // The 64 KiB are for the head, the end of the file and what is read beyond need. In the
        // row of 5 MiB the left-out part alone would break the bound.
        QVERIFY2(device.bytesRead() <= kShownBodyBytes + 64 * 1024, qPrintable(QString::number(device.bytesRead())));
    }
}

// A planted file need not quote its body: a bare body runs to the line end,
// and the view must stop at its bound there too (it read a body of one long
// line whole).
void TestRecords::viewCutsABodyWithoutQuotes_data()
{
    // What follows the comma after the subject, without an opening quote.
    QTest::addColumn<QByteArray>("rest");
    QTest::addColumn<qint64>("shown");
    QTest::addColumn<qint64>("leftOut");

    constexpr qint64 mib = kShownBodyBytes;
    const QByteArray line(5 * mib, 'x');
    QTest::newRow("5 MiB on one line") << line << mib << 4 * mib;
    QTest::newRow("1 MiB + 1") << line.left(mib + 1) << mib << qint64(1);
    // The line end closes the bare body at the limit and is not part of it, so nothing is left
    // out.
    QTest::newRow("1 MiB exactly, then the line end") << line.left(mib) + "\r\n" << mib << qint64(0);
    // The body ends at the comma. The field behind it is no part of the body and is not counted as
    // left out.
    QTest::newRow("1 MiB exactly, then a further field") << line.left(mib) + ",\"x\"" << mib << qint64(0);
    // In a bare body the double quote closes nothing. Only the CR LF is taken off the end, which
    // leaves the y and the quote: two bytes.
    QTest::newRow("a double quote at the end is the body's own") << line.left(mib) + "y\"\r\n" << mib << qint64(2);
    // A bare field loses its trailing blanks, in the view too: five characters remain, and the
    // three blanks are not reported as left out.
    QTest::newRow("short body") << QByteArray("Hallo   \r\n") << qint64(5) << qint64(0);
}

void TestRecords::viewCutsABodyWithoutQuotes()
{
    QFETCH(QByteArray, rest);
    QFETCH(qint64, shown);
    QFETCH(qint64, leftOut);

    // Taking the last byte off kHead removes the opening quote, which turns the body into a bare
    // field.
    CountingBuffer device(kHead.chopped(1) + rest);
    const ShownMessage m = ReadMessageForView(device);
    QCOMPARE(m.record.subject, QStringLiteral("Groß"));
    QCOMPARE(m.record.body.size(), shown);
    QCOMPARE(m.bodyBytesLeftOut, leftOut);
    QVERIFY2(device.bytesRead() <= kShownBodyBytes + 64 * 1024, qPrintable(QString::number(device.bytesRead())));
}

void TestRecords::viewFails_data()
{
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("body not closed before the end") << QByteArray("\"07-03-95\",\"JOHN\",\"Betreff\",\"Zeile 1\r\nZei");
    // The data ends where the limit does, so the reader sees that the closing quote is not there
    // and must fail. With more bytes behind the limit the same body would be shown cut, as
    // viewCutsALongBody_data has it.
    QTest::newRow("body not closed at the limit exactly") << QByteArray(kHead + longBody(kShownBodyBytes));
    // Three fields would do for a header, but the view needs the body as the fourth.
    QTest::newRow("three fields only") << QByteArray("\"07-03-95\",\"JOHN\",\"Betreff\"\r\n");
}

void TestRecords::viewFails()
{
    QFETCH(QByteArray, bytes);
    QBuffer device;
    device.setData(bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    try {
        const ShownMessage m = ReadMessageForView(device);
        QFAIL(qPrintable(QStringLiteral("read a body of %1 characters").arg(m.record.body.size())));
    } catch (const SystemError &e) {
        QCOMPARE(e.kind(), ErrorKind::PastEnd);
    }
}

void TestRecords::bodyCutNote_data()
{
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("expected");

    // One byte has a wording of its own in the singular, with the number before "weiteres".
    QTest::newRow("one byte") << qint64(1) << QStringLiteral("[... 1 weiteres Byte nicht angezeigt]");
    QTest::newRow("three digits") << qint64(999) << QStringLiteral("[... weitere 999 Bytes nicht angezeigt]");
    // Dots group the digits in threes from the right: the first one appears at 1000, not at 999.
    QTest::newRow("four digits") << qint64(1000) << QStringLiteral("[... weitere 1.000 Bytes nicht angezeigt]");
    QTest::newRow("eight digits") << qint64(98765432)
                                  << QStringLiteral("[... weitere 98.765.432 Bytes nicht angezeigt]");
    // 5,000,000,000 does not fit into 32 bits, so the count has to stay 64 bits wide up to the
    // text.
    QTest::newRow("beyond 4 GiB") << qint64(5000000000)
                                  << QStringLiteral("[... weitere 5.000.000.000 Bytes nicht angezeigt]");
}

void TestRecords::bodyCutNote()
{
    QFETCH(qint64, bytes);
    QFETCH(QString, expected);
    QCOMPARE(BodyCutNote(bytes), expected);
}

void TestRecords::replaceChar_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QChar>("find");
    QTest::addColumn<QChar>("replacement");
    QTest::addColumn<QString>("expected");

    const QChar quote(u'"');
    const QChar del(0x7f);
    // A body cannot store a double quote, because it would end the field. So the character is
    // swapped for 127 to be stored and, in the next row, back again to be shown.
    QTest::newRow("quotes stored as 127")
        << QStringLiteral("Er sagte \"ja\".") << quote << del << QStringLiteral("Er sagte \u007fja\u007f.");
    QTest::newRow("127 shown as quotes") << QStringLiteral("\u007fa\u007f\r\n\u007f") << del << quote
                                         << QStringLiteral("\"a\"\r\n\"");
    QTest::newRow("adjacent occurrences")
        << QStringLiteral("\"\"\"\"") << quote << del << QStringLiteral("\u007f\u007f\u007f\u007f");
    QTest::newRow("none there") << QStringLiteral("kein Zitat") << quote << del << QStringLiteral("kein Zitat");
    QTest::newRow("empty text") << QString() << quote << del << QString();
    // The text must come out unchanged, and the call must return: a loop that searched again from
    // the start after each replacement would not end here.
    QTest::newRow("its own replacement") << QStringLiteral("a\"b\"") << quote << quote << QStringLiteral("a\"b\"");
}

void TestRecords::replaceChar()
{
    QFETCH(QString, text);
    QFETCH(QChar, find);
    QFETCH(QChar, replacement);
    QFETCH(QString, expected);

    // ReplaceChar changes its argument in place; text is the test's own copy from QFETCH.
    ReplaceChar(text, find, replacement);
    QCOMPARE(text, expected);
}

void TestRecords::messageFileName_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<QString>("expected");

    // The number is padded with zeros to three digits, which gives the eight characters of a DOS
    // name before the dot: EMAIL and 007.
    QTest::newRow("one digit") << 7 << "YMM"
                               << "EMAIL007.YMM";
    QTest::newRow("two digits") << 42 << "YMS"
                                << "EMAIL042.YMS";
    QTest::newRow("three digits") << 999 << "YMF"
                                  << "EMAIL999.YMF";
    // Zero is a valid number and still gets its three digits.
    QTest::newRow("outgoing zero") << 0 << "OGM"
                                   << "EMAIL000.OGM";
}

void TestRecords::messageFileName()
{
    QFETCH(int, number);
    QFETCH(QString, extension);
    QFETCH(QString, expected);
    QCOMPARE(MessageFileName(number, extension), expected);
}

void TestRecords::encodeMessage_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QByteArray>("expected");
    // The subject as it reads back, which differs from the one given when a character had to be
    // replaced on writing.
    QTest::addColumn<QString>("subjectRead");

    // The literal is split after \xdf because the e that follows is a hex digit and would be taken
    // into the escape.
    QTest::newRow("umlauts, comma, lines and 127")
        << QStringLiteral("Grüße, Welt") << QStringLiteral("Zeile 1\r\nZeile 2 \u007fzitiert\u007f")
        << QByteArray("\"07-03-95\",\"JOHN\",\"Gr\xfc\xdf"
                      "e, Welt\",\"Zeile 1\r\nZeile 2 \x7fzitiert\x7f\"\r\n")
        << QStringLiteral("Grüße, Welt");
    // Empty fields are written as a pair of quotes, so the record still reads back as four fields.
    QTest::newRow("empty subject and body")
        << QString() << QString() << QByteArray("\"07-03-95\",\"JOHN\",\"\",\"\"\r\n") << QString();
    // Unmapped, the quote would end the subject and the rest would be read as
    // the body.
    QTest::newRow("quote in the subject")
        << QStringLiteral("Re: \"Plan\", neu") << QStringLiteral("Text")
        << QByteArray("\"07-03-95\",\"JOHN\",\"Re: 'Plan', neu\",\"Text\"\r\n") << QStringLiteral("Re: 'Plan', neu");
    // The rouble sign has no byte in the code page and is stored as a question mark. That cannot
    // be undone, so subjectRead has the question mark too.
    QTest::newRow("character outside the code page")
        << QStringLiteral("Preis 5 ₽") << QStringLiteral("x")
        << QByteArray("\"07-03-95\",\"JOHN\",\"Preis 5 ?\",\"x\"\r\n") << QStringLiteral("Preis 5 ?");
}

void TestRecords::encodeMessage()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QByteArray, expected);
    QFETCH(QString, subjectRead);

    const QByteArray bytes = EncodeMessage(MessageRecord{"07-03-95", "JOHN", subject, body});
    QCOMPARE(bytes, expected);
    // The written bytes go back through the reader. Each row's body must return exactly as given,
    // line ends and 127s included.
    QCOMPARE(ReadFields(bytes, 4), (QStringList{"07-03-95", "JOHN", subjectRead, body}));
}

void TestRecords::readMessageFromPostOffice()
{
    test::TestPostOffice po;
    po.writeFile("JOHN/EMAIL003.YMM", "\"24-12-95\",\"mary\",\"Weihnachten\",\"Frohes Fest,\r\n\x7fMary\x7f\"\r\n");

    // Names match without regard to case, as on the shares that hold post offices.
    const MessageRecord header = ReadMessageHeader(po.session(), "john\\email003.ymm");
    QCOMPARE(header.date, "24-12-95");
    QCOMPARE(header.sender, "mary");
    QCOMPARE(header.subject, "Weihnachten");
    // The header leaves the body empty even though the file has one, so an empty body here does
    // not mean an empty message.
    QVERIFY(header.body.isEmpty());

    // The same file by its full path with drive letter, while the header above was read by a path
    // relative to the post office. Both spellings must lead to it.
    const MessageRecord whole = ReadMessage(po.session(), "F:\\JOHN\\EMAIL003.YMM");
    QCOMPARE(whole.subject, "Weihnachten");
    QCOMPARE(whole.body, QStringLiteral("Frohes Fest,\r\n\u007fMary\u007f"));

    // A file that does not exist throws; it does not come back as a message with empty fields.
    QVERIFY_THROWS_EXCEPTION(SystemError, ReadMessage(po.session(), "JOHN\\EMAIL004.YMM"));
}

// The macro supplies main() with a QCoreApplication and no GUI. The moc file has to be included
// below the class, because a class with Q_OBJECT in a .cpp file has its meta-object code compiled
// here.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
