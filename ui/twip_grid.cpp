#include "twip_grid.h"

#include <QFontMetrics>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double TwipsPerPixel = 15.0;
// The line height of the 9 pt system font the layout was drawn for; its 19-pixel boxes hold
// such a line with its descenders.
constexpr double DesignFontHeight = 14.0;

} // namespace

TwipGrid::TwipGrid(const QFont& font)
    : scale_(std::max(1.0, QFontMetrics(font).height() / DesignFontHeight)) {}

int TwipGrid::pixels(int twips) const {
    return static_cast<int>(std::lround(twips * scale_ / TwipsPerPixel));
}

QRect TwipGrid::pixels(const QRect& twips) const {
    const int left = pixels(twips.left());
    const int top = pixels(twips.top());
    return {left, top, pixels(twips.left() + twips.width()) - left,
            pixels(twips.top() + twips.height()) - top};
}

QSize TwipGrid::pixels(const QSize& twips) const {
    return {pixels(twips.width()), pixels(twips.height())};
}

} // namespace ui
