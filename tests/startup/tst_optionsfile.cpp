// SPDX-License-Identifier: MIT
// The options file read as a whole or not at all, and written byte for byte
// in the form other copies of the program read: flags as "-1" and " 0", the
// colour scheme with its leading blank, the four unused fields empty.
#include "platform/SystemError.h"
#include "startup/OptionsFile.h"
#include "store/PostOffice.h"
#include "support/TestPostOffice.h"

#include <QTest>

using namespace parcelo;
using namespace parcelo::startup;
using test::TestPostOffice;

namespace {

// The options as one comparable text: F P D A N M flags, then the scheme.
QString optionsOf(const Session &s)
{
    // The order of the flags here must stay the same as in setOptions, as the expected texts in
    // both tables rely on it.
    QString t;
    for (bool on : {s.FastMode, s.PopUpOption, s.DistOption, s.AttachOption, s.NoConfirmOption, s.Monitor8514Option})
        t.append(on ? u'1' : u'0');
    return t + u' ' + QString::number(s.ColorScheme);
}

// The reverse of optionsOf. The text must hold at least six flag characters, because at() does not
// accept an index past the end; any character but 1 switches a flag off.
void setOptions(Session &s, const QString &options)
{
    bool *flags[] = {&s.FastMode,     &s.PopUpOption,     &s.DistOption,
                     &s.AttachOption, &s.NoConfirmOption, &s.Monitor8514Option};
    for (int i = 0; i < 6; ++i)
        *flags[i] = options.at(i) == u'1';
    // Positions 0 to 5 are the flags and 6 is the blank, so the scheme is whatever follows:
    // "110000 2" gives 2.
    s.ColorScheme = options.mid(7).toInt();
}

// What start-up sets before the file is read.
const QString kStartValues = QStringLiteral("110000 0");

} // namespace

class TestOptionsFile : public QObject
{
    Q_OBJECT

private slots:
    void read_data();
    void read();
    void write_data();
    void write();
    void writeWithoutUserDirectory();
};

// A record has eleven fields. Fields 1 to 4 hold the first four flags, field 6 NoConfirmOption,
// field 9 Monitor8514Option and field 10 the scheme; 5, 7, 8 and 11 are unused.
void TestOptionsFile::read_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: no file at all
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("options");

    QTest::newRow("no options file") << QByteArray() << false << kStartValues;
    QTest::newRow("scheme 4, all flags off")
        << QByteArray("\" 0\",\" 0\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 4\",\"\"\r\n") << true << "000000 4";
    QTest::newRow("everything on") << QByteArray(
                                          "\"-1\",\"-1\",\"-1\",\"-1\",\"\",\"-1\",\"\",\"\",\"-1\",\" 3\",\"\"\r\n")
                                   << true << "111111 3";
    // The unused fields hold -1 here, so a reader that took a flag from the wrong field would give
    // another result than 010101.
    QTest::newRow("each flag in its field")
        << QByteArray("\" 0\",\"-1\",\" 0\",\"-1\",\"-1\",\" 0\",\"-1\",\"-1\",\"-1\",\" 1\",\"-1\"\r\n") << true
        << "010101 1";
    QTest::newRow("bare fields") << QByteArray("-1,0,0,-1,,0,,,0,2,\r\n") << true << "100100 2";
    // -0.6 rounds to -1 and is on, 0.4 rounds to 0 and is off, and 1 is on because any value but
    // zero counts. The record also has no line break at its end and is still taken.
    QTest::newRow("values rounded") << QByteArray(
                                           "\"-0.6\",\" 0.4\",\"1\",\" 0\",\"\",\"0\",\"\",\"\",\"0\",\"2.4\",\"\"")
                                    << true << "101000 2";
    QTest::newRow("unknown scheme kept as stored")
        << QByteArray("\" 0\",\"-1\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 9\",\"\"\r\n") << true << "010000 9";
    // All the flags and the scheme are there, but with ten fields the record is incomplete. The
    // session must keep its start values, so nothing may be assigned before the last field has
    // been read.
    QTest::newRow("last field missing") << QByteArray(
                                               "\"-1\",\"-1\",\"-1\",\"-1\",\"\",\"-1\",\"\",\"\",\"-1\",\" 3\"\r\n")
                                        << false << kStartValues;
    QTest::newRow("cut in the middle") << QByteArray("\"-1\",\" 0\",\"-1\",\"-") << false << kStartValues;
    QTest::newRow("a flag that is no number reads as off")
        << QByteArray("\"-1\",\"-1\",\"ja\",\"-1\",\"\",\"-1\",\"\",\"\",\"-1\",\" 3\",\"\"\r\n") << true << "110111 3";
    // The number at the start of a field counts and the rest is ignored: "-1x" is -1 and " 4 blau"
    // is 4. An empty flag field is off.
    QTest::newRow("numbers with text behind them")
        << QByteArray("\"-1x\",\" 0\",\"\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 4 blau\",\"\"\r\n") << true
        << "100000 4";
    // The line break is needed because read() writes no file for an empty array, which would
    // repeat the first row.
    QTest::newRow("empty file") << QByteArray("\r\n") << false << kStartValues;
}

