#include "gateway/reply_text.h"

#include "ascii_text.h"
#include "code_points.h"
#include "legacy_charset.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

namespace gateway {
namespace {

using namespace std::string_view_literals;

enum class Charset {
    Utf8,
    Utf16LittleEndian,
    Utf16BigEndian,
    Utf32LittleEndian,
    Utf32BigEndian,
    Other
};

// A byte-order mark or a label, and the charset it names.
struct CharsetName {
    std::string_view name;
    Charset charset;
};

// UTF-32LE's mark starts with UTF-16LE's, so the longer marks are tested first.
constexpr std::array<CharsetName, 5> ByteOrderMarks{{
    {"\xFF\xFE\0\0"sv, Charset::Utf32LittleEndian},
    {"\0\0\xFE\xFF"sv, Charset::Utf32BigEndian},
    {"\xEF\xBB\xBF"sv, Charset::Utf8},
    {"\xFF\xFE"sv, Charset::Utf16LittleEndian},
    {"\xFE\xFF"sv, Charset::Utf16BigEndian},
}};

// The labels decoded here rather than by the platform's converter; no label at all means UTF-8.
constexpr std::array<CharsetName, 9> LabelledCharsets{{
    {""sv, Charset::Utf8},
    {"utf-8"sv, Charset::Utf8},
    {"utf8"sv, Charset::Utf8},
    // Markless "utf-16" is little-endian, as browsers (WHATWG) and servers have it, not RFC 2781.
    {"utf-16"sv, Charset::Utf16LittleEndian},
    {"utf-16le"sv, Charset::Utf16LittleEndian},
    {"utf-16be"sv, Charset::Utf16BigEndian},
    // Big-endian without a mark, as the Unicode Standard and iconv read it.
    {"utf-32"sv, Charset::Utf32BigEndian},
    {"utf-32le"sv, Charset::Utf32LittleEndian},
    {"utf-32be"sv, Charset::Utf32BigEndian},
}};

struct DetectedCharset {
    Charset charset;
    std::string name;      // for Other: the label to hand to the platform's converter
    std::size_t skipBytes; // length of a byte-order mark
};

std::uint8_t ByteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return gateway::AsciiLower(c); });
    return lower;
}

// One parameter of a Content-Type value, its value with any quoting undone.
struct MediaTypeParameter {
    std::string_view name;
    std::string value;
};

// Reads a quoted-string (RFC 9110, 5.6.4) that starts at `at`, undoing its backslash escapes,
// and moves `at` past it; an unterminated one runs to the end.
std::string ReadQuotedString(std::string_view text, std::size_t& at) {
    std::string value;
    for (++at; at < text.size() && text[at] != '"'; ++at) {
        if (text[at] == '\\' && at + 1 < text.size()) {
            ++at;
        }
        value += text[at];
    }
    ++at; // the closing quote
    return value;
}

// Reads the parameter that starts at `at` (after its ';') and moves `at` to the next ';', so that
// a ';' or "charset=" inside a quoted value stays part of that value.
MediaTypeParameter ReadParameter(std::string_view text, std::size_t& at) {
    const std::size_t nameEnd = std::min(text.find_first_of("=;", at), text.size());
    MediaTypeParameter parameter{TrimSpaces(text.substr(at, nameEnd - at)), {}};
    at = nameEnd;
    if (at == text.size() || text[at] == ';') {
        return parameter;
    }
    at = std::min(text.find_first_not_of(" \t", at + 1), text.size());
    if (at < text.size() && text[at] == '"') {
        parameter.value = ReadQuotedString(text, at);
        at = std::min(text.find(';', at), text.size());
    } else {
        const std::size_t valueEnd = std::min(text.find(';', at), text.size());
        parameter.value = TrimSpaces(text.substr(at, valueEnd - at));
        at = valueEnd;
    }
    return parameter;
}

// The charset parameter of a Content-Type value, lower-cased, without quotes; empty if absent.
std::string CharsetLabel(std::string_view contentType) {
    std::size_t at = contentType.find(';');
    while (at < contentType.size()) {
        ++at; // the ';'
        const MediaTypeParameter parameter = ReadParameter(contentType, at);
        if (AsciiLower(parameter.name) == "charset") {
            return AsciiLower(parameter.value);
        }
    }
    return {};
}

DetectedCharset DetectCharset(std::string_view body, std::string_view contentType) {
    for (const CharsetName& mark : ByteOrderMarks) {
        if (body.starts_with(mark.name)) {
            return {mark.charset, {}, mark.name.size()};
        }
    }
    std::string label = CharsetLabel(contentType);
    for (const CharsetName& known : LabelledCharsets) {
        if (label == known.name) {
            return {known.charset, {}, 0};
        }
    }
    return {Charset::Other, std::move(label), 0};
}

