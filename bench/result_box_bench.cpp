// Cost of showing a 1 MiB reply in a result box of the real window, on the offscreen platform,
// against a plain memcpy of the reply's bytes.
#include "bench_table.h"
#include "gateway/reply_text.h"
#include "main_window.h"
#include "sample_replies.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

#include <array>
#include <exception>
#include <iostream>
#include <string>

namespace {

ui::frmMain* Window = nullptr;

// Two different replies in turn, so that no call finds its text already in place.
std::array<std::u16string, 2> AlternatingReplies() {
    const std::u16string reply =
        gateway::DecodeReplyText(bench::Utf8Reply(), "text/plain; charset=utf-8");
    std::u16string variant = reply;
    variant.front() = u'9';
    return {reply, variant};
}

void BM_ResultBoxTakesMiBReply(benchmark::State& state) {
    auto* box = Window->findChild<QLineEdit*>(QStringLiteral("txtf_getusercredit"));
    if (box == nullptr) {
        state.SkipWithError("the window has no txtf_getusercredit");
        return;
    }
    const std::array<std::u16string, 2> replies = AlternatingReplies();
    std::size_t turn = 0;
    for (auto _ : state) {
        // As the window shows a reply: the text, the start of it in view, then one paint.
        box->setText(QString::fromStdU16String(replies[turn]));
        box->setCursorPosition(0);
        box->repaint();
        turn ^= 1;
    }
}

BENCHMARK(BM_ResultBoxTakesMiBReply);
BENCHMARK(bench::MemcpyMiB);

} // namespace

int main(int argc, char** argv) try {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::frmMain window;
    window.show();
    QApplication::processEvents();
    Window = &window;

    bench::MedianCollector medians;
    bench::RunWithMedians(argc, argv, medians);
    const double ours = medians.nanoseconds("BM_ResultBoxTakesMiBReply");
    const double copy = medians.nanoseconds("bench::MemcpyMiB");
    bench::PrintTable("Window (medians of 9 repetitions)",
                      {{"1 MiB UTF-8 reply into a result box",
                        bench::Fixed(ours / 1e6, 2) + " ms; " + bench::Fixed(ours / copy, 0) +
                            "x memcpy of the bytes",
                        "< 50 ms", ours < 50e6}});
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
