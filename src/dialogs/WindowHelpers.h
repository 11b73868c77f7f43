// SPDX-License-Identifier: MIT
// What every window shares: the classic 16-colour palette its colour tables
// speak in, the thin 3D frames it paints on its surface around control groups
// and fields (its lists and text fields have no border of their own), its
// place in the middle of the screen, and the font fit of the address book.
//
// The geometry of each frame is a pure function in twips that returns the
// four lines with their colours, in drawing order; the Draw* wrappers only
// take the controls' rectangles, call it and draw one-pixel lines. Controls'
// rectangles are read back from their pixel geometry, so a frame always sits
// where the control really is.
#pragma once

#include <QColor>
#include <QKeySequence>
#include <QMargins>
#include <QPalette>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include "platform/GuiWindowFrame.h"

class QAction;
class QMenu;
#include <array>
#include <functional>
#include <optional>

class QPainter;

namespace parcelo {

struct Session;

// Colour number n (0 black ... 15 white) of the classic 16-colour palette.
// Numbers outside 0-15 give black.
QColor PaletteColor(int number);

// A menu item whose objectName is its name, with an optional Ctrl shortcut.
QAction *AddMenuItem(QMenu *menu, const char *name, const QString &text, const QKeySequence &shortcut = {});

// Sends a key stroke (press and release) to a widget without waiting, as the
// edit menus do with the standard edit keys; nothing when there is no widget.
void PostKeystroke(QWidget *target, int key, Qt::KeyboardModifiers modifiers);

// Sets one colour role of a widget's palette.
void SetColour(QWidget *w, QPalette::ColorRole role, const QColor &c);
// The same with a palette number; an empty one leaves the role unchanged
// ("unchanged" in the windows' colour tables).
void SetPaletteNumber(QWidget *w, QPalette::ColorRole role, const std::optional<int> &number);

// Session::FrameHighlightColor is kept as 0xRRGGBB; these convert.
QColor FrameHighlight(const Session &s);
void SetFrameHighlight(Session &s, const QColor &colour);

// One straight line of a frame, in twips of the window's client area.
struct FrameLine
{
    QPoint from;
    QPoint to;
    QColor colour;
};
using FrameLines = std::array<FrameLine, 4>;

// Rectangles are (left, top, width, height) in twips. The group frames run
// 120 twips outside the area from first's top-left to last's bottom-right:
// top, left, right, bottom edge in that order; raised has the light edges at
// top and left, sunken at right and bottom.
FrameLines RaisedGroupFrameLines(const QRect &first, const QRect &last, const QColor &highlight);
FrameLines SunkenGroupFrameLines(const QRect &first, const QRect &last, const QColor &highlight);
// Four connected lines from 18 twips above and left of the control, round to
// 4 twips below and right of it: top (black), right and bottom (highlight),
// left (black).
FrameLines SunkenBorderLines(const QRect &control, const QColor &highlight);

// Top-left corner, in twips, that centres a window on a screen: top first,
// then left, each half the screen less half the window.
QPoint CenteredPositionTwips(const QSize &window, const QSize &screen);

// A control's rectangle in twips of its parent.
QRect ControlRectTwips(const QWidget *control);

// The frame operations on a window's surface, in Session::FrameHighlightColor.
// `window` paints on the surface that holds the controls.
void DrawRaisedGroupFrame(const Session &s, const QWidget *first, const QWidget *last, QPainter &window);
void DrawSunkenGroupFrame(const Session &s, const QWidget *first, const QWidget *last, QPainter &window);
void DrawSunkenBorder(const Session &s, const QWidget *control, QPainter &window);

// Where the frame's top-left corner goes, in pixels of the screen's
// available area, so that the whole window, frame included, is centred: the
// rule above on the window's size plus its frame's margins (the caption and
// the borders a window manager adds around the window).
QPoint CenteredFramePosition(const QSize &windowPixels, const QMargins &framePixels, const QRect &screenPixels);

// Places a top-level window in the middle of the screen, frame included.
// Windows call it while they are created, before they are shown. Until the
// window manager has framed a window its frame is not known: the frame of
// another window of the program with the same kind of border stands in for
// it, and once the window's own frame is known at its first showing the
// window is centred again if that frame is another.
void CenterOnScreen(QWidget *window);
// The same from top to bottom only: the frame's left edge goes leftTwips
// from the left edge of the screen (the attachment viewer's place).
void CenterOnScreenVertically(QWidget *window, int leftTwips);
// Gives a window its frame (Controls.h): its window flags and the window
// manager's hints, and a minimize undone on a window without a minimize box
// (platform/GuiWindowFrame.h). Windows call it first in their constructor.
void SetWindowFrame(QWidget *window, const platform::WindowFrame &frame);

// The font fit of a window that shows one list of names (the address book,
// FitAddressBookToFont): the window takes its list's font, the list becomes
// as wide as 22 blanks of that font (20 with Monitor8514Option) plus 30
// twips, the window 630 twips wider than the list, and the right edge of the
// cancel button lines up with the list's. A font whose blank measures
// nothing gets "Missing Windows font: " and the font's name, and nothing is
// resized.
void FitListWindowToFont(Session &s, QWidget &window, QWidget &list, QWidget &cancel);

// Gives a widget a font by its Windows name and remembers that name, since
// the host face that stands in for it is named otherwise.
void SetWindowsFont(QWidget *w, const QString &name, double pointSize, bool bold);
// The Windows name of the widget's font as SetWindowsFont gave it (the host
// family when none was given).
QString WindowsFontName(const QWidget *w);

// A plain surface that hands its painting to the window that owns it, so the
// frames are drawn below the controls at every repaint.
class PaintSurface : public QWidget
{
public:
    using QWidget::QWidget;
    std::function<void(QPainter &)> onPaint;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace parcelo
