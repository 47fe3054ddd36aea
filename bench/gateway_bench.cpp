// Cost of the gateway library, each figure against a reference measured in the same run.
#include "bench_table.h"
#include "gateway/gateway_client.h"
#include "gateway/reply_text.h"
#include "gateway/unicode_hex.h"
#include "loopback_server.h"
#include "sample_replies.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// HexRows holds the last length to the speed targets and looks up 3277 and 32767 by value, so both
// must stay in the list and the largest must stay last.
constexpr std::array<std::int64_t, 5> HexLengths{1, 160, 1000, 3277, 32767};

// Every code unit value occurs, so no digit is favoured.
std::u16string TextOfLength(std::int64_t length) {
    std::u16string text(static_cast<std::size_t>(length), u'\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The product is cut to 16 bits: i = 1 gives 40503, i = 2 gives 81006 - 65536 = 15470. As
        // 40503 is odd, no value repeats within 65536 units.
        text[i] = static_cast<char16_t>(i * 40503u);
    }
    return text;
}

void BM_EncodeUnicodeHex(benchmark::State& state) {
    const std::u16string text = TextOfLength(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway::EncodeUnicodeHex(text));
    }
}

// The plain way: one snprintf("%04X") per code unit.
std::u16string SnprintfHex(const std::u16string& text) {
    std::u16string hex;
    hex.reserve(text.size() * 4);
    // Four digits and the terminating NUL that snprintf writes. A code unit is at most FFFF, so
    // the group never overflows, and only the four digits are appended.
    std::array<char, 5> group{};
    for (const char16_t unit : text) {
        std::snprintf(group.data(), group.size(), "%04X", static_cast<unsigned>(unit));
        hex.append(group.begin(), group.begin() + 4);
    }
    return hex;
}

void BM_SnprintfHex(benchmark::State& state) {
    const std::u16string text = TextOfLength(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(SnprintfHex(text));
    }
}

// Each Arg becomes a run of its own, named family/length, for example BM_SnprintfHex/160. HexName
// rebuilds the same name for the lookup.
void HexLengthArguments(benchmark::internal::Benchmark* benchmark) {
    for (const std::int64_t length : HexLengths) {
        benchmark->Arg(length);
    }
}

BENCHMARK(BM_EncodeUnicodeHex)->Apply(HexLengthArguments);
BENCHMARK(BM_SnprintfHex)->Apply(HexLengthArguments);

std::unique_ptr<testsupport::LoopbackServer> MakeCreditServer() {
    auto server = std::make_unique<testsupport::LoopbackServer>();
    server->setReply({200, "credit 1000"});
    return server;
}

// One in-process loopback server for both round trips, so they meet the same peer.
testsupport::LoopbackServer& CreditServer() {
    // Built on first use and kept until the program exits. Both round trips ask for its URL before
    // their timed loops, so starting the server is not part of any figure.
    static const std::unique_ptr<testsupport::LoopbackServer> server = MakeCreditServer();
    return *server;
}

void BM_GatewayCreditRoundTrip(benchmark::State& state) {
    const gateway::GatewayClient client(CreditServer().baseUrl());
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            client.f_getusercredit({.username = u"bench", .password = u"secret"}));
    }
}

// libcurl may deliver the body in several pieces, none NUL-terminated, hence the append with a
// length. Returning any other count than the bytes received would make the transfer fail.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// The least a client can do: a fresh easy handle and one GET of the same URL.
void BM_BareCurlRoundTrip(benchmark::State& state) {
    const std::string url =
        CreditServer().baseUrl() + "/zibweb/f_getusercredit.aspx?username=bench&password=secret";
    // Called before the loop so that the library's global set-up is not charged to the first
    // iteration.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    for (auto _ : state) {
        std::string body;
        // Declared after body, so it is destroyed first and the handle never outlives the string
        // it writes to. Both creation and clean-up fall inside the timed iteration, so no
        // connection is carried over to the next one.
        const std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
        curl_easy_setopt(handle.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &KeepBody);
        curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &body);
        if (curl_easy_perform(handle.get()) != CURLE_OK) {
            // SkipWithError only marks the run as failed; it does not leave the loop, so the break
            // must follow.
            state.SkipWithError("the bare GET failed");
            break;
        }
        benchmark::DoNotOptimize(body);
    }
}

// Iterations are counted by wall-clock time, since the benchmark thread spends much of a round
// trip waiting and its CPU time would leave that out. This also adds /real_time to the names,
// which RoundTripRow must include.
BENCHMARK(BM_GatewayCreditRoundTrip)->UseRealTime();
BENCHMARK(BM_BareCurlRoundTrip)->UseRealTime();

