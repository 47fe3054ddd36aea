/*
 * Judges response framing and redirect addresses from plain strings, keeping nothing between
 * calls. The framing check reads all Content-Length lists against one optional length, which the
 * first element sets and the later ones must equal. The redirect checks compare scheme prefixes in
 * any case.
 */
#include "http_rules.h"

#include "ascii_text.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <optional>

namespace gateway {
namespace {

std::optional<std::uint64_t> DecimalValue(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Whether each comma-separated element of a Content-Length value is a decimal length equal to
// `length`; an unset `length` takes the first.
bool AgreesWithLength(std::string_view values, std::optional<std::uint64_t>& length) {
    for (std::size_t start = 0; start <= values.size();) {
        const std::size_t comma = std::min(values.find(',', start), values.size());
        const auto value = DecimalValue(TrimSpaces(values.substr(start, comma - start)));
        if (!value || (length && *length != *value)) {
            return false;
        }
        length = value;
        start = comma + 1;
    }
    return true;
}

// Only text is lowered, so lowerPrefix must already be in lower case.
bool StartsWithInAnyCase(std::string_view text, std::string_view lowerPrefix) {
    return text.size() >= lowerPrefix.size() &&
           std::ranges::equal(text.substr(0, lowerPrefix.size()), lowerPrefix,
                              [](char c, char lower) { return AsciiLower(c) == lower; });
}

} // namespace

bool ContentLengthsAgree(std::span<const std::string> fieldValues) {
    std::optional<std::uint64_t> length;
    return std::ranges::all_of(fieldValues, [&length](const std::string& values) {
        return AgreesWithLength(values, length);
    });
}

bool HasUnambiguousFraming(bool hasTransferEncoding, std::span<const std::string> contentLengths) {
    // Beside a Transfer-Encoding even a single valid Content-Length is refused.
    if (hasTransferEncoding) {
        return contentLengths.empty();
    }
    return ContentLengthsAgree(contentLengths);
}

const char* RedirectProtocols(std::string_view url) {
    return StartsWithInAnyCase(url, "https://") ? "https" : "http,https";
}

bool StepsDownFromHttps(std::string_view from, std::string_view location) {
    // The colon keeps "https:" from matching, and leaving out the slashes catches "http:/x" too. A
    // relative location such as "/next" names no scheme and so stays on https.
    return StartsWithInAnyCase(from, "https://") &&
           StartsWithInAnyCase(TrimSpaces(location), "http:");
}

} // namespace gateway
