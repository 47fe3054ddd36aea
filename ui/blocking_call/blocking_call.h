#pragma once

#include <QApplication>

namespace ui {

// For exactly the lifetime of one blocking call: the busy cursor shows, and the window counts as
// busy (see BlockingCallRunning).
class BusyWindow {
public:
    BusyWindow();
    ~BusyWindow();
    BusyWindow(const BusyWindow&) = delete;
    BusyWindow& operator=(const BusyWindow&) = delete;
};

// Whether a blocking call runs, or the input queued during it is still being dropped. Whatever
// acts on the window by another road than its input events asks this first and refuses while it
// holds: an accessibility client's actions and edits arrive as bus messages, which the window
// takes only once the call returns.
bool BlockingCallRunning();

// Delivers what the window system queued while the window's thread was busy, with the input in
// it dropped: input made during a call must not act after it.
void DropQueuedInput();

// Runs a call that blocks the window's thread. The busy cursor shows for the whole time the
// window takes no input: during the call, and until the input queued meanwhile is dropped.
template <typename Call> auto RunBlocking(const Call& call) {
    const BusyWindow busy;
    auto result = call();
    DropQueuedInput();
    return result;
}

} // namespace ui