void BM_DecodeUtf8Reply(benchmark::State& state) {
    const std::string body = bench::Utf8Reply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway::DecodeReplyText(body, "text/plain; charset=utf-8"));
    }
}

void BM_DecodeLatin1Reply(benchmark::State& state) {
    const std::string body = bench::Latin1Reply();
    for (auto _ : state) {
        benchmark::DoNotOptimize(gateway::DecodeReplyText(body, "text/plain; charset=ISO-8859-1"));
    }
}

BENCHMARK(BM_DecodeUtf8Reply);
BENCHMARK(BM_DecodeLatin1Reply);
// Registered under the text as written here, so DecodeRow has to ask for bench::MemcpyMiB with its
// namespace.
BENCHMARK(bench::MemcpyMiB);

std::string HexName(const char* family, std::int64_t length) {
    return std::string(family) + "/" + std::to_string(length);
}

std::vector<bench::TableRow> HexRows(const bench::MedianCollector& medians) {
    std::vector<bench::TableRow> rows;
    for (const std::int64_t length : HexLengths) {
        const double ours = medians.nanoseconds(HexName("BM_EncodeUnicodeHex", length));
        const double plain = medians.nanoseconds(HexName("BM_SnprintfHex", length));
        const double perUnit = ours / static_cast<double>(length);
        const double speedUp = plain / ours;
        const bool atLimit = length == HexLengths.back();
        rows.push_back({"EncodeUnicodeHex, n = " + std::to_string(length),
                        bench::Fixed(perUnit, 3) + " ns/unit; " + bench::Fixed(speedUp, 1) +
                            "x faster than snprintf",
                        atLimit ? "< 1 ns/unit, >= 5x" : "(report)",
                        !atLimit || (perUnit < 1.0 && speedUp >= 5.0)});
    }
    // 32767 units are about ten times 3277, so linear work gives a growth near 10 and quadratic
    // work one near 100. The bound of 12 leaves some room for noise.
    const double growth = medians.nanoseconds(HexName("BM_EncodeUnicodeHex", 32767)) /
                          medians.nanoseconds(HexName("BM_EncodeUnicodeHex", 3277));
    rows.push_back({"EncodeUnicodeHex, n = 32767 vs n = 3277",
                    bench::Fixed(growth, 2) + "x the time", "<= 12x (linear)", growth <= 12.0});
    return rows;
}

// Medians arrive in nanoseconds and are shown in microseconds: 105000 against 100000 prints as
// 105.0 us vs 100.0 us and 1.050x, which meets the target.
bench::TableRow RoundTripRow(const bench::MedianCollector& medians) {
    const double ours = medians.nanoseconds("BM_GatewayCreditRoundTrip/real_time");
    const double bare = medians.nanoseconds("BM_BareCurlRoundTrip/real_time");
    const double ratio = ours / bare;
    return {"f_getusercredit round trip, loopback",
            bench::Fixed(ours / 1000, 1) + " us vs bare GET " + bench::Fixed(bare / 1000, 1) +
                " us: " + bench::Fixed(ratio, 3) + "x",
            "<= 1.10x bare GET", ratio <= 1.10};
}

// Only the absolute time decides whether the target is met, 50e6 ns being 50 ms. The memcpy ratio
// is shown for scale: 5e6 ns against a copy of 50000 ns reads 5.00 ms and 100x.
bench::TableRow DecodeRow(const bench::MedianCollector& medians, const std::string& measure,
                          const std::string& name) {
    const double ours = medians.nanoseconds(name);
    const double copy = medians.nanoseconds("bench::MemcpyMiB");
    return {measure,
            bench::Fixed(ours / 1e6, 2) + " ms; " + bench::Fixed(ours / copy, 0) +
                "x memcpy of the bytes",
            "< 50 ms", ours < 50e6};
}

} // namespace

int main(int argc, char** argv) try {
    bench::MedianCollector medians;
    bench::RunWithMedians(argc, argv, medians);
    // The rows need medians from the complete set of benchmarks, so a filtered run that skips one
    // of them throws here and prints no table.
    std::vector<bench::TableRow> rows = HexRows(medians);
    rows.push_back(RoundTripRow(medians));
    rows.push_back(DecodeRow(medians, "Decode 1 MiB UTF-8 reply", "BM_DecodeUtf8Reply"));
    rows.push_back(DecodeRow(medians, "Decode 1 MiB ISO-8859-1 reply", "BM_DecodeLatin1Reply"));
    bench::PrintTable("Gateway library (medians of 9 repetitions)", rows);
    // A missed target shows as NO in the table but does not change the exit status; only an
    // exception gives 1.
    return 0;
} catch (const std::exception& error) {
    std::cerr << "benchmark failed: " << error.what() << "\n";
    return 1;
}
