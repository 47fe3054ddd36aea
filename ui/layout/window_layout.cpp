#include "window_layout.h"

#include "screen_fit.h"

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QWidget>

#include <algorithm>

namespace ui {
namespace {

// Room kept around a control that the focus scrolls into view.
constexpr int ViewMargin = 8;

QRect AvailableArea(const QWidget& window) {
    return window.screen()->availableGeometry();
}

// A window manager frames a window after it maps it and before it activates it, and the frame
// may move the window.
bool MayReportTheFrame(QEvent::Type type) {
    return type == QEvent::Move || type == QEvent::Show || type == QEvent::WindowActivate;
}

int ValueOf(const QScrollBar* bar) {
    return bar == nullptr ? 0 : bar->value();
}

// The scroll value that shows [low, high) of the table in a view `length` long.
int ValueShowing(int value, int low, int high, int length) {
    if (high - value > length) {
        value = high - length;
    }
    return std::min(value, low);
}

} // namespace

WindowLayout::WindowLayout(QWidget* window, const QSize& twips)
    : TwipLayout(window, twips), window_(window), frame_(FrameMargins(*window)) {
    setSizeConstraint(QLayout::SetMinAndMaxSize);
    window->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && window_->isAncestorOf(now)) {
            bringIntoView(now);
        }
    });
}

void WindowLayout::centreOnScreen() {
    const QRect available = AvailableArea(*window_);
    window_->setGeometry(KeptOn(
        available,
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, window_->size(), available), frame_));
}

QSize WindowLayout::minimumSize() const {
    return shownSize();
}

QSize WindowLayout::maximumSize() const {
    return shownSize();
}

QSize WindowLayout::shownSize() const {
    return tableSize().boundedTo(ClientRoom(AvailableArea(*window_), frame_));
}

void WindowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    showScrollBars(rect);
    scrolled();
    keepOnScreen();
}

// A bar takes room from the other direction, which may then need a bar too.
void WindowLayout::showScrollBars(const QRect& rect) {
    const QSize table = tableSize();
    const int extent = window_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, window_);
    bool across = table.width() > rect.width();
    bool down = table.height() > rect.height();
    across = across || (down && table.width() > rect.width() - extent);
    down = down || (across && table.height() > rect.height() - extent);
    view_ = rect.adjusted(0, 0, down ? -extent : 0, across ? -extent : 0);
    showScrollBar(horizontal_, Qt::Horizontal, across,
                  {view_.left(), view_.bottom() + 1, view_.width(), extent}, table.width());
    showScrollBar(vertical_, Qt::Vertical, down,
                  {view_.right() + 1, view_.top(), extent, view_.height()}, table.height());
}

// The bar exists only while the table needs it, so that a window that fits its screen holds
// nothing but its own controls.
void WindowLayout::showScrollBar(QScrollBar*& bar, Qt::Orientation orientation, bool needed,
                                 const QRect& place, int table) {
    if (!needed) {
        delete bar;
        bar = nullptr;
        return;
    }
    if (bar == nullptr) {
        bar = new QScrollBar(orientation, window_);
        bar->setFocusPolicy(Qt::NoFocus);
        connect(bar, &QScrollBar::valueChanged, this, &WindowLayout::scrolled);
    }
    const int view = orientation == Qt::Horizontal ? view_.width() : view_.height();
    bar->setGeometry(place);
    bar->setRange(0, std::max(0, table - view));
    bar->setPageStep(view);
    bar->setSingleStep(std::max(1, bar->fontMetrics().height()));
    bar->show();
    bar->raise();
}

void WindowLayout::scrolled() {
    place(view_.topLeft() - QPoint(ValueOf(horizontal_), ValueOf(vertical_)));
}

void WindowLayout::bringIntoView(const QWidget* focused) {
    const QPoint scroll(ValueOf(horizontal_), ValueOf(vertical_));
    const QRect shown(focused->mapTo(window_, QPoint(0, 0)), focused->size());
    const QRect wanted = shown.translated(scroll - view_.topLeft())
                             .adjusted(-ViewMargin, -ViewMargin, ViewMargin, ViewMargin);
    if (horizontal_ != nullptr) {
        horizontal_->setValue(
            ValueShowing(scroll.x(), wanted.left(), wanted.right() + 1, view_.width()));
    }
    if (vertical_ != nullptr) {
        vertical_->setValue(
            ValueShowing(scroll.y(), wanted.top(), wanted.bottom() + 1, view_.height()));
    }
}

// A font change while the window is open may grow it past the screen's edge, and so may the
// frame that the window system reports when the window first shows.
void WindowLayout::keepOnScreen() {
    const QRect kept = KeptOn(AvailableArea(*window_), window_->geometry(), frame_);
    if (kept != window_->geometry()) {
        window_->setGeometry(kept);
    }
}

// The wheel scrolls the table wherever the pointer is; the window system's frame, once it
// reports one, replaces the guess.
bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window_ && event->type() == QEvent::Wheel) {
        if (QScrollBar* bar = vertical_ != nullptr ? vertical_ : horizontal_) {
            QCoreApplication::sendEvent(bar, event);
            return true;
        }
    }
    if (watched == window_ && MayReportTheFrame(event->type()) &&
        FrameMargins(*window_) != frame_) {
        frame_ = FrameMargins(*window_);
        invalidate();
    }
    return TwipLayout::eventFilter(watched, event);
}

} // namespace ui
