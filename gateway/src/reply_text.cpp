#include "gateway/reply_text.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>

namespace gateway {
namespace {

constexpr char16_t ReplacementCharacter = u'\uFFFD';

enum class Charset { Utf8, Utf16LittleEndian, Utf16BigEndian, Other };

struct DetectedCharset {
    Charset charset;
    std::string name;      // for Other: the label to hand to iconv
    std::size_t skipBytes; // length of a byte-order mark
};

std::uint8_t ByteAt(std::string_view bytes, std::size_t i) {
    return static_cast<std::uint8_t>(bytes[i]);
}

void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
        return;
    }
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
}

std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return lower;
}

std::string_view TrimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The charset parameter of a Content-Type value, lower-cased, without quotes; empty if absent.
std::string CharsetLabel(std::string_view contentType) {
    std::size_t start = contentType.find(';');
    while (start != std::string_view::npos) {
        const std::size_t end = contentType.find(';', start + 1);
        const std::string_view parameter = TrimSpaces(contentType.substr(
            start + 1, end == std::string_view::npos ? std::string_view::npos : end - start - 1));
        const std::size_t equals = parameter.find('=');
        if (equals != std::string_view::npos &&
            AsciiLower(TrimSpaces(parameter.substr(0, equals))) == "charset") {
            std::string_view value = TrimSpaces(parameter.substr(equals + 1));
            if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
                value = value.substr(1, value.size() - 2);
            }
            return AsciiLower(value);
        }
        start = end;
    }
    return {};
}

DetectedCharset DetectCharset(std::string_view body, std::string_view contentType) {
    if (body.starts_with("\xEF\xBB\xBF")) {
        return {Charset::Utf8, {}, 3};
    }
    if (body.starts_with("\xFF\xFE")) {
        return {Charset::Utf16LittleEndian, {}, 2};
    }
    if (body.starts_with("\xFE\xFF")) {
        return {Charset::Utf16BigEndian, {}, 2};
    }
    const std::string label = CharsetLabel(contentType);
    if (label.empty() || label == "utf-8" || label == "utf8") {
        return {Charset::Utf8, {}, 0};
    }
    if (label == "utf-16le" || label == "utf-16") {
        return {Charset::Utf16LittleEndian, {}, 0};
    }
    if (label == "utf-16be") {
        return {Charset::Utf16BigEndian, {}, 0};
    }
    return {Charset::Other, label, 0};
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
            out += ReplacementCharacter;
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
        if (needed > 0) {
            out += ReplacementCharacter;
        } else {
            AppendCodePoint(out, cp);
        }
    }
    return out;
}

// Decodes UTF-16 of the given byte order; unpaired surrogates and an odd last byte become U+FFFD.
std::u16string DecodeUtf16(std::string_view bytes, bool bigEndian) {
    std::u16string out;
    out.reserve(bytes.size() / 2 + 1);
    const auto unitAt = [&](std::size_t i) {
        const auto first = ByteAt(bytes, i);
        const auto second = ByteAt(bytes, i + 1);
        return static_cast<char16_t>(bigEndian ? (first << 8) | second : (second << 8) | first);
    };
    const std::size_t units = bytes.size() / 2;
    for (std::size_t u = 0; u < units; ++u) {
        const char16_t unit = unitAt(2 * u);
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        if (high && u + 1 < units) {
            const char16_t next = unitAt(2 * (u + 1));
            if (next >= 0xDC00 && next <= 0xDFFF) {
                out += unit;
                out += next;
                ++u;
                continue;
            }
        }
        out += (high || low) ? ReplacementCharacter : unit;
    }
    if (bytes.size() % 2 != 0) {
        out += ReplacementCharacter;
    }
    return out;
}

struct IconvCloser {
    void operator()(iconv_t converter) const { iconv_close(converter); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Converts through iconv to UTF-8, which then decodes like any UTF-8 body; bytes iconv rejects
// become U+FFFD. An unknown label falls back to UTF-8.
std::u16string DecodeWithIconv(std::string_view bytes, const std::string& label) {
    const iconv_t opened = iconv_open("UTF-8", label.c_str());
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return DecodeUtf8(bytes);
    }
    const IconvHandle converter(opened);
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    std::array<char, 16384> buffer{};
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        const int error = errno;
        utf8.append(buffer.data(), buffer.size() - outLeft);
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        utf8 += "\xEF\xBF\xBD";
        if (error != EILSEQ) {
            break; // an incomplete sequence at the end
        }
        ++in;
        --inLeft;
    }
    return DecodeUtf8(utf8);
}

} // namespace

std::u16string DecodeReplyText(std::string_view body, std::string_view contentType) {
    const DetectedCharset detected = DetectCharset(body, contentType);
    const std::string_view payload = body.substr(detected.skipBytes);
    switch (detected.charset) {
    case Charset::Utf16LittleEndian:
        return DecodeUtf16(payload, false);
    case Charset::Utf16BigEndian:
        return DecodeUtf16(payload, true);
    case Charset::Other:
        return DecodeWithIconv(payload, detected.name);
    case Charset::Utf8:
        break;
    }
    return DecodeUtf8(payload);
}

} // namespace gateway
