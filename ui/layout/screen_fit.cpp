#include "screen_fit.h"

#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace ui {
namespace {

// In the screen's own pixels: a window manager draws its frame unscaled.
constexpr QMargins GuessedFrame{4, 36, 4, 4};

int ToLogical(int pixels, qreal ratio) {
    return static_cast<int>(std::ceil(pixels / ratio));
}

// How far an edge pair [low, high] must move to lie within [least, most], the low edge first.
int Shift(int low, int high, int least, int most) {
    const int back = std::min(0, most - high);
    return std::max(back, least - low);
}

qint64 AreaOf(const QRect& rect) {
    return rect.isEmpty() ? 0 : qint64{rect.width()} * rect.height();
}

qint64 Covered(const QRect& window, const QRect& area) {
    return AreaOf(window.intersected(area));
}

qint64 SquaredDistance(const QPoint& from, const QPoint& to) {
    const qint64 across = to.x() - from.x();
    const qint64 down = to.y() - from.y();
    return across * across + down * down;
}

// The wanted size, and that size shrunk to the room on the roomier side of each given area,
// across and down, where that room holds at least the least size.
std::vector<QSize> SizesToTry(const QRect& available, const Opening& opening,
                              const std::vector<QRect>& areas) {
    const QSize wanted = opening.wanted.boundedTo(available.size());
    std::vector<QSize> sizes{wanted};
    for (const QRect& area : areas) {
        const int across =
            std::max(area.left() - available.left(), available.right() - area.right());
        const int down = std::max(area.top() - available.top(), available.bottom() - area.bottom());
        if (across < wanted.width() && across >= opening.least.width()) {
            sizes.emplace_back(across, wanted.height());
        }
        if (down < wanted.height() && down >= opening.least.height()) {
            sizes.emplace_back(wanted.width(), down);
        }
    }
    return sizes;
}

// Where a span `length` long may start on [low, high]: at either end, and just before, just
// after or level with each given span; nowhere past the ends.
std::vector<int> StartsToTry(int length, int low, int high,
                             const std::vector<std::pair<int, int>>& spans) {
    const int last = std::max(low, high - length + 1);
    std::vector<int> starts{low, last};
    for (const auto& [from, to] : spans) {
        for (const int start : {from - length, to + 1, from}) {
            starts.push_back(std::clamp(start, low, last));
        }
    }
    return starts;
}

} // namespace

QMargins FrameMargins(const QWidget& window) {
    if (ReportsAFrame(window)) {
        return window.windowHandle()->frameMargins();
    }
    const qreal ratio = window.screen()->devicePixelRatio();
    return {ToLogical(GuessedFrame.left(), ratio), ToLogical(GuessedFrame.top(), ratio),
            ToLogical(GuessedFrame.right(), ratio), ToLogical(GuessedFrame.bottom(), ratio)};
}

bool ReportsAFrame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    return handle != nullptr && !handle->frameMargins().isNull();
}

bool MayReportTheFrame(QEvent::Type type) {
    return type == QEvent::WindowActivate || type == QEvent::Move;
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

// Every size and place worth trying is tried: a few sizes by a few dozen places.
QRect PlacedBeside(const QRect& available, const Opening& opening, const QRect& other,
                   const std::vector<QRect>& inView) {
    std::vector<QRect> areas{other};
    areas.insert(areas.end(), inView.begin(), inView.end());
    std::vector<std::pair<int, int>> across;
    std::vector<std::pair<int, int>> down;
    for (const QRect& area : areas) {
        across.emplace_back(area.left(), area.right());
        down.emplace_back(area.top(), area.bottom());
    }
    const QPoint near = inView.empty() ? other.center() : inView.front().center();
    const auto cost = [&](const QRect& window) {
        qint64 hidden = 0;
        for (const QRect& kept : inView) {
            hidden += Covered(window, kept);
        }
        return std::tuple{hidden, Covered(window, other), -AreaOf(window),
                          SquaredDistance(window.center(), near)};
    };
    QRect best;
    for (const QSize& size : SizesToTry(available, opening, areas)) {
        for (const int left :
             StartsToTry(size.width(), available.left(), available.right(), across)) {
            for (const int top :
                 StartsToTry(size.height(), available.top(), available.bottom(), down)) {
                const QRect window(QPoint(left, top), size);
                if (best.isNull() || cost(window) < cost(best)) {
                    best = window;
                }
            }
        }
    }
    return best;
}

} // namespace ui
