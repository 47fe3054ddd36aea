#pragma once

#include "gateway/http_get.h"
#include "gateway/requests.h"

#include <optional>
#include <string>

namespace gateway {

// The reply text of one operation, or nothing when any step failed.
using GatewayResult = std::optional<std::u16string>;

// The gateway's four functions; each call makes at most one GET and keeps no state.
class GatewayClient {
public:
    // baseUrl: the gateway's scheme and host, optionally a port, no trailing slash.
    explicit GatewayClient(std::string baseUrl, HttpOptions options = {});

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
