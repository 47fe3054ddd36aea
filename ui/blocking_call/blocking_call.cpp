#include "blocking_call.h"

#include <QEvent>
#include <QInputMethod>

namespace ui {
namespace {

// Long enough to take in all that queued up, short enough that a flood cannot hold the window.
constexpr int DrainMilliseconds = 100;

int runningCalls = 0;

// Input made during the call, including what Qt does not count as input events: text from an
// input method, drags and drops. Releases go through: they end a press made before the call, and
// without one Qt's implicit mouse grab holds on, so that every move of the pointer goes to the
// pressed widget and no other shows its tool tip until the next click.
bool IsDropped(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        return false;
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return true;
    default:
        return event->isInputEvent();
    }
}

class InputSwallower : public QObject {
public:
    InputSwallower() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputSwallower(const InputSwallower&) = delete;
    InputSwallower& operator=(const InputSwallower&) = delete;

    bool eventFilter(QObject*, QEvent* event) override { return IsDropped(event); }
};

} // namespace

// Disabling the button and making the fields read-only for the call would also refuse what an
// accessibility client does, but Qt moves the focus off a disabled widget, and a screen reader
// would say so at every call; a state that the accessibility interfaces ask changes nothing that
// a user sees or hears.
BusyWindow::BusyWindow() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ++runningCalls;
}

BusyWindow::~BusyWindow() {
    --runningCalls;
    QApplication::restoreOverrideCursor();
}

bool BlockingCallRunning() {
    return runningCalls > 0;
}

// A dead key pressed during the call leaves the input method half way through a character; it is
// dropped with the rest.
void DropQueuedInput() {
    const InputSwallower swallower;
    QCoreApplication::processEvents(QEventLoop::AllEvents, DrainMilliseconds);
    QGuiApplication::inputMethod()->reset();
}

} // namespace ui
