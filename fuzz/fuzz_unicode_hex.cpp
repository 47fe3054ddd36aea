// Property: a text either has no hex form, exactly when it is empty or longer than the limit,
// or becomes 4 x n upper-case hex digits that read back as the text's code units.
#include "fuzz_check.h"
#include "gateway/unicode_hex.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using gateway::MaxUnicodeHexUnits;

// Texts near the limit are too long to reach by mutation, so a marker byte stretches the input
// by repetition to a length around it. A whole byte, not a bit, keeps such slow runs rare.
constexpr std::uint8_t StretchMarker = 0xA5;

ZIBSMS_NO_COVERAGE std::u16string TextFrom(FuzzedDataProvider& input) {
    const bool stretch = input.ConsumeIntegral<std::uint8_t>() == StretchMarker;
    const auto stretchedLength =
        input.ConsumeIntegralInRange<std::size_t>(MaxUnicodeHexUnits - 4, MaxUnicodeHexUnits + 4);
    const std::u16string units = fuzzcheck::CodeUnitsOf(input.ConsumeRemainingBytesAsString());
    if (!stretch || units.empty()) {
        return units;
    }
    std::u16string text;
    text.reserve(stretchedLength);
    while (text.size() < stretchedLength) {
        text.append(units, 0, stretchedLength - text.size());
    }
    return text;
}

ZIBSMS_NO_COVERAGE int HexDigitValue(char16_t digit) {
    if (digit >= u'0' && digit <= u'9') {
        return digit - u'0';
    }
    if (digit >= u'A' && digit <= u'F') {
        return digit - u'A' + 10;
    }
    return -1;
}

ZIBSMS_NO_COVERAGE void RequireHexFormOf(const std::u16string& text, const std::u16string& hex) {
    fuzzcheck::Require(hex.size() == 4 * text.size(), "four digits per code unit");
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned unit = 0;
        for (std::size_t d = 0; d < 4; ++d) {
            const int value = HexDigitValue(hex[4 * i + d]);
            fuzzcheck::Require(value >= 0, "only upper-case hex digits");
            unit = (unit << 4) | static_cast<unsigned>(value);
        }
        fuzzcheck::Require(unit == text[i], "each group reads back as its code unit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::u16string text = TextFrom(input);
    const auto hex = gateway::EncodeUnicodeHex(text);
    const bool encodable = !text.empty() && text.size() <= MaxUnicodeHexUnits;
    fuzzcheck::Require(hex.has_value() == encodable, "fails exactly at the limits");
    if (hex) {
        RequireHexFormOf(text, *hex);
    }
    return 0;
}
