// SPDX-License-Identifier: MIT
// The shared window helpers; see WindowHelpers.h. The geometry is kept apart
// from the drawing so that the corners can be checked in twips, where the
// windows' layouts are given.
#include "dialogs/WindowHelpers.h"

#include "platform/GuiUnits.h"
#include "session/Session.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace parcelo {

using platform::pixelsToTwipsX;
using platform::pixelsToTwipsY;
using platform::twipsToPixelsX;
using platform::twipsToPixelsY;

namespace {

constexpr int kGroupMargin = 120;
constexpr int kBorderOutside = 18; // left and top; the right and bottom edges are 4 twips out
// Added to the control's size after the origin has moved 18 out, so 22 - 18 leaves the far edges 4
// out: a control at x 100, 500 wide, gets lines at 82 and 604.
constexpr int kBorderGrowth = 22;
const char *const kWindowsFontProperty = "windowsFontName";

const QColor kBlack(0, 0, 0);

// Corner coordinates in twips; x2 and y2 are the positions the right and bottom lines run on.
struct Box
{
    int x1, y1, x2, y2;
};

Box groupBox(const QRect &first, const QRect &last)
{
    // Only the top-left of first and the bottom-right of last count, so the two must be passed in
    // that order. x() + width() is used because QRect::right() is one less.
    return {first.x() - kGroupMargin, first.y() - kGroupMargin, last.x() + last.width() + kGroupMargin,
            last.y() + last.height() + kGroupMargin};
}

FrameLines groupLines(const Box &b, const QColor &topLeft, const QColor &bottomRight)
{
    // Drawn in this order, so where two colours meet the later line wins: the top-right and
    // bottom-left corners take the bottomRight colour.
    return {{
        {{b.x1, b.y1}, {b.x2, b.y1}, topLeft},
        {{b.x1, b.y1}, {b.x1, b.y2}, topLeft},
        {{b.x2, b.y1}, {b.x2, b.y2}, bottomRight},
        {{b.x1, b.y2}, {b.x2, b.y2}, bottomRight},
    }};
}

QPoint toPixels(const QPoint &twips)
{
    return {twipsToPixelsX(twips.x()), twipsToPixelsY(twips.y())};
}

void drawLines(QPainter &painter, const FrameLines &lines)
{
    // The painter belongs to the caller; save and restore keep the pen and the render hint from
    // leaking into its further drawing.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const FrameLine &line : lines) {
        painter.setPen(QPen(line.colour, 0)); // cosmetic: one pixel wide at any scale
        painter.drawLine(toPixels(line.from), toPixels(line.to));
    }
    painter.restore();
}

// Width of a text in a font, in twips, measured as whole pixels on screen.
int textWidthTwips(const QFont &font, const QString &text)
{
    // The width is rounded to pixels before the conversion, so an advance below half a pixel gives
    // 0, the case FitListWindowToFont tests for.
    return pixelsToTwipsX(qRound(QFontMetricsF(font).horizontalAdvance(text)));
}

} // namespace

QAction *AddMenuItem(QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut)
{
    QAction *a = menu->addAction(text);
    a->setObjectName(QLatin1String(name));
    a->setShortcut(shortcut);
    return a;
}

void PostKeystroke(QWidget *target, int key, Qt::KeyboardModifiers modifiers)
{
    if (!target)
        return;
    // postEvent takes ownership of the events, so they must come from the heap. They carry no text
    // and suit command keys, not the typing of characters.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, modifiers));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, modifiers));
}

void SetColour(QWidget *w, QPalette::ColorRole role, const QColor &c)
{
    QPalette p = w->palette();
    // Without a colour group, setColor changes the active, inactive and disabled groups alike; the
    // other roles keep their colours.
    p.setColor(role, c);
    w->setPalette(p);
}

void SetPaletteNumber(QWidget *w, QPalette::ColorRole role, const std::optional<int> &number)
{
    // Tests for presence, not for zero: 0 is a valid number and sets black.
    if (number)
        SetColour(w, role, PaletteColor(*number));
}

QColor PaletteColor(int number)
{
    static const QColor palette[16] = {
        {0, 0, 0},     {0, 0, 128},     {0, 128, 0},     {0, 128, 128},   {128, 0, 0}, {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255},     {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255},   {255, 255, 0},   {255, 255, 255},
    };
    return number >= 0 && number < 16 ? palette[number] : kBlack;
}

QColor FrameHighlight(const Session &s)
{
    // This QColor constructor ignores the alpha byte, so the stored 0xRRGGBB value comes out
    // opaque.
    return QColor(QRgb(s.FrameHighlightColor));
}

void SetFrameHighlight(Session &s, const QColor &colour)
{
    // rgb() puts 0xFF in the alpha byte; the mask removes it, so red is stored as 0xFF0000 and not
    // 0xFFFF0000.
    s.FrameHighlightColor = colour.rgb() & 0xFFFFFFu;
}

