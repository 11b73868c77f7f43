// SPDX-License-Identifier: MIT
// The three window icons, drawn with QPainter in the 16 palette colours only
// (no antialiasing, which would mix in other colours).
#include "mainwindow/Icons.h"

#include "dialogs/Controls.h"
#include "dialogs/WindowHelpers.h"

#include <QPainter>
#include <QPixmap>

namespace parcelo::icons {

namespace {

enum Colour { Black = 0, Blue = 1, Maroon = 4, Olive = 6, Grey = 8, Red = 12, Yellow = 14, White = 15 };

void box(QPainter &p, const QRect &r, int fill, int outline)
{
    p.setPen(PaletteColor(outline));
    p.setBrush(PaletteColor(fill));
    p.drawRect(r.adjusted(0, 0, -1, -1));
}

void line(QPainter &p, int colour, int x1, int y1, int x2, int y2)
{
    p.setPen(PaletteColor(colour));
    p.drawLine(x1, y1, x2, y2);
}

// A closed envelope whose top edge is at `top`, 28 x 18 pixels.
void envelope(QPainter &p, int top, int paper)
{
    box(p, QRect(2, top, 28, 18), paper, Black);
    line(p, Black, 2, top, 15, top + 9);
    line(p, Black, 16, top + 9, 29, top);
    line(p, Grey, 3, top + 16, 12, top + 9);
    line(p, Grey, 28, top + 16, 19, top + 9);
}

// A sheet of writing: white with a few blue lines.
void sheet(QPainter &p, const QRect &r)
{
    box(p, r, White, Black);
    for (int y = r.top() + 3; y < r.bottom() - 1; y += 3)
        line(p, Blue, r.left() + 3, y, r.right() - 3, y);
}

} // namespace

QImage NoMailImage()
{
    return PaletteImage([](QPainter &p) { envelope(p, 8, White); });
}

QImage IsMailImage()
{
    return PaletteImage([](QPainter &p) {
        sheet(p, QRect(7, 2, 18, 16));
        envelope(p, 12, Yellow);
        // The raised flag of a mailbox with something in it.
        line(p, Black, 28, 1, 28, 13);
        box(p, QRect(24, 1, 5, 5), Red, Black);
    });
}

QImage MailFilesImage()
{
    return PaletteImage([](QPainter &p) {
        sheet(p, QRect(6, 3, 16, 14));
        sheet(p, QRect(10, 6, 16, 12));
        box(p, QRect(3, 12, 26, 18), Olive, Black);
        box(p, QRect(3, 12, 26, 4), Maroon, Black);
        box(p, QRect(11, 20, 10, 6), White, Black);
        line(p, Black, 13, 23, 18, 23);
    });
}

QIcon IconOf(const QImage &image)
{
    return QIcon(QPixmap::fromImage(image));
}

} // namespace parcelo::icons
