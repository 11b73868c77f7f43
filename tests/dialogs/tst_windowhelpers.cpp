// SPDX-License-Identifier: MIT
// The shared window helpers: frame corners and colours in twips, the lines on
// real pixels, centring (frame included), the window frames every window asks
// the window manager for, the address-book font fit and the modal seam.
#include "compose/AddrBook.h"
#include "compose/EditorFixture.h"
#include "compose/Reply.h"
#include "dialogs/CopyProgress.h"
#include "dialogs/Modal.h"
#include "dialogs/OptionsForm.h"
#include "dialogs/WindowHelpers.h"
#include "dialogs/WindowSet.h"
#include "platform/GuiDialogs.h"
#include "platform/GuiUnits.h"
#include "session/Session.h"
#include "support/ModalShown.h"
#include "support/TestPostOffice.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

using namespace parcelo;
using parcelo::platform::twipsToPixelsX;
using parcelo::platform::twipsToPixelsY;

namespace {

// Black is the dark side of the frames here, white the usual highlight and the blank page. Magenta
// stands in for the highlight where a white line could not be told from an untouched pixel.
const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kMagenta(255, 0, 255);

// Selects which of the three line functions a data row goes through. The rows carry it as an int,
// and frameLines() casts it back.
enum class Frame { Raised, SunkenGroup, SunkenBorder };

// Gives the three line functions one signature so that a single test body can serve them all. A
// sunken border goes round one control, so `last` is ignored for it and the rows pass an empty
// rectangle there.
FrameLines linesOf(Frame kind, const QRect &first, const QRect &last, const QColor &highlight)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators points here
    // when a kind is added. SunkenBorder leaves the switch for the return below it, which also
    // gives the function a value on every path.
    switch (kind) {
    case Frame::Raised:
        return RaisedGroupFrameLines(first, last, highlight);
    case Frame::SunkenGroup:
        return SunkenGroupFrameLines(first, last, highlight);
    case Frame::SunkenBorder:
        break;
    }
    return SunkenBorderLines(first, highlight);
}

