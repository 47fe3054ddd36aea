// The window at the gateway's reply limit: a click on f_getusercredit's button answered with a
// reply of exactly gateway::MaxReplyBytes, the real window on a GatewayClient pointed at an
// in-process loopback server, on the offscreen platform. Measured: the time from the server's
// answer to the painted result box, the process's peak memory (getrusage) after the first such
// click against before it, the time from a press of Enter in the box holding such a reply to the
// painted window of the whole reply for each shape of reply, the peak memory once each has been
// open, and the time each AT-SPI text call on the box and on the reply window takes to answer.
#include "application.h"
#include "bench_table.h"
#include "gateway/gateway_client.h"
#include "gateway/http_get.h"
#include "gateway/reply_text.h"
#include "loopback_server.h"
#include "main_window.h"
#include "sample_replies.h"

#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
#include "atspi/bridge_guard.h"
#endif

#include <benchmark/benchmark.h>

#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVariant>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <exception>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <sstream>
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
        serve(bench::Utf8Reply(gateway::MaxReplyBytes));
        server_.setHandler([this](const httplib::Request&, httplib::Response& response) {
            const std::lock_guard lock(mutex_);
            const unsigned turn = answers_.load() % 2;
            answeredAt_.store(Clock::now().time_since_epoch().count());
            response.set_content(replies_[turn], ReplyType);
            answers_.fetch_add(1);
        });
    }

    // The reply from the next click on, and one that differs from it in its first byte.
    void serve(const std::string& reply) {
        const std::lock_guard lock(mutex_);
        replies_ = {reply, reply};
        replies_[1].front() = replies_[1].front() == '9' ? '8' : '9';
    }

    std::string baseUrl() const { return server_.baseUrl(); }
    unsigned answers() const { return answers_.load(); }
    Clock::time_point answeredAt() const {
        return Clock::time_point(Clock::duration(answeredAt_.load()));
    }
    std::string reply() const {
        const std::lock_guard lock(mutex_);
        return replies_[(answers_.load() + 1) % 2];
    }

private:
    mutable std::mutex mutex_;
    std::array<std::string, 2> replies_;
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

struct OpenedWindow {
    QPlainTextEdit* window;
    Clock::duration taken;
};

// Enter in the box, until the reply window has painted.
OpenedWindow OpenReplyWindow(QWidget* box) {
    box->setFocus();
    const ReplyWindowWatcher watcher;
    const Clock::time_point pressed = Clock::now();
    PressKey(box, Qt::Key_Return);
    const Clock::time_point deadline = pressed + PaintDeadline;
    while (watcher.painted() == nullptr && Clock::now() < deadline) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
    }
    if (watcher.painted() == nullptr) {
        throw std::runtime_error("no painted reply window within the deadline");
    }
    return {watcher.painted(), Clock::now() - pressed};
}

void CloseReplyWindow(QPlainTextEdit* window) {
    PressKey(window, Qt::Key_Escape);
    QApplication::processEvents();
}

// Enter in the box, until the reply window has painted; then Escape closes it, untimed.
Clock::duration EnterUntilReplyWindowPainted(QWidget* box) {
    const OpenedWindow opened = OpenReplyWindow(box);
    CloseReplyWindow(opened.window);
    return opened.taken;
}

// A reply of the limit's length in UTF-8, of one piece over and over, the rest dots.
std::string Repeated(const std::string& piece) {
    std::string reply;
    while (reply.size() + piece.size() <= gateway::MaxReplyBytes) {
        reply += piece;
    }
    reply.append(gateway::MaxReplyBytes - reply.size(), '.');
    return reply;
}

// The shapes of reply that a window of the whole reply meets, from a gateway or a hostile one.
struct Shape {
    const char* name;
    std::string reply;
};

const std::vector<Shape>& Shapes() {
    static const std::vector<Shape> shapes{
        {"one line of words", Repeated("120001 queued for 85299887766, ")},
        {"one line, no space", std::string(gateway::MaxReplyBytes, 'x')},
        {"only line breaks (LF)", std::string(gateway::MaxReplyBytes, '\n')},
        {"only CR LF", Repeated("\r\n")},
        {"many lines (LF)", Repeated("120001,85299887766,queued\n")},
        {"many lines (CR LF, Latin and Han)", bench::Utf8Reply(gateway::MaxReplyBytes)},
    };
    return shapes;
}

WindowUnderTest* Subject = nullptr;

void BM_ReplyAtLimitToPaintedBox(benchmark::State& state) {
    Subject->server.serve(bench::Utf8Reply(gateway::MaxReplyBytes));
    for (auto _ : state) {
        state.SetIterationTime(std::chrono::duration<double>(Subject->clickUntilPainted()).count());
    }
}