FrameLines RaisedGroupFrameLines(const QRect &first, const QRect &last, const QColor &highlight)
{
    return groupLines(groupBox(first, last), highlight, kBlack);
}

FrameLines SunkenGroupFrameLines(const QRect &first, const QRect &last, const QColor &highlight)
{
    return groupLines(groupBox(first, last), kBlack, highlight);
}

FrameLines SunkenBorderLines(const QRect &control, const QColor &highlight)
{
    const int x = control.x() - kBorderOutside;
    const int y = control.y() - kBorderOutside;
    const int w = control.width() + kBorderGrowth;
    const int h = control.height() + kBorderGrowth;
    // Each line starts where the one before ended. The black left edge comes last and so takes the
    // bottom-left corner, unlike in groupLines.
    return {{
        {{x, y}, {x + w, y}, kBlack},
        {{x + w, y}, {x + w, y + h}, highlight},
        {{x + w, y + h}, {x, y + h}, highlight},
        {{x, y + h}, {x, y}, kBlack},
    }};
}

QPoint CenteredPositionTwips(const QSize &window, const QSize &screen)
{
    // A window larger than the screen gets a negative coordinate: height 10000 on 9000 gives a top
    // of -500.
    const int top = qRound(screen.height() / 2.0 - window.height() / 2.0);
    const int left = qRound(screen.width() / 2.0 - window.width() / 2.0);
    return {left, top};
}

QRect ControlRectTwips(const QWidget *control)
{
    // geometry() is relative to the parent, so the frames fit only when the controls are direct
    // children of the surface being painted.
    const QRect g = control->geometry();
    return {pixelsToTwipsX(g.x()), pixelsToTwipsY(g.y()), pixelsToTwipsX(g.width()), pixelsToTwipsY(g.height())};
}

void DrawRaisedGroupFrame(const Session &s, const QWidget *first, const QWidget *last, QPainter &window)
{
    drawLines(window, RaisedGroupFrameLines(ControlRectTwips(first), ControlRectTwips(last), FrameHighlight(s)));
}

void DrawSunkenGroupFrame(const Session &s, const QWidget *first, const QWidget *last, QPainter &window)
{
    drawLines(window, SunkenGroupFrameLines(ControlRectTwips(first), ControlRectTwips(last), FrameHighlight(s)));
}

void DrawSunkenBorder(const Session &s, const QWidget *control, QPainter &window)
{
    drawLines(window, SunkenBorderLines(ControlRectTwips(control), FrameHighlight(s)));
}

QPoint CenteredFramePosition(const QSize &windowPixels, const QMargins &framePixels, const QRect &screenPixels)
{
    const QSize outer = windowPixels.grownBy(framePixels);
    const QSize outerTwips(pixelsToTwipsX(outer.width()), pixelsToTwipsY(outer.height()));
    const QSize screenTwips(pixelsToTwipsX(screenPixels.width()), pixelsToTwipsY(screenPixels.height()));
    return screenPixels.topLeft() + toPixels(CenteredPositionTwips(outerTwips, screenTwips));
}

namespace {

// The margins of the frame the window manager has put round a window; none
// while it has not framed it (or where there is no window manager).
QMargins frameMarginsOf(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

bool sizable(const QWidget *window)
{
    return window->minimumSize() != window->maximumSize();
}

// The frame a window gets: its own once it is known, otherwise that of a
// framed window of the program with a caption and the same kind of border
// (a sizable border has resize handles a fixed one lacks).
QMargins expectedFrame(const QWidget *window)
{
    if (window->isVisible()) {
        const QMargins own = frameMarginsOf(window);
        if (!own.isNull())
            return own;
    }
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (const QWidget *other : windows) {
        if (other == window || !other->isVisible() || !(other->windowFlags() & Qt::WindowTitleHint) ||
            (other->windowType() != Qt::Window && other->windowType() != Qt::Dialog) ||
            sizable(other) != sizable(window))
            continue;
        const QMargins theirs = frameMarginsOf(other);
        if (!theirs.isNull())
            return theirs;
    }
    return {};
}

QRect availableScreenArea()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen)
        return screen->availableGeometry();
    const QSize twips = platform::screenSizeTwips();
    return QRect(0, 0, twipsToPixelsX(twips.width()), twipsToPixelsY(twips.height()));
}

// Centres a window again once the window manager has framed it, if its frame
// is not the one it was centred with, in the directions it was centred in;
// it then leaves the window alone. The window's position is its frame's.
class CentreOnceFramed : public QObject
{
public:
    CentreOnceFramed(QWidget *window, const QMargins &assumed, Qt::Orientations directions)
        : QObject(window), m_window(window), m_assumed(assumed), m_directions(directions)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched != m_window ||
            (event->type() != QEvent::Move && event->type() != QEvent::Resize && event->type() != QEvent::Show))
            return false;
        if (!m_window->isVisible() || m_window->isMinimized())
            return false;
        const QMargins frame = frameMarginsOf(m_window);
        if (frame.isNull())
            return false;
        // Done before the move, whose own events come here at once.
        m_window->removeEventFilter(this);
        deleteLater();
        // Moved by half the difference, so that a window resized after its
        // centring (the address book's font fit) keeps its place otherwise.
        if (frame != m_assumed) {
            const int dx = m_directions & Qt::Horizontal
                               ? (m_assumed.left() + m_assumed.right() - frame.left() - frame.right()) / 2
                               : 0;
            const int dy = m_directions & Qt::Vertical
                               ? (m_assumed.top() + m_assumed.bottom() - frame.top() - frame.bottom()) / 2
                               : 0;
            m_window->move(m_window->pos() + QPoint(dx, dy));
        }
        return false;
    }

