// Property: the encoded form of any UTF-16 value holds only characters a query may carry
// literally, and a standard query decoder turns it back into the value's UTF-8, with lone
// surrogates as U+FFFD.
#include "fuzz_check.h"
#include "gateway/request_url.h"

#include <httplib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view LiteralPunctuation = "-._~!$'()*,:@/";
constexpr char32_t ReplacementCharacter = U'\uFFFD';

bool IsAsciiAlphanumeric(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void RequireOnlyAllowedCharacters(const std::string& encoded) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            fuzzcheck::Require(i + 2 < encoded.size() && IsUpperHexDigit(encoded[i + 1]) &&
                                   IsUpperHexDigit(encoded[i + 2]),
                               "an escape is % and two upper-case hex digits");
            i += 2;
            continue;
        }
        fuzzcheck::Require(IsAsciiAlphanumeric(c) ||
                               LiteralPunctuation.find(c) != std::string_view::npos,
                           "only letters, digits and safe punctuation travel literally");
    }
}

void AppendUtf8(std::string& out, char32_t cp) {
    const auto byte = [&out](char32_t value) { out += static_cast<char>(value); };
    if (cp < 0x80) {
        byte(cp);
    } else if (cp < 0x800) {
        byte(0xC0 | (cp >> 6));
        byte(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        byte(0xE0 | (cp >> 12));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    } else {
        byte(0xF0 | (cp >> 18));
        byte(0x80 | ((cp >> 12) & 0x3F));
        byte(0x80 | ((cp >> 6) & 0x3F));
        byte(0x80 | (cp & 0x3F));
    }
}

// The UTF-8 a server should see: surrogate pairs joined, unpaired surrogates as U+FFFD.
std::string ExpectedUtf8(const std::u16string& value) {
    std::string utf8;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char16_t unit = value[i];
        if (fuzzcheck::IsHighSurrogate(unit) && i + 1 < value.size() &&
            fuzzcheck::IsLowSurrogate(value[i + 1])) {
            const char16_t low = value[++i];
            AppendUtf8(utf8,
                       0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{low} - 0xDC00));
        } else if (fuzzcheck::IsHighSurrogate(unit) || fuzzcheck::IsLowSurrogate(unit)) {
            AppendUtf8(utf8, ReplacementCharacter);
        } else {
            AppendUtf8(utf8, unit);
        }
    }
    return utf8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string value =
        fuzzcheck::CodeUnitsOf({reinterpret_cast<const char*>(data), size});
    const std::string encoded = gateway::EncodeQueryValue(value);
    RequireOnlyAllowedCharacters(encoded);
    fuzzcheck::Require(httplib::detail::decode_url(encoded, true) == ExpectedUtf8(value),
                       "the query decoder gives back the value");
    return 0;
}