BENCHMARK(BM_ReplyAtLimitToPaintedBox)->UseManualTime();

void EnterToPaintedReplyWindow(benchmark::State& state, const Shape& shape) {
    Subject->server.serve(shape.reply);
    Subject->clickUntilPainted();
    for (auto _ : state) {
        state.SetIterationTime(
            std::chrono::duration<double>(EnterUntilReplyWindowPainted(Subject->box)).count());
    }
}

std::string EnterBenchmarkName(const Shape& shape) {
    return std::string("BM_EnterToPaintedReplyWindow/") + shape.name;
}

void RegisterShapes() {
    for (const Shape& shape : Shapes()) {
        benchmark::RegisterBenchmark(EnterBenchmarkName(shape).c_str(), EnterToPaintedReplyWindow,
                                     shape)
            ->UseManualTime();
    }
}

double PeakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// What the process holds now, in MiB: unlike the peak, it falls again once a window closes.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0;
    double resident = 0;
    statm >> pages >> resident;
    return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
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
    double ownResidentMiB; // the window's own, before any reply
};

MemoryFigures FirstClickMemory(WindowUnderTest& subject) {
    const double resident = ResidentMiB();
    const double before = PeakMiB();
    subject.clickUntilPainted();
    const double after = PeakMiB();
    ExpectWholeReplyShown(subject);
    return {before, after, resident};
}

struct ShapeMemory {
    double withReplyMiB;  // the reply in the box
    double withWindowMiB; // and the reply window open on it
};

// What the process holds with each shape of reply in the box, and then with the reply window open
// on it. A process keeps much of what it frees, so the figures of a shape hold some of the
// shapes before it.
std::vector<ShapeMemory> MemoryOfEachShape(WindowUnderTest& subject) {
    std::vector<ShapeMemory> memory;
    for (const Shape& shape : Shapes()) {
        subject.server.serve(shape.reply);
        subject.clickUntilPainted();
        ExpectWholeReplyShown(subject);
        const double withReply = ResidentMiB();
        const OpenedWindow opened = OpenReplyWindow(subject.box);
        memory.push_back({withReply, ResidentMiB()});
        CloseReplyWindow(opened.window);
    }
    return memory;
}

// One AT-SPI call as a client makes it, and the interface calls by which Qt's bridge answers
// it where the guard in front of the bridge leaves it alone.
struct AtSpiCall {
    const char* interface;
    const char* call;
    std::function<QList<QVariant>(QAccessibleInterface*)> arguments;
    std::function<void(QAccessibleInterface*)> bridge;
};

int Count(QAccessibleInterface* object) {
    return object->textInterface()->characterCount();
}

int Middle(QAccessibleInterface* object) {
    return Count(object) / 2;
}

QList<QVariant> AtMiddle(QAccessibleInterface* object) {
    return {Middle(object)};
}

QList<QVariant> WholeText(QAccessibleInterface*) {
    return {0, -1};
}

QList<QVariant> None(QAccessibleInterface*) {
    return {};
}

void TextAround(QAccessibleInterface* object, QAccessible::TextBoundaryType boundary,
                QString (QAccessibleTextInterface::*query)(int, QAccessible::TextBoundaryType, int*,
                                                           int*) const) {
    int start = 0;
    int end = 0;
    benchmark::DoNotOptimize(
        (object->textInterface()->*query)(Middle(object), boundary, &start, &end));
}

