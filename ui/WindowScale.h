// How the window's layout, drawn in twips for an 8 pt system font, grows
// with the screen and the desktop's font, so that larger text still fits.
#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace morbanek {

// The system font size the layout was drawn for, in points.
inline constexpr double kLayoutFontPoints = 8.0;

// Pixels of the logical screen per twip, times this, give the layout's
// pixels: logicalDpi / 96 (a twip is 1/1440 inch of the logical screen),
// times the font's size over kLayoutFontPoints taken down to a quarter step
// and never below 1, the steps in which the platform the layout comes from
// scales its own windows. So a 9 pt font, which the layout still holds,
// keeps it as drawn, and 14 pt makes it 1.75 times as large. A DPI or a
// size of 0 or less counts as 96 DPI or as 8 pt.
[[nodiscard]] double LayoutScale(double logicalDpi, double fontPoints);

// The scale for `window` as it is now: its screen's logical DPI and the
// size of its font in points (a font given in pixels is converted).
[[nodiscard]] double LayoutScale(const QWidget& window);

// The rectangle `twips` in pixels at `scale`: each edge at the rounded
// pixel of its own position, so that neighbouring controls keep their gaps;
// at scale 1 every multiple of 15 twips is exactly one pixel.
[[nodiscard]] QRect ScaledTwips(const QRect& twips, double scale);
[[nodiscard]] QSize ScaledTwips(const QSize& twips, double scale);

}  // namespace morbanek
