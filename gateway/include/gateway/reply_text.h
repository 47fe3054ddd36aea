#pragma once

#include <string>
#include <string_view>

namespace gateway {

// Turns a reply body into text: a byte-order mark decides first, then the charset of the
// Content-Type, else UTF-8. Malformed bytes become U+FFFD; decoding never fails.
std::u16string DecodeReplyText(std::string_view body, std::string_view contentType);

} // namespace gateway
