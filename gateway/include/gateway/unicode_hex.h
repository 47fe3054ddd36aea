#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// The longest text the gateway's hex form accepts, in UTF-16 code units.
inline constexpr std::size_t MaxUnicodeHexUnits = 32767;

// Each UTF-16 code unit becomes four upper-case hex digits, in text order, with no separator.
// Surrogate pairs stay two groups. Empty and over-long texts have no hex form.
std::optional<std::u16string> EncodeUnicodeHex(std::u16string_view text);

} // namespace gateway
