#include "gateway/unicode_hex.h"

#include <array>
#include <cstring>

namespace gateway {
namespace {

using DigitPair = std::array<char16_t, 2>;

// The two upper-case hex digits of every byte value, so a code unit takes two lookups.
constexpr std::array<DigitPair, 256> MakeByteDigits() {
    constexpr char16_t Digits[] = u"0123456789ABCDEF";
    std::array<DigitPair, 256> table{};
    for (std::size_t byte = 0; byte < table.size(); ++byte) {
        table[byte] = {Digits[byte >> 4], Digits[byte & 0xF]};
    }
    return table;
}

constexpr std::array<DigitPair, 256> ByteDigits = MakeByteDigits();

} // namespace

std::optional<std::u16string> EncodeUnicodeHex(std::u16string_view text) {
    if (text.empty() || text.size() > MaxUnicodeHexUnits) {
        return std::nullopt;
    }
    std::u16string hex(text.size() * 4, u'\0');
    char16_t* out = hex.data();
    for (const char16_t unit : text) {
        std::memcpy(out, ByteDigits[unit >> 8].data(), sizeof(DigitPair));
        std::memcpy(out + 2, ByteDigits[unit & 0xFF].data(), sizeof(DigitPair));
        out += 4;
    }
    return hex;
}

} // namespace gateway
