#pragma once

#include <QLayout>
#include <QRect>

#include <vector>

class QFont;

namespace ui {

// Maps the layout's twips to device-independent pixels. At 96 dpi a pixel is 15 twips, and Qt
// scales pixels with the screen's DPI; the grid also grows with a font taller than the one the
// layout was drawn for, so that every text keeps its room.
class TwipGrid {
public:
    explicit TwipGrid(double scale) : scale_(scale) {}
    // The grid for a font whose lines are this many pixels high.
    static TwipGrid ForLineHeight(int pixels);
    static TwipGrid ForFont(const QFont& font);

    double scale() const { return scale_; }
    int pixels(int twips) const;
    // Edges are mapped one by one, so rectangles that meet in twips still meet in pixels.
    QRect pixels(const QRect& twips) const;
    QSize pixels(const QSize& twips) const;

private:
    double scale_;
};

// Lays out a widget's children where a table in twips puts them, relative to the widget's own
// corner, on the grid of the window's font. A font change reaches it as Qt's invalidate and
// setGeometry, so the children follow the font without being told. The widget's size is the
// table's own size in twips.
class TwipLayout : public QLayout {
public:
    // How a child may leave its place in the table when its text needs more room than that.
    enum class Fit {
        Exact,
        // A label naming its buddy: as tall as its text, ending where the buddy starts.
        Caption,
        // A text box of the captions' column: it starts past the widest caption, keeping its
        // right edge and at least half its width.
        AfterCaptions,
        // As wide as its text, as far as its parent leaves as much room on the right as on the
        // left; as tall as its text.
        WholeText,
    };

    TwipLayout(QWidget* parent, const QSize& twips);
    ~TwipLayout() override;
    TwipLayout(const TwipLayout&) = delete;
    TwipLayout& operator=(const TwipLayout&) = delete;

    void addWidget(QWidget* widget, const QRect& twips, Fit fit = Fit::Exact);

    // An item added without a place sits in the corner without a size.
    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    Qt::Orientations expandingDirections() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Place {
        QLayoutItem* item;
        QRect twips;
        Fit fit;
    };

    // The table's own size at the window's font.
    QSize tableSize() const;
    void place();
    TwipGrid grid() const;
    std::vector<QRect> fittedPixels(const TwipGrid& grid) const;
    void fitCaptionColumn(std::vector<QRect>& pixels) const;
    void fitWholeTexts(std::vector<QRect>& pixels, int width) const;

    QSize twips_;
    std::vector<Place> places_;
};

} // namespace ui