void TestOptionsFile::read()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, taken);
    QFETCH(QString, options);

    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    // Known values first, so that a refused file can be seen to have changed nothing.
    setOptions(s, kStartValues);
    // The directory exists in every row, so the first one tests a missing file and not a missing
    // directory.
    po.makeDirectory("JOHN");
    if (!bytes.isEmpty())
        po.writeFile("JOHN/Pref.yma", bytes);

    QCOMPARE(ReadOptionsFile(s, store::EnterPostOffice(s)), taken);
    QCOMPARE(optionsOf(s), options);
}

void TestOptionsFile::write_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("fast mode and notice, scheme 2")
        << "110000 2" << QByteArray("\"-1\",\"-1\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 2\",\"\"\r\n");
    QTest::newRow("all off, standard colours")
        << "000000 0" << QByteArray("\" 0\",\" 0\",\" 0\",\" 0\",\"\",\" 0\",\"\",\"\",\" 0\",\" 0\",\"\"\r\n");
    // Together with the next row, this has each flag on in one and off in the other, so a flag
    // written to the wrong field shows.
    QTest::newRow("each flag in its field")
        << "001011 4" << QByteArray("\" 0\",\" 0\",\"-1\",\" 0\",\"\",\"-1\",\"\",\"\",\"-1\",\" 4\",\"\"\r\n");
    QTest::newRow("the other flags") << "110100 1"
                                     << QByteArray(
                                            "\"-1\",\"-1\",\" 0\",\"-1\",\"\",\" 0\",\"\",\"\",\" 0\",\" 1\",\"\"\r\n");
}

void TestOptionsFile::write()
{
    QFETCH(QString, options);
    QFETCH(QByteArray, bytes);

    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "JOHN";
    // An older, longer file is replaced as a whole.
    po.writeFile(
        "JOHN/pref.yma",
        QByteArray("\"-1\",\"-1\",\"-1\",\"-1\",\"x\",\"-1\",\"x\",\"x\",\"-1\",\" 3\",\"xxxx\"\r\n").repeated(3));
    setOptions(s, options);
    WriteOptionsFile(s, store::EnterPostOffice(s));
    QCOMPARE(po.readFile("JOHN/pref.yma"), bytes);

    // The session must differ from the saved options before they are read back, or a read that
    // changed nothing would pass. All zeros serves for every row but "000000 0", which needs the
    // opposite.
    setOptions(s, options == "000000 0" ? QStringLiteral("111111 3") : QStringLiteral("000000 0"));
    QVERIFY(ReadOptionsFile(s, store::EnterPostOffice(s)));
    QCOMPARE(optionsOf(s), options);
}

// Saving must not create the user's directory: the error reaches the caller and the post office
// gains no entry for the unknown id.
void TestOptionsFile::writeWithoutUserDirectory()
{
    TestPostOffice po;
    Session &s = po.session();
    s.CurrentUserId = "NOBODY";
    QVERIFY_THROWS_EXCEPTION(platform::SystemError, WriteOptionsFile(s, store::EnterPostOffice(s)));
    QVERIFY(!po.exists("NOBODY"));
}

QTEST_GUILESS_MAIN(TestOptionsFile)
#include "tst_optionsfile.moc"
