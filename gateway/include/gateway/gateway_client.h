#pragma once

#include "gateway/gateway_config.h"
#include "gateway/http_get.h"
#include "gateway/requests.h"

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

    GatewayResult f_sendsms(const SendSmsRequest& request) const;
    GatewayResult f_getsmsdstatus(const SmsdStatusRequest& request) const;
    GatewayResult f_getusercredit(const UserCreditRequest& request) const;
    GatewayResult f_getserverqueue(const ServerQueueRequest& request) const;

    const std::string& baseUrl() const { return baseUrl_; }

private:
    GatewayResult fetch(const std::optional<std::string>& url) const;

    std::string baseUrl_;
    HttpOptions options_;
};

} // namespace gateway
