// Property: the encoded form of any UTF-16 value holds only characters that RFC 3986 lets a query
// carry literally and that form decoders leave alone, and cpp-httplib's query decoder turns it
// back into the value's UTF-8 as iconv converts it, with lone surrogates as U+FFFD.
#include "fuzz_check.h"
#include "gateway/request_url.h"

#include <httplib.h>
#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

// RFC 3986, 2.3: unreserved = ALPHA / DIGIT / "-" / "." / "_" / "~".
bool IsUnreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("-._~").find(c) != std::string_view::npos;
}

// RFC 3986, 3.4: query = *( pchar / "/" / "?" ), and 3.3: pchar = unreserved / pct-encoded /
// sub-delims / ":" / "@", with 2.2: sub-delims = "!" / "$" / "&" / "'" / "(" / ")" / "*" / "+" /
// "," / ";" / "=".
bool QueryMayHoldLiterally(char c) {
    return IsUnreserved(c) || std::string_view("!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

// What a form decoder reads as structure ("&" and "=") or as a space ("+"); "#" ends the query
// and "%" starts an escape, neither of which the query grammar lets stand literally anyway.
bool FormDecodersAlter(char c) {
    return std::string_view("&=+").find(c) != std::string_view::npos;
}

bool IsUpperHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

void RequireOnlyAllowedCharacters(const std::string& encoded) {
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        const char c = encoded[i];
        if (c == '%') {
            // RFC 3986, 2.1: pct-encoded = "%" HEXDIG HEXDIG, upper case preferred.
            fuzzcheck::Require(i + 2 < encoded.size() && IsUpperHexDigit(encoded[i + 1]) &&
                                   IsUpperHexDigit(encoded[i + 2]),
                               "an escape is % and two upper-case hex digits");
            i += 2;
            continue;
        }
        fuzzcheck::Require(
            QueryMayHoldLiterally(c) && !FormDecodersAlter(c),
            "only what a query holds literally and form decoders keep travels as is");
    }
}

// The value with every surrogate that has no partner replaced by U+FFFD, which UTF-8 can carry.
std::u16string WithLoneSurrogatesReplaced(std::u16string value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (fuzzcheck::IsHighSurrogate(value[i]) && i + 1 < value.size() &&
            fuzzcheck::IsLowSurrogate(value[i + 1])) {
            ++i;
        } else if (fuzzcheck::IsHighSurrogate(value[i]) || fuzzcheck::IsLowSurrogate(value[i])) {
            value[i] = u'\uFFFD';
        }
    }
    return value;
}

// Well-formed UTF-16 as UTF-8, converted by glibc's iconv rather than by code of this project.
std::string Utf8ByIconv(const std::u16string& value) {
    static const iconv_t converter = iconv_open("UTF-8", "UTF-16LE");
    fuzzcheck::Require(converter != reinterpret_cast<iconv_t>(-1), "iconv converts UTF-16LE");
    std::string input;
    for (const char16_t unit : value) {
        input += static_cast<char>(unit & 0xFF);
        input += static_cast<char>(unit >> 8);
    }
    std::string utf8(3 * value.size(), '\0'); // no code unit takes more than three bytes
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    fuzzcheck::Require(iconv(converter, &in, &inLeft, &out, &outLeft) == 0,
                       "iconv converts well-formed UTF-16 whole");
    utf8.resize(utf8.size() - outLeft);
    return utf8;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::u16string value =
        fuzzcheck::CodeUnitsOf({reinterpret_cast<const char*>(data), size});
    const std::string encoded = gateway::EncodeQueryValue(value);
    RequireOnlyAllowedCharacters(encoded);
    fuzzcheck::Require(httplib::detail::decode_url(encoded, true) ==
                           Utf8ByIconv(WithLoneSurrogatesReplaced(value)),
                       "the query decoder gives back the value");
    return 0;
}
