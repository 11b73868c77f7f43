// SPDX-License-Identifier: MIT
// Twips and Windows fonts. Layouts are given in twips (1440 to the inch) at the
// screen's logical resolution; fonts by their Windows names. Arial and Courier
// New reach the metric-compatible Liberation faces through fontconfig;
// "8514oem", "System", "MS Sans Serif" and "Courier" have no such twin and are
// mapped here (8514oem and Courier to a fixed-pitch face).
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace parcelo::platform {

inline constexpr int kTwipsPerInch = 1440;

int twipsToPixelsX(int twips);
int twipsToPixelsY(int twips);
int pixelsToTwipsX(int pixels);
int pixelsToTwipsY(int pixels);
QRect twipsRect(int left, int top, int width, int height);
QSize twipsSize(int width, int height);

// Places a widget at a rectangle given in twips (relative to its parent).
void placeTwips(QWidget *w, int left, int top, int width, int height);

// A font by its Windows name, point size and weight; sizes may be fractional
// (9.75 pt, 10.5 pt).
QFont windowsFont(const QString &name, double pointSize, bool bold);

// Screen size in twips (the primary screen's available geometry).
QSize screenSizeTwips();

} // namespace parcelo::platform
