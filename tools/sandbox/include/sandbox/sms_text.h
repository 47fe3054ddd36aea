#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {

// Content sent in hex form: whole groups of four upper-case hex digits, one per UTF-16 unit.
// Nothing when the text is empty or not in that form.
std::optional<std::u16string> DecodeUnicodeHex(std::string_view hex);

// Content sent as typed arrives as UTF-8; nothing when the bytes are not valid UTF-8.
std::optional<std::u16string> DecodeUtf8(std::string_view bytes);

// The number of SMS segments a message takes: up to 160 GSM 7-bit septets in one, else 153 per
// segment; a message with any character outside GSM 7-bit counts UTF-16 units, 70 in one, else
// 67 per segment.
std::size_t CountSegments(std::u16string_view text);

// Leading and trailing spaces, tabs, carriage returns and line feeds removed.
std::string_view TrimBlanks(std::string_view text);

// The recipient list split at commas, each entry trimmed; empty entries are left out.
std::vector<std::string_view> SplitRecipients(std::string_view recipients);

// 0 to 9, and no other digit of any script.
bool IsAsciiDigit(char c);

// A phone number: an optional "+" and 1 to 15 digits.
bool IsPhoneNumber(std::string_view recipient);

} // namespace sandbox