// The windows of the program, each loaded as the program loads it; `look`
// sees it as it stands, inside the modal show for those shown modally.
void withWindow(test::EditorFixture &f, const QString &name, const std::function<void(QWidget *)> &look)
{
    // The message goes into the mailbox before f.open(), and its line is selected, because the
    // reply window further down is opened for the selected message.
    f.message(QStringLiteral("EMAIL001.YMM"), QStringLiteral("Hallo"), QStringLiteral("Text"));
    MailBox &mb = f.open();
    mb.SelectLine(0);
    if (name == u"main window") {
        look(&mb);
    } else if (name == u"editor") {
        look(&f.openEditor());
    } else if (name == u"reply") {
        OpenReplyForSelectedMessage(f.s());
        look(f.windows.reply);
        // The reply, like the options form below, is deleted as soon as it has been looked at.
        // Only the window asked for is opened on top of the main one, and `look` runs before the
        // delete, so it must not keep the pointer.
        delete f.windows.reply;
    } else if (name == u"address book") {
        look(f.book.get());
    } else if (name == u"log-in dialog") {
        // The hook has to be in place before RunLoginDialog(), which returns only once the dialog
        // is done with. It checks the title, looks at the dialog while it stands, then clicks the
        // cancel button of f.book to end it. A failed comparison leaves the hook only, not the
        // test.
        f.windows.modalHook = [&](QDialog &d) {
            QCOMPARE(d.windowTitle(), QString("Parcelo Log-in"));
            look(&d);
            QTest::mouseClick(f.book->ID_CANCEL, Qt::LeftButton);
        };
        RunLoginDialog(f.s());
    } else if (name == u"distribution list") {
        look(&LoadDistribution(f.s()));
    } else if (name == u"attach-file dialog") {
        look(&LoadSendFileForm(f.s()));
    } else if (name == u"options") {
        look(&LoadOptionsForm(f.s()));
        delete f.windows.optionsForm;
    } else if (name == u"attachment viewer") {
        look(&LoadViewAttach(f.s()));
    } else if (name == u"copy progress") {
        // The progress object stays in scope until `look` has returned. The callback is given a
        // number one above kWatchedCopyBytes, after which the dialog must exist as a child of the
        // main window, found by its object name, and be visible.
        CopyProgressDialog progress(&mb, QStringLiteral("Verschiebe BERICHT.DOC"));
        progress.callback()(0, kWatchedCopyBytes + 1);
        auto *dialog = mb.findChild<QProgressDialog *>(QStringLiteral("CopyProgress"));
        QVERIFY(dialog && dialog->isVisible());
        look(dialog);
    } else if (name == u"message box" || name == u"input box") {
        // The watcher is armed first because messageBox() and inputBox() block until the box is
        // closed. Once the box is up, `look` sees it and the Escape key ends it, which lets the
        // blocked call return.
        test::whenModalShown([look](QWidget *box) {
            look(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
        platform::GuiDialogs dialogs;
        if (name == u"message box")
            dialogs.messageBox(QStringLiteral("Text"), QStringLiteral("Parcelo"), platform::MsgButtons::Ok,
                               platform::MsgIcon::None);
        else
            dialogs.inputBox(QStringLiteral("Enter your password:"), QStringLiteral("Parcelo"), true);
    } else {
        // A misspelt row name fails here instead of passing without having looked at a window.
        // windowFrames() backs this up with its `seen` flag.
        QFAIL(qPrintable(QStringLiteral("no such window: ") + name));
    }
}

} // namespace

// Checks the window helpers in three ways: pure calculations in twips or pixels compared with
// tables, drawing into an image whose pixels are probed, and real windows shown on the test
// platform. Qt Test calls each slot once for every row its _data() slot adds, and windows,
// sessions and post offices are built anew inside the slot, so rows share no state. Tests that
// need the program's own windows get them through withWindow(), while the modal tests at the end
// drive ShowModal() with and without a hook.
class TestWindowHelpers : public QObject
{
    Q_OBJECT

private slots:
    // The expected numbers follow from the control rectangles. A sunken border lies 18 twips
    // outside the left and top and 4 outside the right and bottom: for the list, 240 - 18 = 222
    // and 240 + 2532 + 4 = 2776. A group frame keeps 120 twips on every side: 240 - 120 = 120 on
    // the left and 2040 + 1572 + 120 = 3732 on the right.
    void frameLines_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QRect>("first");
        QTest::addColumn<QRect>("last");
        QTest::addColumn<QColor>("highlight");
        // Each expected line: from, to, colour, in drawing order.
        QTest::addColumn<QList<QPoint>>("points");
        // One colour for each line, against two points for each line, so a row holds four colours
        // and eight points. The border is listed as top, right, bottom, left, the group frames as
        // top, left, right, bottom.
        QTest::addColumn<QList<QColor>>("colours");

        const QRect list(240, 540, 2532, 2616);
        QTest::newRow("sunken border round a list")
            << int(Frame::SunkenBorder) << list << QRect() << kWhite
            << QList<QPoint>{{222, 522},   {2776, 522}, {2776, 522}, {2776, 3160},
                             {2776, 3160}, {222, 3160}, {222, 3160}, {222, 522}}
            << QList<QColor>{kBlack, kWhite, kWhite, kBlack};

        const QRect ok(240, 4320, 1572, 372), cancel(2040, 4320, 1572, 372);
        QTest::newRow("raised frame round two buttons")
            << int(Frame::Raised) << ok << cancel << kWhite
            << QList<QPoint>{{120, 4200},  {3732, 4200}, {120, 4200}, {120, 4812},
                             {3732, 4200}, {3732, 4812}, {120, 4812}, {3732, 4812}}
            << QList<QColor>{kWhite, kWhite, kBlack, kBlack};
        // The geometry equals that of the raised frame above; only the colours change places. Top
        // and left turn black, right and bottom take the highlight, and magenta shows that the
        // highlight passed in is used rather than a fixed white.
        QTest::newRow("sunken group frame swaps the colours")
            << int(Frame::SunkenGroup) << ok << cancel << kMagenta
            << QList<QPoint>{{120, 4200},  {3732, 4200}, {120, 4200}, {120, 4812},
                             {3732, 4200}, {3732, 4812}, {120, 4812}, {3732, 4812}}
            << QList<QColor>{kBlack, kBlack, kMagenta, kMagenta};

        // Only the first control's top-left and the last's bottom-right count.
        QTest::newRow("group frame spans first to last")
            << int(Frame::Raised) << QRect(240, 240, 252, 252) << QRect(240, 2340, 6972, 2232) << kWhite
            << QList<QPoint>{{120, 120},  {7332, 120},  {120, 120},  {120, 4692},
                             {7332, 120}, {7332, 4692}, {120, 4692}, {7332, 4692}}
            << QList<QColor>{kWhite, kWhite, kBlack, kBlack};

        // The monochrome scheme: raised and sunken look the same.
        for (Frame f : {Frame::Raised, Frame::SunkenGroup})
            QTest::newRow(f == Frame::Raised ? "black highlight, raised" : "black highlight, sunken")
                << int(f) << ok << cancel << kBlack
                << QList<QPoint>{{120, 4200},  {3732, 4200}, {120, 4200}, {120, 4812},
                                 {3732, 4200}, {3732, 4812}, {120, 4812}, {3732, 4812}}
                << QList<QColor>{kBlack, kBlack, kBlack, kBlack};
    }

    // Compares ends as well as colours, so a line drawn in the opposite direction fails too. Order
    // matters because where two lines meet in a corner the later one decides the pixel.
    void frameLines()
    {
        QFETCH(int, kind);
        QFETCH(QRect, first);
        QFETCH(QRect, last);
        QFETCH(QColor, highlight);
        QFETCH(QList<QPoint>, points);
        QFETCH(QList<QColor>, colours);

        const FrameLines lines = linesOf(Frame(kind), first, last, highlight);
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(lines[i].from, points.at(2 * i));
            QCOMPARE(lines[i].to, points.at(2 * i + 1));
            QCOMPARE(lines[i].colour, colours.at(i));
        }
    }

    // The wrappers put one-pixel lines where the twips say, in the session's
    // highlight colour, and nothing inside the frame.
    void framesLandOnPixels()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        // Set before drawing, since the two drawing calls take the session and no colour. Magenta
        // differs from both the black lines and the white page, so each probe below has one
        // possible meaning.
        SetFrameHighlight(s, kMagenta);

        QWidget surface;
        surface.resize(platform::twipsSize(4000, 5000));
        // The two widgets only lend their geometry and are not shown. They stand where the "raised
        // frame round two buttons" row has its controls, so the edges are again at 120, 4200, 3732
        // and 4812 twips.
        QWidget first(&surface), last(&surface);
        platform::placeTwips(&first, 240, 4320, 1572, 372);
        platform::placeTwips(&last, 2040, 4320, 1572, 372);

        QImage image(surface.size(), QImage::Format_RGB32);
        image.fill(kWhite);
        {
            // The braces end the painter before the image is read, so the probes see finished
            // drawing.
            QPainter p(&image);
            DrawRaisedGroupFrame(s, &first, &last, p);
            DrawSunkenBorder(s, &first, p);
        }
        // Turns a twips position into a pixel with the same conversion functions the program uses,
        // one for each axis, as the horizontal and vertical resolution may differ.
        const auto at = [&](int xTwips, int yTwips) {
            return image.pixelColor(twipsToPixelsX(xTwips), twipsToPixelsY(yTwips));
        };
        // This is 1926 twips, in the gap between the first control, which ends at 1812, and the
        // second, which starts at 2040. The sunken border round `first` ends at 1816, so at this
        // column only the group frame can have left a mark.
        const int midX = (120 + 3732) / 2;
        QCOMPARE(at(midX, 4200), kMagenta); // raised: top edge light
        QCOMPARE(at(120, 4500), kMagenta);  // left edge light
        QCOMPARE(at(3732, 4500), kBlack);   // right edge dark
        QCOMPARE(at(midX, 4812), kBlack);   // bottom edge dark
        QCOMPARE(at(midX, 4500), kWhite);   // nothing drawn inside
        // The sunken border round `first`: dark top, light bottom.
        QCOMPARE(at(1000, 4320 - 18), kBlack);
        // The offsets are those of the sunken border: 18 twips above the control and 4 below its
        // bottom edge at 4320 + 372. Column 1000 lies well inside the width of `first`.
        QCOMPARE(at(1000, 4320 + 372 + 4), kMagenta);
    }

    // Half the space left over goes before the window. An odd remainder is rounded up: (7200 -
    // 4335) / 2 = 1432.5 gives 1433. A window larger than the screen gets a negative corner, (6000
    // - 8000) / 2 = -1000, and is not pushed back to 0.
    void centredPosition_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QPoint>("topLeft");
        QTest::newRow("3870 wide on 9600") << QSize(3870, 4335) << QSize(9600, 7200) << QPoint(2865, 1433);
        QTest::newRow("main window on 12000 x 9000") << QSize(7470, 6135) << QSize(12000, 9000) << QPoint(2265, 1433);
        QTest::newRow("larger than the screen") << QSize(8000, 8000) << QSize(6000, 6000) << QPoint(-1000, -1000);
    }

    void centredPosition()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, screen);
        QFETCH(QPoint, topLeft);
        QCOMPARE(CenteredPositionTwips(window, screen), topLeft);
    }

    // The expected position is worked out from the size the window has after resize(), which is in
    // whole pixels, and not from the 3870 x 3000 twips asked for. Otherwise the rounding of the
    // size could shift the result by a pixel.
    void centerOnScreenMovesTheWindow()
    {
        QWidget window;
        window.resize(platform::twipsSize(3870, 3000));
        CenterOnScreen(&window);
        const QSize screen = platform::screenSizeTwips();
        const QPoint expected = CenteredPositionTwips(
            QSize(platform::pixelsToTwipsX(window.width()), platform::pixelsToTwipsY(window.height())), screen);
        QCOMPARE(window.pos(), QPoint(twipsToPixelsX(expected.x()), twipsToPixelsY(expected.y())));
    }

    // A window centred before any window of the program is framed has no
    // frame to go by; once it is framed (2 pixels all round offscreen) it
    // is centred again in the directions it was centred in, and the
    // viewer's left edge stays 240 twips from the screen's.
    void centredOnceFramed_data()
    {
        QTest::addColumn<bool>("bothWays");
        QTest::newRow("both ways") << true;
        QTest::newRow("top to bottom only") << false;
    }

    void centredOnceFramed()
    {
        QFETCH(bool, bothWays);
        for (const QWidget *w : QApplication::topLevelWidgets())
            QVERIFY2(!w->isVisible(), "another window is shown and lends its frame");
        // The size is fixed before centring, so nothing but the frame can change what has to be
        // centred between the first placing and the second.
        QWidget window;
        window.setFixedSize(platform::twipsSize(5685, 4710));
        if (bothWays)
            CenterOnScreen(&window);
        else
            CenterOnScreenVertically(&window, 240);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets the events that follow the window's appearance be handled, so that the second
        // centring has taken place before the position is read.
        QCoreApplication::processEvents();
        const QRect outer = window.frameGeometry();
        // Proves that the platform did add a frame. Without one the first centring would already
        // be right and the checks below would show nothing.
        QVERIFY(outer != window.geometry());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // Centres are compared in whole pixels, so an even size against an odd one can be off by
        // one. That is why a difference of 1 is accepted below.
        const QPoint off = outer.center() - screen.center();
        QVERIFY2(qAbs(off.y()) <= 1, qPrintable(QString::number(off.y())));
        if (bothWays)
            QVERIFY2(qAbs(off.x()) <= 1, qPrintable(QString::number(off.x())));
        else
            QCOMPARE(outer.left(), screen.left() + twipsToPixelsX(240));
    }

    // Every window's frame as its design gives it, and what the window
    // manager is asked for: _MOTIF_WM_HINTS flags both functions and
    // decorations (3); functions move 0x4, resize 0x2, minimize 0x8, close
    // 0x20; decorations border 0x2, resize handles 0x4, title 0x8, menu
    // 0x10, minimize 0x20.
    void windowFrames_data()
    {
        // The numbers are sums of the bits listed above. For the main window, 0x2c is move 0x4,
        // minimize 0x8 and close 0x20, and 0x3a is border 0x2, title 0x8, menu 0x10 and minimize
        // 0x20.
        QTest::addColumn<QString>("window");
        QTest::addColumn<quint32>("functions");
        QTest::addColumn<quint32>("decorations");
        QTest::addColumn<bool>("sizable");
        QTest::addColumn<bool>("controlMenu");
        QTest::addColumn<bool>("minimizeBox");
        // fixed single, control menu, minimize box
        QTest::newRow("main window") << "main window" << 0x2cu << 0x3au << false << true << true;
        // sizable, control menu, minimize box
        QTest::newRow("editor") << "editor" << 0x2eu << 0x3eu << true << true << true;
        // A sizable window adds resize 0x2 to the functions and the handles 0x4 to the
        // decorations, which turns 0x2c into 0x2e and 0x3a into 0x3e.
        QTest::newRow("reply") << "reply" << 0x2eu << 0x3eu << true << true << true;
        // fixed dialog or fixed single, no box at all
        for (const char *fixed : {"address book", "log-in dialog", "distribution list", "attach-file dialog", "options",
                                  "attachment viewer", "copy progress"})
            QTest::newRow(fixed) << fixed << 0x4u << 0xau << false << false << false;
        // fixed dialog with a control menu (and its close box)
        QTest::newRow("message box") << "message box" << 0x24u << 0x1au << false << true << false;
        // Move and close make 0x24; border, title and menu make 0x1a. The close function comes
        // with the control menu, which is why windows without the menu are left with move 0x4
        // alone.
        QTest::newRow("input box") << "input box" << 0x24u << 0x1au << false << true << false;
    }

    // Looks at each window through withWindow() and compares three accounts of its frame: the
    // frame recorded for the widget, the hints computed from it and Qt's window flags. A change to
    // one of them alone fails here.
    void windowFrames()
    {
        QFETCH(QString, window);
        QFETCH(quint32, functions);
        QFETCH(quint32, decorations);
        QFETCH(bool, sizable);
        QFETCH(bool, controlMenu);
        QFETCH(bool, minimizeBox);
        test::EditorFixture f;
        // A failing check inside the lambda leaves only the lambda, and a window that was never
        // shown would run no check at all. The flag makes the second case fail.
        bool seen = false;
        withWindow(f, window, [&](QWidget *w) {
            seen = true;
            const std::optional<platform::WindowFrame> frame = platform::windowFrame(w);
            QVERIFY2(frame, "the window was given no frame");
            const platform::MotifWmHints hints = platform::motifWmHints(*frame);
            QCOMPARE(hints.flags, 3u);
            QCOMPARE(hints.functions, functions);
            QCOMPARE(hints.decorations, decorations);
            QCOMPARE(frame->border == platform::Border::Sizable, sizable);
            // The window's own flags say the same to Qt.
            const Qt::WindowFlags flags = w->windowFlags();
            QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minimizeBox);
            QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), controlMenu);
            QCOMPARE(flags.testFlag(Qt::WindowSystemMenuHint), controlMenu);
            // No row expects a maximize button, so this holds for the sizable windows as well.
            QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
            QVERIFY(flags.testFlag(Qt::WindowTitleHint));
            // A fixed border is a fixed size.
            if (!sizable && window != u"message box" && window != u"input box")
                QCOMPARE(w->minimumSize(), w->maximumSize());
        });
        QVERIFY(seen);
    }

    // A minimize that a window manager offers all the same is undone on a
    // window without a minimize box, and only there.
    void minimizeWithoutABox_data()
    {
        QTest::addColumn<bool>("minimizeBox");
        QTest::newRow("fixed dialog, no minimize box") << false;
        QTest::newRow("window with a minimize box") << true;
    }

    void minimizeWithoutABox()
    {
        QFETCH(bool, minimizeBox);
        QDialog dialog;
        // The third value is the minimize box under test; the other values are the same in both
        // rows. The frame is set before show(), so the window appears with it.
        SetWindowFrame(&dialog, {platform::Border::FixedDialog, false, minimizeBox, false});
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.showMinimized();
        // Two passes, because handling an event in the first may post further events that only the
        // second handles.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(dialog.isMinimized(), minimizeBox);
        // A minimized window still counts as visible to Qt, so this holds in both rows. It would
        // fail if the minimize were undone by hiding the dialog.
        QVERIFY(dialog.isVisible());
    }

    // The frame's top-left corner that centres the window with its frame:
    // the size is the window's and the frame's, the corner is the frame's.
    void centredFramePosition_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QPoint>("topLeft");
        // Without a frame the corner is ((1024 - 500) / 2, (768 - 400) / 2) = (262, 184). With the
        // frame below it is ((1024 - 508) / 2, (768 - 426) / 2) = (258, 171).
        const QRect screen(0, 0, 1024, 768);
        QTest::newRow("no frame") << QSize(500, 400) << QMargins() << screen << QPoint(262, 184);
        // A caption of 22 pixels and borders of 4: 508 x 426 in all, 13
        // pixels higher and 4 to the left than the window alone would be.
        QTest::newRow("caption and borders") << QSize(500, 400) << QMargins(4, 22, 4, 4) << screen << QPoint(258, 171);
        // The area starts at 30 and is 738 high, so the top is 30 + (738 - 426) / 2 = 186. The
        // origin of the area has to be added, not just its size used.
        QTest::newRow("below a panel") << QSize(500, 400) << QMargins(4, 22, 4, 4) << QRect(0, 30, 1024, 738)
                                       << QPoint(258, 186);
    }

    void centredFramePosition()
    {
        QFETCH(QSize, window);
        QFETCH(QMargins, frame);
        QFETCH(QRect, screen);
        QFETCH(QPoint, topLeft);
        QCOMPARE(CenteredFramePosition(window, frame, screen), topLeft);
    }

    // The numbers work as bits: 1 adds blue, 2 green and 4 red, and 8 raises the strength from 128
    // to 255. So 11 = 8 + 2 + 1 is full green and blue. A number past 15 falls back to black.
    void paletteColours_data()
    {
        QTest::addColumn<int>("number");
        QTest::addColumn<QColor>("colour");
        QTest::newRow("0 black") << 0 << QColor(0, 0, 0);
        QTest::newRow("1 blue") << 1 << QColor(0, 0, 128);
        QTest::newRow("2 green") << 2 << QColor(0, 128, 0);
        QTest::newRow("4 red") << 4 << QColor(128, 0, 0);
        QTest::newRow("9 light blue") << 9 << QColor(0, 0, 255);
        QTest::newRow("10 light green") << 10 << QColor(0, 255, 0);
        QTest::newRow("11 light cyan") << 11 << QColor(0, 255, 255);
        QTest::newRow("12 light red") << 12 << QColor(255, 0, 0);
        QTest::newRow("13 light magenta") << 13 << QColor(255, 0, 255);
        QTest::newRow("14 yellow") << 14 << QColor(255, 255, 0);
        QTest::newRow("15 white") << 15 << QColor(255, 255, 255);
        QTest::newRow("16 is no colour") << 16 << QColor(0, 0, 0);
    }

    void paletteColours()
    {
        QFETCH(int, number);
        QFETCH(QColor, colour);
        QCOMPARE(PaletteColor(number), colour);
    }

    void frameHighlightKeepsRgb()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        SetFrameHighlight(s, QColor(0x12, 0x34, 0x56));
        // The session keeps the colour as a plain number with red in the highest byte. Three
        // different components make an exchange of red and blue visible, here and on the way back
        // through FrameHighlight().
        QCOMPARE(s.FrameHighlightColor, 0x123456u);
        QCOMPARE(FrameHighlight(s), QColor(0x12, 0x34, 0x56));
    }

    void fitAddressBookToFont_data()
    {
        QTest::addColumn<bool>("monitor8514");
        QTest::addColumn<int>("blanks");
        QTest::newRow("standard") << false << 22;
        QTest::newRow("8514 monitor") << true << 20;
    }

    void fitAddressBookToFont()
    {
        QFETCH(bool, monitor8514);
        QFETCH(int, blanks);
        test::TestPostOffice po;
        Session &s = po.session();
        WindowSet windows;
        // FitAddressBookToFont() is given only the session, so the window set and the book in it
        // have to be hooked up before the call. The local objects are destroyed in reverse order,
        // the book before its set.
        s.windows = &windows;
        AddrBook book(s);
        windows.addrBook = &book;
        s.Monitor8514Option = monitor8514;

        FitAddressBookToFont(s);

        QCOMPARE(WindowsFontName(&book), QStringLiteral("Courier New"));
        QCOMPARE(book.font().pointSizeF(), 9.0);
        const QFontMetricsF fm(book.UserName->font());
        // The list is as wide as the given number of blanks plus 30 twips, and the window 630
        // twips wider than that. With a blank of 7 pixels and 15 twips to the pixel, 22 blanks
        // make 154 pixels or 2310 twips, the list 2340 and the window 2970.
        const int listTwips = platform::pixelsToTwipsX(qRound(fm.horizontalAdvance(QString(blanks, u' ')))) + 30;
        // The list's width exists in whole pixels only, so the expected twips take the same trip
        // through pixels and back.
        QCOMPARE(ControlRectTwips(book.UserName).width(), platform::pixelsToTwipsX(twipsToPixelsX(listTwips)));
        QCOMPARE(book.width(), twipsToPixelsX(listTwips + 630));
        // The button's right edge follows the list's, while its width stays at 1092 twips: it is
        // moved and not stretched.
        QCOMPARE(book.ID_CANCEL->geometry().right(), book.UserName->geometry().right());
        QCOMPARE(book.ID_CANCEL->width(), platform::twipsSize(1092, 372).width());
    }

    void fit8514IsTwoBlanksNarrower()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        WindowSet windows;
        s.windows = &windows;
        AddrBook book(s);
        windows.addrBook = &book;

        FitAddressBookToFont(s);
        // The same book is fitted twice, so the second result must come from the font and the
        // option and not build on the first width. The gap is the 22 - 20 = 2 blanks of the table
        // above, give or take a pixel of rounding.
        const int wide = book.UserName->width();
        s.Monitor8514Option = true;
        FitAddressBookToFont(s);
        const int narrow = book.UserName->width();

        const qreal twoBlanks = QFontMetricsF(book.UserName->font()).horizontalAdvance(QStringLiteral("  "));
        QVERIFY2(qAbs(wide - narrow - twoBlanks) <= 1.0, qPrintable(QStringLiteral("%1 - %2").arg(wide).arg(narrow)));
    }

    void fitWithMissingFont()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        WindowSet windows;
        s.windows = &windows;
        AddrBook book(s);
        windows.addrBook = &book;
        // A face the host cannot draw at all: its blank measures nothing.
        SetWindowsFont(book.UserName, QStringLiteral("Terminal6"), 0.1, true);
        const QSize windowBefore = book.size();
        const QRect listBefore = book.UserName->geometry();
        const QRect cancelBefore = book.ID_CANCEL->geometry();

        // The expected message is announced before the call that shows it. ok() then reports
        // whether what was shown matched.
        po.dialogs().expectMessage(QStringLiteral("Missing Windows font: Terminal6"));
        FitAddressBookToFont(s);

        QVERIFY2(po.dialogs().ok(), qPrintable(po.dialogs().report()));
        QCOMPARE(po.dialogs().shown().at(0).title, kProgramTitle);
        // The window takes over the face name even though nothing could be measured with it. All
        // sizes and positions stay as they were, since a width computed from an empty blank would
        // shrink the list to almost nothing.
        QCOMPARE(WindowsFontName(&book), QStringLiteral("Terminal6"));
        QCOMPARE(book.size(), windowBefore);
        QCOMPARE(book.UserName->geometry(), listBefore);
        QCOMPARE(book.ID_CANCEL->geometry(), cancelBefore);
    }

    // With a hook in the window set, ShowModal() calls the hook while the dialog is visible, in
    // place of a user. This hook leaves the dialog open, so the check after the call shows that
    // ShowModal() takes it down itself.
    void modalHookPlaysTheUser()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        WindowSet windows;
        s.windows = &windows;
        QDialog dialog;
        bool visibleInHook = false;
        windows.modalHook = [&](QDialog &d) {
            QCOMPARE(&d, &dialog);
            visibleInHook = d.isVisible();
        };
        ShowModal(s, dialog);
        QVERIFY(visibleInHook);
        QVERIFY(!dialog.isVisible()); // a modal show never returns with the dialog up
    }

    void modalWithoutHookRunsTheDialog()
    {
        test::TestPostOffice po;
        Session &s = po.session();
        QDialog dialog;
        bool wasModal = false;
        // The timer is started before ShowModal() and can fire only once an event loop runs, which
        // is the dialog's own. Accepting from there ends that loop; without a loop, wasModal would
        // stay false.
        QTimer::singleShot(0, &dialog, [&] {
            wasModal = dialog.isModal() && dialog.isVisible();
            dialog.accept();
        });
        ShowModal(s, dialog);
        QVERIFY(wasModal);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
};

// Starts a full QApplication, which the widgets of these tests need.
QTEST_MAIN(TestWindowHelpers)
#include "tst_windowhelpers.moc"
