#include "blocking_call.h"

#include <QEvent>

namespace ui {
namespace {

// Long enough to take in all that queued up, short enough that a flood cannot hold the window.
constexpr int DrainMilliseconds = 100;

class InputSwallower : public QObject {
public:
    InputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputSwallower(const InputSwallower&) = delete;
    InputSwallower& operator=(const InputSwallower&) = delete;

    bool eventFilter(QObject*, QEvent* event) override { return event->isInputEvent(); }
};

} // namespace

void DropQueuedInput() {
    const InputSwallower swallower;
    QCoreApplication::processEvents(QEventLoop::AllEvents, DrainMilliseconds);
}

} // namespace ui
