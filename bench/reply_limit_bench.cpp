// The window at the gateway's reply limit: a click on f_getusercredit's button answered with a
// reply of exactly gateway::MaxReplyBytes, the real window on a GatewayClient pointed at an
// in-process loopback server, on the offscreen platform. Measured: the time from the server's
// answer to the painted result box, the process's peak memory (getrusage) after the first such
// click against before it, and the time from a press of Enter in the box holding that reply to
// the painted window of the whole reply.
#include "bench_table.h"
#include "gateway/gateway_client.h"
#include "gateway/http_get.h"
#include "gateway/reply_text.h"
#include "loopback_server.h"
#include "main_window.h"
#include "sample_replies.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <sys/resource.h>

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* ReplyType = "text/plain; charset=utf-8";
constexpr std::chrono::seconds PaintDeadline{30};

// Answers with two replies of the limit's length in turn, so that no click finds its text
// already in place, and notes when it answered.
class LimitServer {
public:
    LimitServer() {
        replies_[1].front() = '9';
        server_.setHandler([this](const httplib::Request&, httplib::Response& response) {
            const unsigned turn = answers_.load() % 2;
            answeredAt_.store(Clock::now().time_since_epoch().count());
            response.set_content(replies_[turn], ReplyType);
            answers_.fetch_add(1);
        });
    }

    std::string baseUrl() const { return server_.baseUrl(); }
    unsigned answers() const { return answers_.load(); }
    Clock::time_point answeredAt() const {
        return Clock::time_point(Clock::duration(answeredAt_.load()));
    }
    const std::string& reply() const { return replies_[0]; }

private:
    std::array<std::string, 2> replies_{bench::Utf8Reply(gateway::MaxReplyBytes),
                                        bench::Utf8Reply(gateway::MaxReplyBytes)};
    std::atomic<unsigned> answers_{0};
    std::atomic<Clock::rep> answeredAt_{0};
    testsupport::LoopbackServer server_; // stops before the replies go
};

// Notes the result box's first paint with a reply in it after the server's next answer: the box
// paints itself empty first, to start its scroll over. The filter sees the paint event before the
// box draws; the box has been drawn and flushed once the event loop is back.
class PaintWatcher : public QObject {
public:
    PaintWatcher(QWidget* box, const LimitServer& server) : server_(server) {
        box->installEventFilter(this);
    }

    void arm() {
        answersBefore_ = server_.answers();
        painted_ = false;
    }
    bool painted() const { return painted_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && server_.answers() > answersBefore_ &&
            !watched->property("text").toString().isEmpty()) {
            painted_ = true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const LimitServer& server_;
    unsigned answersBefore_ = 0;
    bool painted_ = false;
};

template <typename T> T* Child(QWidget& window, const char* name) {
    auto* child = window.findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("the window has no ") + name);
    }
    return child;
}

struct WindowUnderTest {
    LimitServer server;
    ui::frmMain window{gateway::GatewayClient{server.baseUrl()}};
    QPushButton* button = Child<QPushButton>(window, "cmdf_getusercredit");
    QWidget* box = Child<QWidget>(window, "txtf_getusercredit");
    PaintWatcher watcher{box, server};

    WindowUnderTest() {
        Child<QLineEdit>(window, "txtUsername")->setText(QStringLiteral("bench"));
        Child<QLineEdit>(window, "txtPassword")->setText(QStringLiteral("secret"));
        window.show();
        QApplication::processEvents();
    }

    // Clicks and waits for the painted reply; a warning box instead is closed after the deadline.
    Clock::duration clickUntilPainted() {
        watcher.arm();
        bool late = false;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, [&late] {
            late = true;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        });
        deadline.start(PaintDeadline);
        button->click();
        while (!watcher.painted() && !late) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
        if (late) {
            throw std::runtime_error("no painted reply within the deadline");
        }
        return Clock::now() - server.answeredAt();
    }
};

// Notes the first paint of a reply window, the box's window of the whole reply, once it opens.
class ReplyWindowWatcher : public QObject {
public:
    ReplyWindowWatcher() { QApplication::instance()->installEventFilter(this); }
    ~ReplyWindowWatcher() override { QApplication::instance()->removeEventFilter(this); }
    ReplyWindowWatcher(const ReplyWindowWatcher&) = delete;
    ReplyWindowWatcher& operator=(const ReplyWindowWatcher&) = delete;

