// Loaded with LD_PRELOAD into the program under measurement: once the first frame has been
// painted, writes the CLOCK_MONOTONIC time in nanoseconds to the descriptor named by
// ZIBSMS_BENCH_FRAME_FD and ends the process, so that its peak memory is that of start-up.
#include <QCoreApplication>
#include <QEvent>
#include <QTimer>

#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

void ReportFrameAndExit() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string nanoseconds =
        std::to_string(static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    const char* fd = std::getenv("ZIBSMS_BENCH_FRAME_FD");
    if (fd != nullptr) {
        const ssize_t written = write(std::atoi(fd), nanoseconds.data(), nanoseconds.size());
        static_cast<void>(written);
    }
    std::_Exit(0);
}

// Waits for the first paint event; the frame is complete once the event loop comes back
// after it, when the backing store has been flushed.
class FirstPaintWatcher : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QTimer::singleShot(0, &ReportFrameAndExit);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool seen_ = false;
};

void InstallWatcher() {
    QCoreApplication::instance()->installEventFilter(new FirstPaintWatcher);
}

// Runs when the program constructs its application object.
const bool Registered = [] {
    qAddPreRoutine(&InstallWatcher);
    return true;
}();

} // namespace