std::vector<AtSpiCall> AtSpiCalls() {
    using Text = QAccessibleTextInterface;
    std::vector<AtSpiCall> calls{
        {"Text", "GetCharacterCount", None,
         [](QAccessibleInterface* object) { benchmark::DoNotOptimize(Count(object)); }},
        {"Text", "GetCaretOffset", None,
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(object->textInterface()->cursorPosition());
         }},
        {"Text", "GetText", WholeText,
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(object->textInterface()->text(0, Count(object)));
         }},
        {"Text", "GetCharacterAtOffset", AtMiddle, nullptr},
        {"Text", "GetCharacterExtents",
         [](QAccessibleInterface* object) {
             return QList<QVariant>{Count(object) - 1, 0U};
         },
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(object->textInterface()->characterRect(Count(object) - 1));
         }},
        {"Text", "GetRangeExtents",
         [](QAccessibleInterface*) {
             return QList<QVariant>{0, -1, 0U};
         },
         nullptr},
        {"Text", "GetBoundedRanges",
         [](QAccessibleInterface* object) {
             const QRect box = object->rect();
             return QList<QVariant>{box.x(), box.y(), box.width(), box.height(), 0U, 0U, 0U};
         },
         nullptr},
        {"Text", "GetOffsetAtPoint",
         [](QAccessibleInterface* object) {
             const QPoint centre = object->rect().center();
             return QList<QVariant>{centre.x(), centre.y(), 0U};
         },
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(
                 object->textInterface()->offsetAtPoint(object->rect().center()));
         }},
        {"Text", "GetAttributeRun",
         [](QAccessibleInterface* object) {
             return QList<QVariant>{Middle(object), true};
         },
         [](QAccessibleInterface* object) {
             int start = 0;
             int end = 0;
             benchmark::DoNotOptimize(
                 object->textInterface()->attributes(Middle(object), &start, &end));
         }},
        {"Text", "GetNSelections", None,
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(object->textInterface()->selectionCount());
         }},
        {"Text", "GetSelection", [](QAccessibleInterface*) { return QList<QVariant>{0}; },
         [](QAccessibleInterface* object) {
             int start = 0;
             int end = 0;
             object->textInterface()->selection(0, &start, &end);
             benchmark::DoNotOptimize(start + end);
         }},
        {"Text", "SetSelection",
         [](QAccessibleInterface* object) {
             return QList<QVariant>{0, 0, Count(object)};
         },
         [](QAccessibleInterface* object) {
             object->textInterface()->setSelection(0, 0, Count(object));
         }},
        {"Text", "SetCaretOffset", AtMiddle,
         [](QAccessibleInterface* object) {
             object->textInterface()->setCursorPosition(Middle(object));
         }},
        {"Component", "GetExtents", [](QAccessibleInterface*) { return QList<QVariant>{0U}; },
         [](QAccessibleInterface* object) { benchmark::DoNotOptimize(object->rect()); }},
        {"EditableText", "CopyText", WholeText,
         [](QAccessibleInterface* object) {
             benchmark::DoNotOptimize(object->textInterface()->text(0, Count(object)));
         }},
        {"EditableText", "CutText", WholeText, nullptr},
        {"EditableText", "DeleteText", WholeText, nullptr},
        {"EditableText", "InsertText",
         [](QAccessibleInterface*) {
             return QList<QVariant>{0, QStringLiteral("x"), 1};
         },
         nullptr},
        {"EditableText", "PasteText", [](QAccessibleInterface*) { return QList<QVariant>{0}; },
         nullptr},
        {"EditableText", "SetTextContents",
         [](QAccessibleInterface*) { return QList<QVariant>{QStringLiteral("x")}; }, nullptr},
    };
    const std::pair<const char*,
                    QString (Text::*)(int, QAccessible::TextBoundaryType, int*, int*) const>
        queries[] = {{"GetTextAtOffset", &Text::textAtOffset},
                     {"GetTextBeforeOffset", &Text::textBeforeOffset},
                     {"GetTextAfterOffset", &Text::textAfterOffset}};
    const std::pair<uint, QAccessible::TextBoundaryType> boundaries[] = {
        {0U, QAccessible::CharBoundary},
        {1U, QAccessible::WordBoundary},
        {3U, QAccessible::SentenceBoundary},
        {5U, QAccessible::LineBoundary}};
    for (const auto& [call, query] : queries) {
        for (const auto& [atspi, boundary] : boundaries) {
            calls.push_back({"Text", call,
                             [atspi](QAccessibleInterface* object) {
                                 return QList<QVariant>{Middle(object), atspi};
                             },
                             [boundary, query](QAccessibleInterface* object) {
                                 TextAround(object, boundary, query);
                             }});
        }
    }
    return calls;
}

std::optional<QList<QVariant>> GuardAnswer(const AtSpiCall& call, QAccessibleInterface* object) {
#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
    return ui::GuardAnswer(object, QString::fromLatin1(call.interface),
                           QString::fromLatin1(call.call), call.arguments(object));
#else
    static_cast<void>(call);
    static_cast<void>(object);
    return std::nullopt;
#endif
}

// A call answered by the guard where there is one, or else by the bridge's own work.
void Answer(const AtSpiCall& call, QAccessibleInterface* object) {
    const std::optional<QList<QVariant>> answer = GuardAnswer(call, object);
    if (answer) {
        benchmark::DoNotOptimize(*answer);
    } else if (call.bridge) {
        call.bridge(object);
    } else {
        throw std::runtime_error(std::string(call.call) + " is answered by neither");
    }
}

struct TimedObject {
    const char* name;
    QAccessibleInterface* object;
};

