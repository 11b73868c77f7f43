// SPDX-License-Identifier: MIT
// Twips at the screen's resolution and Windows font names on this host: the
// faces must be the metric twins (or the fixed-pitch face for 8514oem), at
// fractional sizes, because every layout is given in twips for those fonts.
#include "platform/GuiUnits.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

using namespace parcelo::platform;

// Checks conversions against figures worked out by hand: an inch has 1440 twips, so at 96 dots per
// inch one pixel is 15 twips. The font cases compare both the requested font and the one the
// system resolves it to.
class TestGuiUnits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void twips_data();
    void twips();
    void rectanglesMeetEdgeToEdge_data();
    void rectanglesMeetEdgeToEdge();
    void placeAndScreen();
    void windowsFont_data();
    void windowsFont();
};

void TestGuiUnits::initTestCase()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    // A skip in initTestCase skips all cases of the class, the font cases included.
    if (screen->logicalDotsPerInchX() != 96 || screen->logicalDotsPerInchY() != 96)
        QSKIP("the cases are worked out for a screen of 96 dots per inch");
}

void TestGuiUnits::twips_data()
{
    QTest::addColumn<int>("twips");
    QTest::addColumn<int>("pixels");

    QTest::newRow("inch") << 1440 << 96;
    QTest::newRow("one pixel") << 15 << 1;
    // 7 / 15 is 0.47 and gives 0 pixels; 8 / 15 in the next row is 0.53 and gives 1.
    QTest::newRow("rounds down") << 7 << 0;
    QTest::newRow("rounds up") << 8 << 1;
    QTest::newRow("negative") << -15 << -1;
    QTest::newRow("zero") << 0 << 0;
    QTest::newRow("main window width") << 9600 << 640;
}

void TestGuiUnits::twips()
{
    QFETCH(int, twips);
    QFETCH(int, pixels);
    QCOMPARE(twipsToPixelsX(twips), pixels);
    QCOMPARE(twipsToPixelsY(twips), pixels);
    // Only whole pixels survive the way back: 7 twips become 0 pixels, which can't give 7 again.
    if (twips % 15 == 0) {
        QCOMPARE(pixelsToTwipsX(pixels), twips);
        QCOMPARE(pixelsToTwipsY(pixels), twips);
    }
    // The height is twice the width, so swapped arguments show up in rows such as the inch.
    QCOMPARE(twipsSize(twips, 2 * twips), QSize(pixels, twipsToPixelsY(2 * twips)));
}

void TestGuiUnits::rectanglesMeetEdgeToEdge_data()
{
    QTest::addColumn<int>("left");
    QTest::addColumn<int>("width");

    // Left edge 8 gives pixel 1 and right edge 16 also gives 1, so the width must be 0 pixels.
    // Rounding the width by itself would give 1 and overlap the neighbour.
    QTest::newRow("both round up") << 8 << 8;
    QTest::newRow("odd sizes") << 120 << 1337;
    // The opposite case: the edges 7 and 8 fall on pixels 0 and 1, so the width must be 1, though
    // 1 twip by itself rounds to 0 and would leave a gap.
    QTest::newRow("tiny") << 7 << 1;
    QTest::newRow("aligned") << 1440 << 2880;
}

void TestGuiUnits::rectanglesMeetEdgeToEdge()
{
    QFETCH(int, left);
    QFETCH(int, width);
    // Two controls that touch in twips touch in pixels: no gap, no overlap.
    const QRect a = twipsRect(left, left, width, width);
    const QRect b = twipsRect(left + width, left + width, width, width);
    // Uses x() + width(), because QRect::right() lies one pixel short of that edge.
    QCOMPARE(a.x() + a.width(), b.x());
    QCOMPARE(a.y() + a.height(), b.y());
    QCOMPARE(a.topLeft(), QPoint(twipsToPixelsX(left), twipsToPixelsY(left)));
}

void TestGuiUnits::placeAndScreen()
{
    QWidget parent;
    // The parent owns the child and deletes it at the end of the case.
    auto *child = new QWidget(&parent);
    placeTwips(child, 120, 240, 1440, 300);
    // Divided by 15 each: 120, 240, 1440 and 300 twips are 8, 16, 96 and 20 pixels.
    QCOMPARE(child->geometry(), QRect(8, 16, 96, 20));

    const QSize available = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(screenSizeTwips(), QSize(available.width() * 15, available.height() * 15));
}

void TestGuiUnits::windowsFont_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<double>("size");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("face"); // what the font system hands out
    QTest::addColumn<bool>("fixed");

    QTest::newRow("Arial") << "Arial" << 9.75 << false << "Liberation Sans" << false;
    QTest::newRow("Arial bold") << "Arial" << 12.0 << true << "Liberation Sans" << false;
    QTest::newRow("Courier New") << "Courier New" << 10.5 << false << "Liberation Mono" << true;
    QTest::newRow("8514oem") << "8514oem" << 9.0 << false << "Liberation Mono" << true;
    QTest::newRow("Courier") << "Courier" << 10.0 << true << "Liberation Mono" << true;
    QTest::newRow("System") << "System" << 9.75 << true << "Liberation Sans" << false;
    QTest::newRow("MS Sans Serif") << "MS Sans Serif" << 8.25 << false << "Liberation Sans" << false;
    QTest::newRow("name in other case") << "ms sans serif" << 8.25 << false << "Liberation Sans" << false;
}

void TestGuiUnits::windowsFont()
{
    QFETCH(QString, name);
    QFETCH(double, size);
    QFETCH(bool, bold);
    QFETCH(QString, face);
    QFETCH(bool, fixed);
    // Needs the qualified name, since the test method of the same name hides the function here.
    const QFont font = parcelo::platform::windowsFont(name, size, bold);
    QCOMPARE(font.pointSizeF(), size);
    QCOMPARE(font.bold(), bold);
    // QFont only repeats the request; QFontInfo tells which font was matched, so a host without
    // the expected faces fails here.
    const QFontInfo info(font);
    QCOMPARE(info.family(), face);
    QCOMPARE(info.fixedPitch(), fixed);
    QCOMPARE(info.bold(), bold);
}

// Creates a QApplication, which the QWidget in placeAndScreen() requires.
QTEST_MAIN(TestGuiUnits)
#include "tst_GuiUnits.moc"
