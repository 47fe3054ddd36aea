#pragma once

#include <QApplication>

namespace ui {

// Keeps the override cursor for exactly the lifetime of one blocking call.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

// Delivers what the window system queued while the window's thread was busy, with every click,
// key, wheel and touch in it dropped: input made during a call must not act after it.
void DropQueuedInput();

// Runs a call that blocks the window's thread. The busy cursor shows for the whole time the
// window takes no input: during the call, and until the input queued meanwhile is dropped.
template <typename Call> auto RunBlocking(const Call& call) {
    const BusyCursor busy;
    auto result = call();
    DropQueuedInput();
    return result;
}

} // namespace ui
