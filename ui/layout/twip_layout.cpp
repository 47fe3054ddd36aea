#include "twip_layout.h"

#include <QFontMetrics>
#include <QLabel>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double TwipsPerPixel = 15.0;
// The line height of the 9 pt system font the layout was drawn for; its 19-pixel boxes hold
// such a line with its descenders.
constexpr double DesignLineHeight = 14.0;
// Pixels between a caption's text and its box once the caption pushes the boxes right.
constexpr int CaptionGap = 4;

// What a text needs: the widget's own wish, not the layout item's trimmed one.
QSize TextSize(const QLayoutItem* item) {
    const QWidget* widget = item->widget();
    return widget != nullptr ? widget->sizeHint() : item->sizeHint();
}

} // namespace

TwipGrid TwipGrid::ForLineHeight(int pixels) {
    return TwipGrid(std::max(1.0, pixels / DesignLineHeight));
}

TwipGrid TwipGrid::ForFont(const QFont& font) {
    return ForLineHeight(QFontMetrics(font).height());
}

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

TwipLayout::TwipLayout(QWidget* parent, const QSize& twips) : QLayout(parent), twips_(twips) {
    setContentsMargins(0, 0, 0, 0);
}

TwipLayout::~TwipLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

void TwipLayout::addWidget(QWidget* widget, const QRect& twips, Fit fit) {
    addChildWidget(widget);
    places_.push_back({new QWidgetItem(widget), twips, fit});
    invalidate();
}

void TwipLayout::addItem(QLayoutItem* item) {
    places_.push_back({item, QRect(), Fit::Exact});
    invalidate();
}

QLayoutItem* TwipLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? places_[static_cast<std::size_t>(index)].item : nullptr;
}

QLayoutItem* TwipLayout::takeAt(int index) {
    QLayoutItem* item = itemAt(index);
    if (item != nullptr) {
        places_.erase(places_.begin() + index);
        invalidate();
    }
    return item;
}

int TwipLayout::count() const {
    return static_cast<int>(places_.size());
}

Qt::Orientations TwipLayout::expandingDirections() const {
    return {};
}

QSize TwipLayout::sizeHint() const {
    return tableSize();
}

QSize TwipLayout::minimumSize() const {
    return tableSize();
}

QSize TwipLayout::maximumSize() const {
    return tableSize();
}

void TwipLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    place();
}

QSize TwipLayout::tableSize() const {
    return grid().pixels(twips_);
}

// A widget takes its place as its own rectangle, not as a style's layout rectangle around it.
// A hidden widget gets its resize event only when it shows, so a child's own layout is brought
// up to date here: the whole window has its places before it first shows.
void TwipLayout::place() {
    const std::vector<QRect> pixels = fittedPixels(grid());
    for (std::size_t index = 0; index < places_.size(); ++index) {
        QLayoutItem* item = places_[index].item;
        const QRect& rect = pixels[index];
        QWidget* widget = item->widget();
        if (widget == nullptr) {
            item->setGeometry(rect);
            continue;
        }
        widget->setGeometry(rect);
        if (QLayout* inner = widget->layout()) {
            inner->activate();
        }
    }
}

// Every frame follows the window's font, bold caption or not.
TwipGrid TwipLayout::grid() const {
    return TwipGrid::ForFont(parentWidget()->window()->font());
}

std::vector<QRect> TwipLayout::fittedPixels(const TwipGrid& grid) const {
    std::vector<QRect> pixels;
    pixels.reserve(places_.size());
    for (const Place& place : places_) {
        pixels.push_back(grid.pixels(place.twips));
    }
    fitCaptionColumn(pixels);
    fitWholeTexts(pixels, grid.pixels(twips_).width());
    return pixels;
}

// The captions end where their boxes start. A caption wider than the captions' column moves the
// column's boxes right.
void TwipLayout::fitCaptionColumn(std::vector<QRect>& pixels) const {
    std::vector<std::pair<std::size_t, std::size_t>> captionAndBuddy;
    for (std::size_t index = 0; index < places_.size(); ++index) {
        const auto* caption = qobject_cast<const QLabel*>(places_[index].item->widget());
        const int buddy =
            caption == nullptr || caption->buddy() == nullptr ? -1 : indexOf(caption->buddy());
        if (places_[index].fit == Fit::Caption && buddy >= 0) {
            captionAndBuddy.emplace_back(index, static_cast<std::size_t>(buddy));
        }
    }
    if (captionAndBuddy.empty()) {
        return;
    }
    int boxLeft = 0;
    for (const auto& [caption, buddy] : captionAndBuddy) {
        const int textWidth = TextSize(places_[caption].item).width();
        boxLeft = std::max(
            {boxLeft, pixels[buddy].left(), pixels[caption].left() + textWidth + CaptionGap});
    }
    for (std::size_t index = 0; index < places_.size(); ++index) {
        if (places_[index].fit == Fit::AfterCaptions) {
            pixels[index].setLeft(std::min(boxLeft, pixels[index].center().x()));
        }
    }
    for (const auto& [caption, buddy] : captionAndBuddy) {
        const int textHeight = TextSize(places_[caption].item).height();
        pixels[caption].setRight(pixels[buddy].left() - 1);
        pixels[caption].setHeight(std::max(pixels[caption].height(), textHeight));
    }
}

// The table's width stays the least; a window narrower than the text and its margins keeps it.
void TwipLayout::fitWholeTexts(std::vector<QRect>& pixels, int width) const {
    for (std::size_t index = 0; index < places_.size(); ++index) {
        if (places_[index].fit != Fit::WholeText) {
            continue;
        }
        QRect& place = pixels[index];
        const QSize needed = TextSize(places_[index].item);
        const int room = width - 2 * place.left();
        place.setWidth(std::max(place.width(), std::min(needed.width(), room)));
        place.setHeight(std::max(place.height(), needed.height()));
    }
}

} // namespace ui
