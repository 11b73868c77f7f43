// SPDX-License-Identifier: MIT
// DOS wildcards as the program's listings use them: stems with any extension,
// extension filters, and names with no or several dots.
#include "platform/Wildcard.h"

#include <QTest>

using namespace parcelo::platform;

// Runs a table of names and patterns through matchesDosPattern and compares each answer with the
// expected one. The rows fix the rules that differ from a plain glob: a dot in the pattern does
// not demand one in the name, the extension starts at the last dot, and letter case is ignored.
class TestWildcard : public QObject
{
    Q_OBJECT

private slots:
    void match_data();
    void match();
};

void TestWildcard::match_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");

    QTest::newRow("*.* with extension") << "EMAIL001.YMM"
                                        << "*.*" << true;
    QTest::newRow("*.* without extension") << "README"
                                           << "*.*" << true;
    QTest::newRow("*.* several dots") << "a.b.c"
                                      << "*.*" << true;
    QTest::newRow("* everything") << "a.b.c"
                                  << "*" << true;
    QTest::newRow("* without dot") << "JOHN"
                                   << "*" << true;
    QTest::newRow("stem any extension") << "EMAIL001.YMF"
                                        << "EMAIL001.*" << true;
    // A name without a dot has an empty extension, which the star accepts.
    QTest::newRow("stem no extension") << "EMAIL001"
                                       << "EMAIL001.*" << true;
    QTest::newRow("stem ignores case") << "email001.ymm"
                                       << "EMAIL001.*" << true;
    // The stem must match as a whole: EMAIL0010 begins with EMAIL001, but the last 0 is left over.
    QTest::newRow("other stem") << "EMAIL0010.YMM"
                                << "EMAIL001.*" << false;
    QTest::newRow("longer stem") << "EMAIL001X.YMM"
                                 << "EMAIL001.*" << false;
    QTest::newRow("extension filter") << "EMAIL003.YMM"
                                      << "*.YMM" << true;
    QTest::newRow("extension filter other") << "EMAIL003.YMF"
                                            << "*.YMM" << false;
    // Without a dot, YMM is the stem and the extension is empty, so the filter finds nothing.
    QTest::newRow("extension filter no extension") << "YMM"
                                                   << "*.YMM" << false;
    // Splitting at the last dot gives the stem a.YMM and the extension txt.
    QTest::newRow("extension is after the last dot") << "a.YMM.txt"
                                                     << "*.YMM" << false;
    QTest::newRow("extension after last dot matches") << "a.txt.YMM"
                                                      << "*.ymm" << true;
    QTest::newRow("USR files") << "john.usr"
                               << "*.USR" << true;
    QTest::newRow("question marks") << "EMAIL042.YMM"
                                    << "EMAIL???.YMM" << true;
    // Three question marks need three characters; EMAIL42 has only two after EMAIL.
    QTest::newRow("question mark needs a character") << "EMAIL42.YMM"
                                                     << "EMAIL???.YMM" << false;
    // The star takes MAIL04 and the question mark takes M.
    QTest::newRow("star in the middle") << "EMAIL042.YMS"
                                        << "E*2.Y?S" << true;
    // The first "ab" is followed by c, not d, so the star has to give up that try and take "abc"
    // before "abd" fits.
    QTest::newRow("star backtracks") << "abcabd"
                                     << "*abd" << true;
    QTest::newRow("star backtracks and fails") << "abcabe"
                                               << "*abd" << false;
    QTest::newRow("empty pattern") << "a"
                                   << "" << false;
    QTest::newRow("exact without dot") << "Pref"
                                       << "PREF" << true;
    // A pattern without a dot is held against the full name, so here the star runs across the dot
    // and takes 001.YMM.
    QTest::newRow("pattern without dot, name with dot") << "EMAIL001.YMM"
                                                        << "EMAIL*" << true;
    // The only dot comes first, which leaves an empty stem and the extension profile.
    QTest::newRow("dot file") << ".profile"
                              << "*.PROFILE" << true;
    // Folding only ASCII letters would fail here, since Ä and ä lie outside that range.
    QTest::newRow("German letters ignore case") << "ÄRGER.TXT"
                                                << "ärger.txt" << true;
    QTest::newRow("literal character differs") << "EMAIL001.YMM"
                                               << "EMAIL002.YMM" << false;
}

void TestWildcard::match()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(matchesDosPattern(name, pattern), matches);
}

QTEST_GUILESS_MAIN(TestWildcard)
#include "tst_Wildcard.moc"
