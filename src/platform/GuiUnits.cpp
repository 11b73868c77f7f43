// SPDX-License-Identifier: MIT
// Twips and Windows font names on this host. Twips are converted at the
// primary screen's logical resolution (96 dots per inch where there is no
// screen); rectangles are converted edge by edge, so that controls that touch
// in twips touch in pixels too. Font names without a metric twin on Linux are
// mapped to the Liberation faces here, because fontconfig would hand back a
// proportional face even for the fixed-pitch "8514oem".
#include "platform/GuiUnits.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace parcelo::platform {

namespace {

constexpr double kFallbackDpi = 96.0;
constexpr QSize kFallbackScreenPixels(640, 480);

double dpiX()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : kFallbackDpi;
}

double dpiY()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchY() : kFallbackDpi;
}

} // namespace

int twipsToPixelsX(int twips)
{
    return qRound(twips * dpiX() / kTwipsPerInch);
}

int twipsToPixelsY(int twips)
{
    return qRound(twips * dpiY() / kTwipsPerInch);
}

int pixelsToTwipsX(int pixels)
{
    return qRound(pixels * kTwipsPerInch / dpiX());
}

int pixelsToTwipsY(int pixels)
{
    return qRound(pixels * kTwipsPerInch / dpiY());
}

QRect twipsRect(int left, int top, int width, int height)
{
    const int x = twipsToPixelsX(left);
    const int y = twipsToPixelsY(top);
    return QRect(x, y, twipsToPixelsX(left + width) - x, twipsToPixelsY(top + height) - y);
}

QSize twipsSize(int width, int height)
{
    return QSize(twipsToPixelsX(width), twipsToPixelsY(height));
}

void placeTwips(QWidget *w, int left, int top, int width, int height)
{
    w->setGeometry(twipsRect(left, top, width, height));
}

QFont windowsFont(const QString &name, double pointSize, bool bold)
{
    const QString key = name.trimmed().toLower();
    QFont font;
    if (key == u"8514oem" || key == u"courier" || key == u"fixedsys" || key == u"terminal") {
        font.setFamily(QStringLiteral("Liberation Mono"));
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    } else if (key == u"system" || key == u"ms sans serif" || key == u"helv") {
        font.setFamily(QStringLiteral("Liberation Sans"));
        font.setStyleHint(QFont::SansSerif);
    } else if (key == u"courier new") {
        font.setFamily(name.trimmed());
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
    } else {
        font.setFamily(name.trimmed());
    }
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

QSize screenSizeTwips()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize pixels = screen ? screen->availableGeometry().size() : kFallbackScreenPixels;
    return QSize(pixelsToTwipsX(pixels.width()), pixelsToTwipsY(pixels.height()));
}

} // namespace parcelo::platform
