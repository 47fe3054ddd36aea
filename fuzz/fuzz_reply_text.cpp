// Property: any bytes under any Content-Type label decode, without a crash, into well-formed
// UTF-16 (every surrogate in a pair).
#include "fuzz_check.h"
#include "gateway/reply_text.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

constexpr std::size_t LongestLabel = 96;

void RequireWellFormed(const std::u16string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (fuzzcheck::IsHighSurrogate(text[i])) {
            fuzzcheck::Require(i + 1 < text.size() && fuzzcheck::IsLowSurrogate(text[i + 1]),
                               "a high surrogate is followed by a low one");
            ++i;
            continue;
        }
        fuzzcheck::Require(!fuzzcheck::IsLowSurrogate(text[i]), "no low surrogate stands alone");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string contentType = input.ConsumeRandomLengthString(LongestLabel);
    const std::string body = input.ConsumeRemainingBytesAsString();
    RequireWellFormed(gateway::DecodeReplyText(body, contentType));
    return 0;
}
