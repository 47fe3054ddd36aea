#pragma once

// The rules HttpGet applies to what it sends and receives, apart from libcurl, so that each can
// be checked on its own.

#include <span>
#include <string>
#include <string_view>

namespace gateway {

// Whether the values of a response's Content-Length fields, each a comma-separated list, all
// name one decimal length; no field at all agrees too. Values that differ leave the body's end
// unknown (RFC 9110, 8.6); repeats of one value are fine.
bool ContentLengthsAgree(std::span<const std::string> fieldValues);

// Whether a response head says where its body ends in one way only. Besides disagreeing lengths,
// a Transfer-Encoding beside a Content-Length is refused: it is the shape of request smuggling
// (RFC 9112, 6.3).
bool HasUnambiguousFraming(bool hasTransferEncoding, std::span<const std::string> contentLengths);

// The protocols a redirect may lead to: from an https address (the scheme in any case) https
// only, so that https is never left for http.
const char* RedirectProtocols(std::string_view url);

// Whether a redirect from `from` to `location` would leave https for plain http. libcurl's
// redirect protocols are fixed for the whole transfer, so an http address that led to https
// could otherwise lead back to http.
bool StepsDownFromHttps(std::string_view from, std::string_view location);

} // namespace gateway
