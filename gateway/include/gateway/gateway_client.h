#pragma once

#include "gateway/gateway_config.h"
#include "gateway/http_request.h"

#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// The reply text of one operation, or nothing when any step failed.
using GatewayResult = std::optional<std::u16string>;

inline constexpr std::string_view GatewayBaseUrl = GATEWAY_BASE_URL;

// The gateway's four functions; each call makes at most one GET and keeps no state.
class GatewayClient {
public:
    explicit GatewayClient(std::string baseUrl = std::string(GatewayBaseUrl),
                           HttpOptions options = {});

    GatewayResult f_sendsms(std::u16string_view username, std::u16string_view password,
                            std::u16string_view content, std::u16string_view langeng,
                            std::u16string_view recipient, std::u16string_view dos,
                            std::u16string_view senderid) const;
    GatewayResult f_getsmsdstatus(std::u16string_view username, std::u16string_view password,
                                  std::u16string_view smsdid) const;
    GatewayResult f_getusercredit(std::u16string_view username, std::u16string_view password) const;
    GatewayResult f_getserverqueue(std::u16string_view username,
                                   std::u16string_view password) const;

    const std::string& baseUrl() const { return baseUrl_; }

private:
    GatewayResult fetch(const std::optional<std::string>& url) const;

    std::string baseUrl_;
    HttpOptions options_;
};

} // namespace gateway
