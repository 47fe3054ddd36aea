#include "screen_fit.h"

#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace ui {
namespace {

constexpr QMargins GuessedFrame{4, 36, 4, 4};

// How far an edge pair [low, high] must move to lie within [least, most], the low edge first.
int Shift(int low, int high, int least, int most) {
    const int back = std::min(0, most - high);
    return std::max(back, least - low);
}

} // namespace

QMargins FrameMargins(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    const QMargins reported = handle == nullptr ? QMargins() : handle->frameMargins();
    return reported.isNull() ? GuessedFrame : reported;
}

QSize ClientRoom(const QRect& available, const QMargins& frame) {
    return available.marginsRemoved(frame).size().expandedTo(QSize(0, 0));
}

QRect KeptOn(const QRect& available, const QRect& client, const QMargins& frame) {
    const QRect window = client.marginsAdded(frame);
    return client.translated(
        Shift(window.left(), window.right(), available.left(), available.right()),
        Shift(window.top(), window.bottom(), available.top(), available.bottom()));
}

} // namespace ui
