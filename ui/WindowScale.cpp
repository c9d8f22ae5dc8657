/*
 * Combines screen DPI and font size into one factor, then applies it to turn twips into whole
 * pixels; the window overload only gathers those two inputs for the numeric one.
 */
#include "ui/WindowScale.h"

#include <QFont>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "ui/frmMorbanek.h"

namespace morbanek {

namespace {

constexpr double kBaseDpi = 96.0;

int ScaledEdge(int twips, double scale) {
    return static_cast<int>(std::lround(twips * scale / kTwipsPerPixel));
}

}  // namespace

double LayoutScale(double logicalDpi, double fontPoints) {
    const double dpi = logicalDpi > 0 ? logicalDpi : kBaseDpi;
    const double points = fontPoints > 0 ? fontPoints : kLayoutFontPoints;
    // A hair below the step, so that 10 pt gives 1.25 exactly despite rounding.
    const double steps = std::floor(points / kLayoutFontPoints * 4.0 + 1e-9) / 4.0;
    // At 120 DPI, 10 pt gives 1.25 * 1.25 = 1.5625; a 6 pt font's 0.75 is raised to 1.
    return dpi / kBaseDpi * std::max(1.0, steps);
}

double LayoutScale(const QWidget& window) {
    const QFont font = window.font();
    const double dpi = window.logicalDpiY();
    double points = font.pointSizeF();
    // A font set in pixels reports -1 points; 16 px at 96 DPI becomes 12 pt.
    if (points <= 0 && font.pixelSize() > 0 && dpi > 0) points = font.pixelSize() * 72.0 / dpi;
    return LayoutScale(dpi, points);
}

QRect ScaledTwips(const QRect& twips, double scale) {
    const int left = ScaledEdge(twips.left(), scale);
    const int top = ScaledEdge(twips.top(), scale);
    // Left plus width, since QRect::right() is one less for historical reasons and would shift the
    // edge.
    const int right = ScaledEdge(twips.left() + twips.width(), scale);
    const int bottom = ScaledEdge(twips.top() + twips.height(), scale);
    return {left, top, right - left, bottom - top};
}

QSize ScaledTwips(const QSize& twips, double scale) {
    return {ScaledEdge(twips.width(), scale), ScaledEdge(twips.height(), scale)};
}

}  // namespace morbanek
