#pragma once

#include <QMargins>
#include <QRect>

class QWidget;

namespace ui {

// The frame the window system draws around a window, as it reports it. Until it does (before the
// window first shows, or on a platform that reports none), a guess: a title bar and borders about
// as large as common window managers draw them at 96 dpi.
QMargins FrameMargins(const QWidget& window);

// The largest client area whose window, frame included, fits the available area.
QSize ClientRoom(const QRect& available, const QMargins& frame);

// The client area moved as little as it takes to keep its window, frame included, on the
// available area. A window too large for it keeps its top left corner, and so its title bar, on
// it.
QRect KeptOn(const QRect& available, const QRect& client, const QMargins& frame);

} // namespace ui
