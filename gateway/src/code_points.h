#pragma once

// Code points and their UTF-16 and UTF-8 forms, for the encoders and decoders of the library.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace gateway {

inline constexpr char32_t ReplacementCharacter = U'\uFFFD';

constexpr bool IsHighSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

constexpr bool IsLowSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// What every Unicode encoding form can carry: a code point that is no surrogate.
constexpr bool IsScalarValue(char32_t codePoint) {
    return codePoint <= 0x10FFFF && !IsHighSurrogate(codePoint) && !IsLowSurrogate(codePoint);
}

// Reads the code point starting at text[i] and advances i past it; a lone surrogate reads as
// U+FFFD, since no other encoding form can carry it.
inline char32_t NextCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i])) {
        const char16_t low = text[i++];
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(low) - 0xDC00);
    }
    return IsHighSurrogate(unit) || IsLowSurrogate(unit) ? ReplacementCharacter : unit;
}

// Appends a scalar value as one code unit or as a surrogate pair.
inline void AppendUtf16(std::u16string& out, char32_t codePoint) {
    if (codePoint < 0x10000) {
        out += static_cast<char16_t>(codePoint);
        return;
    }
    codePoint -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
    out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
}

struct Utf8Bytes {
    std::array<std::uint8_t, 4> bytes{};
    std::size_t size = 0;
};

// The one to four bytes of a scalar value in UTF-8.
constexpr Utf8Bytes EncodeUtf8(char32_t codePoint) {
    const auto byte = [](char32_t value) { return static_cast<std::uint8_t>(value); };
    const auto continuation = [&byte](char32_t value) { return byte(0x80 | (value & 0x3F)); };
    if (codePoint < 0x80) {
        return {{byte(codePoint)}, 1};
    }
    if (codePoint < 0x800) {
        return {{byte(0xC0 | (codePoint >> 6)), continuation(codePoint)}, 2};
    }
    if (codePoint < 0x10000) {
        return {
            {byte(0xE0 | (codePoint >> 12)), continuation(codePoint >> 6), continuation(codePoint)},
            3};
    }
    return {{byte(0xF0 | (codePoint >> 18)), continuation(codePoint >> 12),
             continuation(codePoint >> 6), continuation(codePoint)},
            4};
}

} // namespace gateway
