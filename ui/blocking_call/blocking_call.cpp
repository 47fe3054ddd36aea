#include "blocking_call.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QInputMethod>
#include <QTimer>

namespace ui {
namespace {

// What queued up during the call is taken in until nothing has come from outside for a while:
// a client that asked the window something during the call (a screen reader asks about the
// focus a click moves) gets its answers only now, and its press made meanwhile follows them. A
// flood holds the window no longer than the longest drain.
constexpr qint64 QuietMilliseconds = 150;
constexpr qint64 LongestDrainMilliseconds = 1000;
constexpr int DrainTickMilliseconds = 10;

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

// What comes from outside the window's thread: input, and the calls of accessibility clients,
// which D-Bus delivers as meta calls.
bool IsFromOutside(const QEvent* event) {
    return event->type() == QEvent::MetaCall || IsDropped(event);
}

class InputSwallower : public QObject {
public:
    InputSwallower() {
        QCoreApplication::instance()->installEventFilter(this);
        sinceOutside_.start();
    }
    ~InputSwallower() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputSwallower(const InputSwallower&) = delete;
    InputSwallower& operator=(const InputSwallower&) = delete;

    bool eventFilter(QObject*, QEvent* event) override {
        if (IsFromOutside(event)) {
            sinceOutside_.restart();
        }
        return IsDropped(event);
    }

    qint64 quietMilliseconds() const { return sinceOutside_.elapsed(); }

private:
    QElapsedTimer sinceOutside_;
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
    QElapsedTimer draining;
    draining.start();
    // Wakes the loop while nothing comes, to see the quiet.
    QTimer tick;
    tick.start(DrainTickMilliseconds);
    while (swallower.quietMilliseconds() < QuietMilliseconds &&
           draining.elapsed() < LongestDrainMilliseconds) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    QGuiApplication::inputMethod()->reset();
}

} // namespace ui
