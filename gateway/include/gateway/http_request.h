#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// A reply body beyond this fails the call rather than being held: gateway replies are a few lines.
inline constexpr std::size_t MaxReplyBytes = 1024 * 1024;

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

// A one-shot synchronous HTTP GET, shaped like the request component the gateway's own
// samples use: Open, send, responseText. Each instance owns its connection handle.
class HttpRequest {
public:
    explicit HttpRequest(HttpOptions options = {});
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // Only a synchronous "get" is supported; anything else is refused.
    bool Open(std::string_view method, std::string url, bool async);
    // Performs the exchange without a body; false when no reply arrived.
    bool send();
    // The reply body of the last successful send, decoded to text.
    std::optional<std::u16string> responseText() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace gateway
