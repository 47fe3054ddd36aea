#pragma once

#include "gateway/failure.h"
#include "gateway/http_get.h"
#include "gateway/requests.h"

#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// The reply text of one operation, or the failure of the step that failed.
using GatewayResult = Outcome<std::u16string>;

// Equal when both failed, whatever the cause, or both hold the same text.
inline bool operator==(const GatewayResult& left, const GatewayResult& right) {
    return left.has_value() == right.has_value() && (!left || *left == *right);
}
inline bool operator==(const GatewayResult& result, std::nullopt_t) {
    return !result;
}
inline bool operator==(const GatewayResult& result, std::u16string_view text) {
    return result && *result == text;
}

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
    GatewayResult fetch(const std::string& url) const;

    std::string baseUrl_;
    HttpOptions options_;
};

} // namespace gateway
