#pragma once

#include "gateway/failure.h"

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace gateway {

// A reply body beyond this fails the call rather than being held: gateway replies are a few lines.
inline constexpr std::size_t MaxReplyBytes = 1024 * 1024;
inline constexpr long MaxRedirects = 5;

struct HttpOptions {
    // How long establishing the connection (TCP and TLS) may take.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds{15}};
    // How long the reply may deliver nothing at all before the call is given up.
    std::chrono::seconds stallTimeout{std::chrono::seconds{30}};
    // How long the whole exchange, redirects included, may take, so that a reply trickling in
    // cannot hold the caller for good either.
    std::chrono::milliseconds totalTimeout{std::chrono::minutes{2}};
    // PEM file of trusted authorities; empty means the system's certificate store.
    std::string caCertificateFile;
};

// The final response of an exchange, as it arrived.
struct HttpReply {
    std::string body;
    std::string contentType;
};

// One synchronous GET without a body, through the proxy the environment or the system's settings
// name, redirects followed (at most 5; once at https, only to https). A failure when no reply
// arrived within the options' limits, its framing is ambiguous, or the proxy would not pass the
// request on. A reply of any other status counts.
Outcome<HttpReply> HttpGet(const std::string& url, const HttpOptions& options = {});

} // namespace gateway