// Decodes UTF-8, replacing each maximal ill-formed subsequence with one U+FFFD.
std::u16string DecodeUtf8(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t lead = ByteAt(bytes, i++);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            continue;
        }
        int needed = 0;
        char32_t cp = 0;
        std::uint8_t low = 0x80;
        std::uint8_t high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            needed = 1;
            cp = lead & 0x1Fu;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            needed = 2;
            cp = lead & 0x0Fu;
            low = lead == 0xE0 ? 0xA0 : 0x80;
            high = lead == 0xED ? 0x9F : 0xBF;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            needed = 3;
            cp = lead & 0x07u;
            low = lead == 0xF0 ? 0x90 : 0x80;
            high = lead == 0xF4 ? 0x8F : 0xBF;
        } else {
            AppendUtf16(out, ReplacementCharacter);
            continue;
        }
        for (; needed > 0 && i < bytes.size(); --needed, ++i) {
            const std::uint8_t next = ByteAt(bytes, i);
            if (next < low || next > high) {
                break;
            }
            cp = (cp << 6) | (next & 0x3Fu);
            low = 0x80;
            high = 0xBF;
        }
        AppendUtf16(out, needed > 0 ? ReplacementCharacter : cp);
    }
    return out;
}

enum class ByteOrder { LittleEndian, BigEndian };

// The code unit of the given width, in bytes, at the given offset.
char32_t UnitAt(std::string_view bytes, std::size_t offset, std::size_t width, ByteOrder order) {
    char32_t unit = 0;
    for (std::size_t k = 0; k < width; ++k) {
        const std::size_t byte =
            order == ByteOrder::BigEndian ? offset + k : offset + width - 1 - k;
        unit = (unit << 8) | ByteAt(bytes, byte);
    }
    return unit;
}

// Decodes UTF-16 of the given byte order; unpaired surrogates and an odd last byte become U+FFFD.
std::u16string DecodeUtf16(std::string_view bytes, ByteOrder order) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t u = 0; u < units.size(); ++u) {
        units[u] = static_cast<char16_t>(UnitAt(bytes, 2 * u, 2, order));
    }
    std::u16string out;
    out.reserve(units.size() + 1);
    for (std::size_t u = 0; u < units.size();) {
        AppendUtf16(out, NextCodePoint(units, u));
    }
    if (bytes.size() % 2 != 0) {
        AppendUtf16(out, ReplacementCharacter);
    }
    return out;
}

// Decodes UTF-32 of the given byte order; units that are no scalar value and a truncated last
// unit become U+FFFD.
std::u16string DecodeUtf32(std::string_view bytes, ByteOrder order) {
    std::u16string out;
    out.reserve(bytes.size() / 4 + 1);
    for (std::size_t offset = 0; offset + 4 <= bytes.size(); offset += 4) {
        const char32_t unit = UnitAt(bytes, offset, 4, order);
        AppendUtf16(out, IsScalarValue(unit) ? unit : ReplacementCharacter);
    }
    if (bytes.size() % 4 != 0) {
        AppendUtf16(out, ReplacementCharacter);
    }
    return out;
}

// A label this platform's converter doesn't know falls back to UTF-8.
std::u16string DecodeLabelled(std::string_view bytes, const std::string& label) {
    if (auto text = DecodeLegacyCharset(bytes, label)) {
        return *std::move(text);
    }
    return DecodeUtf8(bytes);
}

} // namespace

std::u16string DecodeReplyText(std::string_view body, std::string_view contentType) {
    const DetectedCharset detected = DetectCharset(body, contentType);
    const std::string_view payload = body.substr(detected.skipBytes);
    switch (detected.charset) {
    case Charset::Utf16LittleEndian:
        return DecodeUtf16(payload, ByteOrder::LittleEndian);
    case Charset::Utf16BigEndian:
        return DecodeUtf16(payload, ByteOrder::BigEndian);
    case Charset::Utf32LittleEndian:
        return DecodeUtf32(payload, ByteOrder::LittleEndian);
    case Charset::Utf32BigEndian:
        return DecodeUtf32(payload, ByteOrder::BigEndian);
    case Charset::Other:
        return DecodeLabelled(payload, detected.name);
    case Charset::Utf8:
        break;
    }
    return DecodeUtf8(payload);
}

} // namespace gateway