// The median of nine answers, in milliseconds; the call's boundary type, if any, in its name.
double MedianMilliseconds(const AtSpiCall& call, QAccessibleInterface* object) {
    std::vector<double> times;
    for (int run = 0; run < 9; ++run) {
        const Clock::time_point start = Clock::now();
        Answer(call, object);
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::nth_element(times.begin(), times.begin() + 4, times.end());
    return times[4];
}

std::string CallName(const AtSpiCall& call, QAccessibleInterface* object) {
    std::string name = std::string(call.interface) + "." + call.call;
    const QList<QVariant> arguments = call.arguments(object);
    if (name.find("Offset") != std::string::npos && name.find("Text") != std::string::npos &&
        arguments.size() == 2 && arguments.at(1).typeId() == QMetaType::UInt) {
        name += " (boundary " + std::to_string(arguments.at(1).toUInt()) + ")";
    }
    return name;
}

// Every call on the box and on the reply window, each holding a one-line reply of the limit.
std::vector<bench::TableRow> AtSpiRows(WindowUnderTest& subject) {
    subject.server.serve(Shapes().front().reply);
    subject.clickUntilPainted();
    ExpectWholeReplyShown(subject);
    const OpenedWindow opened = OpenReplyWindow(subject.box);
    const TimedObject objects[] = {
        {"result box", QAccessible::queryAccessibleInterface(subject.box)},
        {"reply window", QAccessible::queryAccessibleInterface(opened.window)}};
    std::vector<bench::TableRow> rows;
    for (const AtSpiCall& call : AtSpiCalls()) {
        std::string figures;
        bool met = true;
        for (const TimedObject& timed : objects) {
            const double milliseconds = MedianMilliseconds(call, timed.object);
            figures.append(figures.empty() ? "" : ", ")
                .append(timed.name)
                .append(" ")
                .append(bench::Fixed(milliseconds, 2))
                .append(" ms");
            met = met && milliseconds <= 50.0;
        }
        rows.push_back({CallName(call, objects[0].object), figures, "<= 50 ms", met});
    }
    CloseReplyWindow(opened.window);
    return rows;
}

std::vector<bench::TableRow> Rows(const bench::MedianCollector& medians,
                                  const MemoryFigures& memory,
                                  const std::vector<ShapeMemory>& shapes) {
    const double milliseconds =
        medians.nanoseconds("BM_ReplyAtLimitToPaintedBox/manual_time") / 1e6;
    const double growth = memory.afterMiB / memory.beforeMiB;
    const std::string limit = std::to_string(gateway::MaxReplyBytes) + " bytes";
    std::vector<bench::TableRow> rows{
        {"Reply at the limit (" + limit + "), answer to painted result box",
         bench::Fixed(milliseconds, 1) + " ms", "<= 500 ms", milliseconds <= 500.0},
        {"Peak memory, window after that reply",
         bench::Fixed(memory.afterMiB, 1) + " MiB vs " + bench::Fixed(memory.beforeMiB, 1) +
             " MiB before it: " + bench::Fixed(growth, 2) + "x",
         "<= 3x", growth <= 3.0}};
    for (std::size_t shape = 0; shape < Shapes().size(); ++shape) {
        const double windowMilliseconds =
            medians.nanoseconds(EnterBenchmarkName(Shapes()[shape]) + "/manual_time") / 1e6;
        const ShapeMemory& used = shapes[shape];
        const double added = used.withWindowMiB - used.withReplyMiB;
        const double windowGrowth = added / memory.ownResidentMiB;
        rows.push_back({std::string("Reply of ") + Shapes()[shape].name +
                            ", Enter in the box to painted reply window",
                        bench::Fixed(windowMilliseconds, 1) + " ms", "<= 500 ms",
                        windowMilliseconds <= 500.0});
        std::ostringstream figures;
        figures << bench::Fixed(added, 1) << " MiB more (" << bench::Fixed(used.withReplyMiB, 1)
                << " to " << bench::Fixed(used.withWindowMiB, 1) << " MiB) vs the window's own "
                << bench::Fixed(memory.ownResidentMiB, 1)
                << " MiB: " << bench::Fixed(windowGrowth, 2) << "x";
        rows.push_back(
            {"Memory the reply window takes on it", figures.str(), "<= 3x", windowGrowth <= 3.0});
    }
    return rows;
}

} // namespace

int main(int argc, char** argv) try {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::SetUpApplication();
    WindowUnderTest subject;
    Subject = &subject;
    // First, while the process has seen nothing larger than the window itself.
    const MemoryFigures memory = FirstClickMemory(subject);
    const std::vector<ShapeMemory> shapes = MemoryOfEachShape(subject);

    RegisterShapes();
    bench::MedianCollector medians;
    bench::RunWithMedians(argc, argv, medians);
    bench::PrintTable("Window at the reply limit (medians of 9 repetitions)",
                      Rows(medians, memory, shapes));
    bench::PrintTable("AT-SPI calls at the reply limit, a one-line reply (medians of 9 answers)",
                      AtSpiRows(subject));
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
