#pragma once

#include <QEvent>
#include <QMargins>
#include <QRect>

#include <vector>

class QWidget;

namespace ui {

// The frame the window system draws around a window, as it reports it. Until it does (before the
// window first shows, or on a platform that reports none), a guess: a title bar and borders about
// as large as common window managers draw them, in the screen's own pixels, which a scaled window
// counts fewer of.
QMargins FrameMargins(const QWidget& window);
// Whether the window system reports a frame for the window now.
bool ReportsAFrame(const QWidget& window);

// Whether the window system may have reported a window's frame by the time of an event of this
// type: a window manager frames a window after it maps it and before it activates it, and a
// later frame may move the window.
bool MayReportTheFrame(QEvent::Type type);

// The largest client area whose window, frame included, fits the available area.
QSize ClientRoom(const QRect& available, const QMargins& frame);

// The client area moved as little as it takes to keep its window, frame included, on the
// available area. A window too large for it keeps its top left corner, and so its title bar, on
// it.
QRect KeptOn(const QRect& available, const QRect& client, const QMargins& frame);

// What a window opening beside another one may be, frames included: its size, and the least it
// may shrink to in order to sit wholly clear of the other window.
struct Opening {
    QSize wanted;
    QSize least;
};

// Where a window opens beside `other`, frames included: wholly on the available area, clear of
// what of the other window stays in view (its title bar, the part the user works in) as far as
// the area leaves room, over as little of the rest of it as it can, as large as it may, and
// nearest the first of what stays in view.
QRect PlacedBeside(const QRect& available, const Opening& opening, const QRect& other,
                   const std::vector<QRect>& inView);

} // namespace ui
