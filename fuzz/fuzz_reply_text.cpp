// Property: any bytes under any Content-Type label decode, without a crash, into well-formed
// UTF-16 (every surrogate in a pair); behind a UTF-32 byte-order mark, into one code point per
// four bytes and one more for a truncated last unit.
#include "fuzz_check.h"
#include "gateway/reply_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::size_t LongestLabel = 96;
constexpr std::size_t Utf32UnitBytes = 4;
// The length is explicit because the marks hold zero bytes: measured as a C string, the big-endian
// one would be empty and match every body.
constexpr std::string_view Utf32LittleEndianMark{"\xFF\xFE\0\0", Utf32UnitBytes};
constexpr std::string_view Utf32BigEndianMark{"\0\0\xFE\xFF", Utf32UnitBytes};

void RequireWellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (fuzzcheck::IsHighSurrogate(text[i])) {
            fuzzcheck::Require(i + 1 < text.size() && fuzzcheck::IsLowSurrogate(text[i + 1]),
                               "a high surrogate is followed by a low one");
            // Steps over the low half, so the check below meets only low surrogates with no high
            // one before them.
            ++i;
            continue;
        }
        fuzzcheck::Require(!fuzzcheck::IsLowSurrogate(text[i]), "no low surrogate stands alone");
    }
}

// A pair counts once, through its high half, which is right only for text that has passed
// RequireWellFormed.
std::size_t CodePointsIn(const std::u16string& text) {
    std::size_t count = 0;
    for (const char16_t unit : text) {
        count += fuzzcheck::IsLowSurrogate(unit) ? 0 : 1;
    }
    return count;
}

void RequireOneCodePointPerUtf32Unit(const std::string& body, const std::u16string& text) {
    // The label plays no part: a body with either mark must meet the count under any Content-Type.
    if (!body.starts_with(Utf32LittleEndianMark) && !body.starts_with(Utf32BigEndianMark)) {
        return;
    }
    const std::size_t unitBytes = body.size() - Utf32UnitBytes;
    // Rounds up: a 10-byte body has 6 bytes after the mark, and (6 + 3) / 4 = 2, one whole unit
    // and one cut short; a bare mark gives 0.
    fuzzcheck::Require(CodePointsIn(text) == (unitBytes + Utf32UnitBytes - 1) / Utf32UnitBytes,
                       "one code point per UTF-32 unit, a truncated one included");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // The label is taken first, at most 96 bytes, and whatever is left, possibly nothing, becomes
    // the body.
    const std::string contentType = input.ConsumeRandomLengthString(LongestLabel);
    const std::string body = input.ConsumeRemainingBytesAsString();
    const std::u16string text = gateway::DecodeReplyText(body, contentType);
    RequireWellFormed(text);
    RequireOneCodePointPerUtf32Unit(body, text);
    return 0;
}
