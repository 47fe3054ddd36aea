#pragma once

#include "gateway/requests.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gateway {

struct QueryPair {
    std::string_view key;
    std::u16string_view value;
};

// The host part of a base URL, without the brackets of an IPv6 literal ("https://host:443" gives
// "host", "http://[::1]:8808" gives "::1").
std::string_view HostOfBaseUrl(std::string_view baseUrl);

// Percent-encodes a value as UTF-8 so that a standard query decoder yields exactly the typed text.
// Lone surrogates travel as U+FFFD.
std::string EncodeQueryValue(std::u16string_view value);

// baseUrl + "/zibweb/" + function + ".aspx?" + key=value pairs joined by "&", in the given order.
std::string BuildRequestUrl(std::string_view baseUrl, std::string_view function,
                            std::span<const QueryPair> pairs);

// The content as the gateway receives it: as typed when langeng is exactly "1", else Unicode hex.
std::optional<std::u16string> SendSmsContent(std::u16string_view content,
                                             std::u16string_view langeng);

// One builder per gateway function, which alone knows its query keys and their order. Only the
// send request can fail (content that has no hex form).
std::optional<std::string> RequestUrl(std::string_view baseUrl, const SendSmsRequest& request);
std::string RequestUrl(std::string_view baseUrl, const SmsdStatusRequest& request);
std::string RequestUrl(std::string_view baseUrl, const UserCreditRequest& request);
std::string RequestUrl(std::string_view baseUrl, const ServerQueueRequest& request);

} // namespace gateway
