#pragma once

// The platform's own converter for the charsets the library does not decode itself (anything but
// UTF-8, UTF-16 and UTF-32): iconv on Linux, the code pages of Windows there.

#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// Decodes bytes in the charset a lower-cased Content-Type label names. Each byte the charset
// gives no exact character for becomes U+FFFD, as does a character cut off at the end. Empty
// when the platform knows no such charset.
std::optional<std::u16string> DecodeLegacyCharset(std::string_view bytes, const std::string& label);

} // namespace gateway
