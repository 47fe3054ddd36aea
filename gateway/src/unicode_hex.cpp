#include "gateway/unicode_hex.h"

#include <array>

namespace gateway {
namespace {

constexpr std::array<char16_t, 16> HexDigits{u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                             u'8', u'9', u'A', u'B', u'C', u'D', u'E', u'F'};

void AppendHexGroup(char16_t unit, char16_t* out) {
    out[0] = HexDigits[(unit >> 12) & 0xF];
    out[1] = HexDigits[(unit >> 8) & 0xF];
    out[2] = HexDigits[(unit >> 4) & 0xF];
    out[3] = HexDigits[unit & 0xF];
}

} // namespace

std::optional<std::u16string> EncodeUnicodeHex(std::u16string_view text) {
    if (text.empty() || text.size() > MaxUnicodeHexUnits) {
        return std::nullopt;
    }
    std::u16string hex(text.size() * 4, u'0');
    char16_t* out = hex.data();
    for (const char16_t unit : text) {
        AppendHexGroup(unit, out);
        out += 4;
    }
    return hex;
}

} // namespace gateway
