/*
 * Turns message text given as hex or UTF-8 into UTF-16, counts the SMS segments it fills, and
 * splits and checks recipient lists. Both decoders return nothing on malformed input instead of a
 * partial text. The segment count depends on the alphabet: GsmSeptets decides whether the 7-bit
 * one can hold the text, and SegmentsFor applies the matching limits. No state is kept between
 * calls, but the views from TrimBlanks and SplitRecipients point into the caller's characters and
 * must not outlive them.
 */
#include "sandbox/sms_text.h"

#include <iconv.h>

#include <algorithm>
#include <cstdint>

namespace sandbox {
namespace {

// The GSM 03.38 default alphabet, without the escape code that leads into the extension table.
constexpr std::u16string_view GsmBasicCharacters =
    u"@£$¥èéùìòÇ\nØø\rÅåΔ_ΦΓΛΩΠΨΣΘΞÆæßÉ !\"#¤%&'()*+,-./0123456789:;<=>?"
    u"¡ABCDEFGHIJKLMNOPQRSTUVWXYZÄÖÑÜ§¿abcdefghijklmnopqrstuvwxyzäöñüà";
// The 7-bit alphabet has 128 codes, and leaving out the escape makes 127; a character lost or
// doubled in length while editing the literal stops the build.
static_assert(GsmBasicCharacters.size() == 127);

// Characters of the extension table; each takes the escape septet plus its own.
constexpr std::u16string_view GsmExtensionCharacters = u"\f^{}\\[~]|€";

// A message carries 140 bytes: 160 septets or 70 UTF-16 units. In a concatenated one a 6-byte
// header leaves 134, hence 153 or 67.
constexpr std::size_t SingleGsmSegment = 160;
constexpr std::size_t ConcatenatedGsmSegment = 153;
constexpr std::size_t SingleUcs2Segment = 70;
constexpr std::size_t ConcatenatedUcs2Segment = 67;

constexpr std::string_view Blanks = " \t\r\n";
constexpr std::size_t MaxPhoneDigits = 15;

std::optional<unsigned> HexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<unsigned>(digit - '0');
    }
    // Only upper-case letters count, so "00E9" decodes and "00e9" is refused.
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<unsigned>(digit - 'A' + 10);
    }
    return std::nullopt;
}

std::optional<char16_t> DecodeHexGroup(std::string_view group) {
    unsigned unit = 0;
    for (const char digit : group) {
        const auto value = HexDigitValue(digit);
        if (!value) {
            return std::nullopt;
        }
        // "20AC" runs through 2, 32, 522 and 8364, which is U+20AC. Four digits at most fit the
        // cast to char16_t below, and DecodeUnicodeHex passes exactly four.
        unit = unit * 16 + *value;
    }
    return static_cast<char16_t>(unit);
}

// Septets the text takes in GSM 7-bit, or nothing when a character has no GSM 7-bit form.
std::optional<std::size_t> GsmSeptets(std::u16string_view text) {
    std::size_t septets = 0;
    for (const char16_t unit : text) {
        if (GsmBasicCharacters.find(unit) != std::u16string_view::npos) {
            septets += 1;
        } else if (GsmExtensionCharacters.find(unit) != std::u16string_view::npos) {
            septets += 2;
        } else {
            return std::nullopt;
        }
    }
    return septets;
}

std::size_t SegmentsFor(std::size_t length, std::size_t single, std::size_t concatenated) {
    // Rounds up: 306 septets give 2 segments, 307 give 3. Empty text still counts as one.
    return length <= single ? 1 : (length + concatenated - 1) / concatenated;
}

} // namespace

std::optional<std::u16string> DecodeUnicodeHex(std::string_view hex) {
    constexpr std::size_t GroupLength = 4;
    if (hex.empty() || hex.size() % GroupLength != 0) {
        return std::nullopt;
    }
    std::u16string text;
    text.reserve(hex.size() / GroupLength);
    for (std::size_t at = 0; at < hex.size(); at += GroupLength) {
        const auto unit = DecodeHexGroup(hex.substr(at, GroupLength));
        if (!unit) {
            return std::nullopt;
        }
        text += *unit;
    }
    return text;
}

std::optional<std::u16string> DecodeUtf8(std::string_view bytes) {
    // Naming the byte order keeps iconv from writing a byte order mark and fixes the order in
    // which the loop below joins bytes.
    const iconv_t converter = iconv_open("UTF-16LE", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input(bytes);
    // UTF-16 never needs more than two bytes per UTF-8 byte.
    std::string output(input.size() * 2, '\0');
    char* in = input.data();
    char* out = output.data();
    std::size_t inLeft = input.size();
    std::size_t outLeft = output.size();
    const std::size_t converted = iconv(converter, &in, &inLeft, &out, &outLeft);
    // Closed before the result is checked, so the failure return releases the converter too.
    iconv_close(converter);
    if (converted == static_cast<std::size_t>(-1) || inLeft != 0) {
        return std::nullopt;
    }
    std::u16string text;
    const std::size_t written = output.size() - outLeft;
    for (std::size_t at = 0; at + 1 < written; at += 2) {
        const auto low = static_cast<std::uint8_t>(output[at]);
        const auto high = static_cast<std::uint8_t>(output[at + 1]);
        // Bytes AC 20 become 0x20AC; without the unsigned casts above, a negative char would
        // spread its sign over the high byte.
        text += static_cast<char16_t>(high << 8 | low);
    }
    return text;
}

std::size_t CountSegments(std::u16string_view text) {
    // One character outside the GSM tables moves the whole text to UCS-2: 100 plain letters fit
    // one segment, but with one such character the 101 units need two.
    if (const auto septets = GsmSeptets(text)) {
        return SegmentsFor(*septets, SingleGsmSegment, ConcatenatedGsmSegment);
    }
    return SegmentsFor(text.size(), SingleUcs2Segment, ConcatenatedUcs2Segment);
}

std::string_view TrimBlanks(std::string_view text) {
    const std::size_t first = text.find_first_not_of(Blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(Blanks) - first + 1);
}

std::vector<std::string_view> SplitRecipients(std::string_view recipients) {
    std::vector<std::string_view> entries;
    std::size_t start = 0;
    // The last entry sets start to size + 1, which ends the loop. Blank entries are dropped, so
    // "a, ,b" gives "a" and "b".
    while (start <= recipients.size()) {
        const std::size_t end = std::min(recipients.find(',', start), recipients.size());
        const std::string_view entry = TrimBlanks(recipients.substr(start, end - start));
        if (!entry.empty()) {
            entries.push_back(entry);
        }
        start = end + 1;
    }
    return entries;
}

bool IsAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsPhoneNumber(std::string_view recipient) {
    // One leading plus is allowed and not counted among the 15 digits; a plus alone fails as
    // empty.
    const std::string_view digits = recipient.starts_with('+') ? recipient.substr(1) : recipient;
    return !digits.empty() && digits.size() <= MaxPhoneDigits &&
           std::all_of(digits.begin(), digits.end(), IsAsciiDigit);
}

} // namespace sandbox
