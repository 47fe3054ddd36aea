// Property: the sandbox's head reader gives the same head, refusal included, for the same bytes
// however they are split; it reports the end exactly at the head's empty line (RFC 9112, 2.2:
// LF ends a line, a CR just before it belongs to the line end), or once ReadHeadLimit bytes have
// come without one, and takes nothing past it; and a head it does not refuse has its target in
// origin form or asterisk form.
#include "fuzz_check.h"
#include "sandbox/request_head.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sandbox::ReadHeadLimit;

// Heads near the reader's limits are too long to reach by mutation, so a marker byte stretches
// the input by a run of one byte, about as long as one of them, inserted at a chosen point. A
// whole byte, not a bit, keeps such slow runs rare.
constexpr std::uint8_t StretchMarker = 0xA5;
constexpr std::array<std::size_t, 3> StretchLengths{sandbox::RequestLineLimit,
                                                    sandbox::KeptHeadLimit, ReadHeadLimit};
constexpr std::size_t StretchSlack = 4;
constexpr std::size_t MostCuts = 8;

// A run of one byte, to insert at a point of the bytes: `at` is taken modulo their length + 1.
struct Run {
    std::size_t length = 0;
    std::uint32_t at = 0;
    char byte = '\0';
};

struct Input {
    std::string bytes;
    std::vector<std::size_t> cuts; // ascending offsets into bytes
};

ZIBSMS_NO_COVERAGE Run RunFrom(FuzzedDataProvider& input) {
    if (input.ConsumeIntegral<std::uint8_t>() != StretchMarker) {
        return {};
    }
    const std::size_t near = input.PickValueInArray(StretchLengths);
    const auto length = input.ConsumeIntegralInRange(near - StretchSlack, near + StretchSlack);
    return {length, input.ConsumeIntegral<std::uint32_t>(), input.ConsumeIntegral<char>()};
}

ZIBSMS_NO_COVERAGE Input InputFrom(FuzzedDataProvider& input) {
    const Run run = RunFrom(input);
    std::vector<std::uint32_t> points(input.ConsumeIntegralInRange<std::size_t>(0, MostCuts));
    for (std::uint32_t& point : points) {
        point = input.ConsumeIntegral<std::uint32_t>();
    }
    Input result{input.ConsumeRemainingBytesAsString(), {}};
    result.bytes.insert(run.at % (result.bytes.size() + 1), run.length, run.byte);
    for (const std::uint32_t point : points) {
        result.cuts.push_back(point % (result.bytes.size() + 1));
    }
    std::sort(result.cuts.begin(), result.cuts.end());
    return result;
}

// Where the head ends: just past the first empty line after the request line, found by
// searching for a line end followed at once by another; npos when the bytes hold none.
ZIBSMS_NO_COVERAGE std::size_t HeadEnd(std::string_view bytes) {
    const std::size_t requestLineEnd = bytes.find('\n');
    if (requestLineEnd == std::string_view::npos) {
        return std::string_view::npos;
    }
    std::size_t end = std::string_view::npos;
    for (const std::string_view emptyLine :
         {std::string_view("\n\n"), std::string_view("\n\r\n")}) {
        const std::size_t found = bytes.find(emptyLine, requestLineEnd);
        if (found != std::string_view::npos) {
            end = std::min(end, found + emptyLine.size());
        }
    }
    return end;
}

// A reader fed the first `fed` bytes has ended exactly when they reach the head's end or the read
// limit, and has taken nothing past it.
ZIBSMS_NO_COVERAGE void RequireEndAt(const sandbox::HeadReader& reader, bool ended, std::size_t fed,
                                     std::size_t headEnd) {
    const std::size_t stop = std::min(headEnd, ReadHeadLimit);
    fuzzcheck::Require(!ended || fed >= stop,
                       "no end is told before the empty line, unless the read limit came first");
    fuzzcheck::Require(ended || fed < stop, "the end is told once the empty line has come");
    fuzzcheck::Require(reader.taken() == std::min(fed, stop), "nothing past the end is taken");
}

ZIBSMS_NO_COVERAGE bool SameHead(const sandbox::RequestHead& a, const sandbox::RequestHead& b) {
    const bool sameRefusal = a.refusal.has_value() == b.refusal.has_value() &&
                             (!a.refusal || (a.refusal->status == b.refusal->status &&
                                             a.refusal->body == b.refusal->body));
    return sameRefusal && a.method == b.method && a.target == b.target && a.path == b.path &&
           a.query == b.query && a.version == b.version && a.fields == b.fields;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider provider(data, size);
    const Input input = InputFrom(provider);
    const std::string_view bytes = input.bytes;
    const std::size_t headEnd = HeadEnd(bytes);

    sandbox::HeadReader whole;
    RequireEndAt(whole, whole.take(bytes), bytes.size(), headEnd);

    sandbox::HeadReader split;
    std::size_t fed = 0;
    for (const std::size_t cut : input.cuts) {
        RequireEndAt(split, split.take(bytes.substr(fed, cut - fed)), cut, headEnd);
        fed = cut;
    }
    RequireEndAt(split, split.take(bytes.substr(fed)), bytes.size(), headEnd);

    const sandbox::RequestHead head = whole.head();
    fuzzcheck::Require(SameHead(head, split.head()), "the same head however the bytes are split");
    fuzzcheck::Require(head.refusal || head.target.starts_with('/') || head.target == "*",
                       "an accepted target is in origin or asterisk form");
    return 0;
}