    QPlainTextEdit* painted() const { return painted_; }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            auto* window = qobject_cast<QPlainTextEdit*>(static_cast<QWidget*>(watched)->window());
            painted_ = window != nullptr ? window : painted_;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPlainTextEdit* painted_ = nullptr;
};

void PressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Enter in the box, until the reply window has painted; then Escape closes it, untimed.
Clock::duration EnterUntilReplyWindowPainted(QWidget* box) {
    box->setFocus();
    const ReplyWindowWatcher watcher;
    const Clock::time_point pressed = Clock::now();
    PressKey(box, Qt::Key_Return);
    const Clock::time_point deadline = pressed + PaintDeadline;
    while (watcher.painted() == nullptr && Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    QPlainTextEdit* window = watcher.painted();
    if (window == nullptr) {
        throw std::runtime_error("no painted reply window within the deadline");
    }
    const Clock::duration taken = Clock::now() - pressed;
    PressKey(window, Qt::Key_Escape);
    QApplication::processEvents();
    return taken;
}

WindowUnderTest* Subject = nullptr;

void BM_ReplyAtLimitToPaintedBox(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(std::chrono::duration<double>(Subject->clickUntilPainted()).count());
    }
}

BENCHMARK(BM_ReplyAtLimitToPaintedBox)->UseManualTime();

void BM_EnterToPaintedReplyWindow(benchmark::State& state) {
    for (auto _ : state) {
        state.SetIterationTime(
            std::chrono::duration<double>(EnterUntilReplyWindowPainted(Subject->box)).count());
    }
}

BENCHMARK(BM_EnterToPaintedReplyWindow)->UseManualTime();

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// The box must hold the whole reply, or the figures measure something else.
void ExpectWholeReplyShown(const WindowUnderTest& subject) {
    const QVariant text = subject.box->property("text");
    const std::size_t expected = gateway::DecodeReplyText(subject.server.reply(), ReplyType).size();
    if (text.isValid() && static_cast<std::size_t>(text.toString().size()) != expected) {
        throw std::runtime_error("the result box does not hold the whole reply");
    }
}

struct MemoryFigures {
    double beforeMiB;
    double afterMiB;
};

MemoryFigures FirstClickMemory(WindowUnderTest& subject) {
    const double before = PeakMiB();
    subject.clickUntilPainted();
    const double after = PeakMiB();
    ExpectWholeReplyShown(subject);
    return {before, after};
}

std::vector<bench::TableRow> Rows(const bench::MedianCollector& medians,
                                  const MemoryFigures& memory) {
    const double milliseconds =
        medians.nanoseconds("BM_ReplyAtLimitToPaintedBox/manual_time") / 1e6;
    const double windowMilliseconds =
        medians.nanoseconds("BM_EnterToPaintedReplyWindow/manual_time") / 1e6;
    const double growth = memory.afterMiB / memory.beforeMiB;
    const std::string limit = std::to_string(gateway::MaxReplyBytes) + " bytes";
    return {{"Reply at the limit (" + limit + "), answer to painted result box",
             bench::Fixed(milliseconds, 1) + " ms", "<= 500 ms", milliseconds <= 500.0},
            {"That reply, Enter in the box to painted reply window",
             bench::Fixed(windowMilliseconds, 1) + " ms", "<= 500 ms", windowMilliseconds <= 500.0},
            {"Peak memory, window after that reply",
             bench::Fixed(memory.afterMiB, 1) + " MiB vs " + bench::Fixed(memory.beforeMiB, 1) +
                 " MiB before it: " + bench::Fixed(growth, 2) + "x",
             "<= 3x", growth <= 3.0}};
}

} // namespace

int main(int argc, char** argv) try {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    WindowUnderTest subject;
    Subject = &subject;
    // First, while the process has seen nothing larger than the window itself.
    const MemoryFigures memory = FirstClickMemory(subject);

    bench::MedianCollector medians;
    bench::RunWithMedians(argc, argv, medians);
    bench::PrintTable("Window at the reply limit (medians of 9 repetitions)",
                      Rows(medians, memory));
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
