#pragma once

#include <QFont>
#include <QRect>

namespace ui {

// Maps the layout's twips to device-independent pixels. At 96 dpi a pixel is 15 twips, and Qt
// scales pixels with the screen's DPI; the grid also grows with a font taller than the one the
// layout was drawn for, so that every text keeps its room.
class TwipGrid {
public:
    explicit TwipGrid(const QFont& font);

    double scale() const { return scale_; }
    int pixels(int twips) const;
    // Edges are mapped one by one, so rectangles that meet in twips still meet in pixels.
    QRect pixels(const QRect& twips) const;
    QSize pixels(const QSize& twips) const;

private:
    double scale_;
};

} // namespace ui