private:
    QWidget *m_window;
    QMargins m_assumed;
    Qt::Orientations m_directions;
};

const char *const kCentringName = "parceloCentreOnceFramed";

// Centres a window with its frame in the given directions; in the other
// one its frame's edge goes `offset` pixels into the screen's available
// area. Centred again once framed (CentreOnceFramed).
void centreWithFrame(QWidget *window, Qt::Orientations directions, int offset)
{
    // A window with a fixed-size layout learns its size only when the layout
    // runs; run it now, since the window is not shown yet.
    if (window->layout())
        window->layout()->activate();
    const QMargins frame = expectedFrame(window);
    const QRect screen = availableScreenArea();
    QPoint at = CenteredFramePosition(window->size(), frame, screen);
    if (!(directions & Qt::Horizontal))
        at.setX(screen.left() + offset);
    if (!(directions & Qt::Vertical))
        at.setY(screen.top() + offset);
    window->move(at);
    delete window->findChild<QObject *>(QLatin1String(kCentringName), Qt::FindDirectChildrenOnly);
    auto *centring = new CentreOnceFramed(window, frame, directions);
    centring->setObjectName(QLatin1String(kCentringName));
    window->installEventFilter(centring);
}

} // namespace

void CenterOnScreen(QWidget *window)
{
    centreWithFrame(window, Qt::Horizontal | Qt::Vertical, 0);
}

void CenterOnScreenVertically(QWidget *window, int leftTwips)
{
    centreWithFrame(window, Qt::Vertical, twipsToPixelsX(leftTwips));
}

void FitListWindowToFont(Session &s, QWidget &window, QWidget &list, QWidget &cancel)
{
    const QFont listFont = list.font();
    // Starts from the window's own font and takes over only family, style hint, pitch and size, so
    // weight and slant remain the window's.
    QFont windowFont = window.font();
    windowFont.setFamily(listFont.family());
    windowFont.setStyleHint(listFont.styleHint());
    windowFont.setFixedPitch(listFont.fixedPitch());
    windowFont.setPointSizeF(listFont.pointSizeF());
    window.setFont(windowFont);
    window.setProperty(kWindowsFontProperty, WindowsFontName(&list));

    // Tested before any geometry changes, but the window's font and its remembered name are
    // already set by now.
    if (textWidthTwips(windowFont, QStringLiteral(" ")) == 0) {
        s.sys.dialogs.messageBox(QStringLiteral("Missing Windows font: ") + WindowsFontName(&list), kProgramTitle,
                                 platform::MsgButtons::Ok, platform::MsgIcon::None);
        return;
    }
    const int blanks = s.Monitor8514Option ? 20 : 22;
    // The blanks are measured as one string, so rounding happens once and not per blank. If 22 of
    // them measure 1320 twips, the list becomes 1350 wide and the window 1980.
    const int listWidth = textWidthTwips(windowFont, QString(blanks, u' ')) + 30;
    const QRect listRect = ControlRectTwips(&list);
    platform::placeTwips(&list, listRect.x(), listRect.y(), listWidth, listRect.height());
    window.setFixedSize(twipsToPixelsX(listWidth + 630), window.height());
    const QRect cancelRect = ControlRectTwips(&cancel);
    // The button keeps its size and only shifts: with the list at 300 and 1350 wide, a button 900
    // wide moves to 750.
    platform::placeTwips(&cancel, listRect.x() + listWidth - cancelRect.width(), cancelRect.y(), cancelRect.width(),
                         cancelRect.height());
}

void SetWindowsFont(QWidget *w, const QString &name, double pointSize, bool bold)
{
    w->setFont(platform::windowsFont(name, pointSize, bold));
    w->setProperty(kWindowsFontProperty, name);
}

QString WindowsFontName(const QWidget *w)
{
    const QVariant name = w->property(kWindowsFontProperty);
    return name.isValid() ? name.toString() : w->font().family();
}

void PaintSurface::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // Calling an empty std::function would throw, so a surface without a handler paints just its
    // background. The painter lives in this block and has ended before the event returns.
    if (onPaint) {
        QPainter painter(this);
        onPaint(painter);
    }
}

void SetWindowFrame(QWidget *window, const platform::WindowFrame &frame)
{
    platform::setWindowFrame(window, frame);
}

} // namespace parcelo
