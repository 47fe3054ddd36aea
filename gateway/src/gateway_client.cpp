#include "gateway/gateway_client.h"

#include "gateway/request_url.h"

namespace gateway {

GatewayClient::GatewayClient(std::string baseUrl, HttpOptions options)
    : baseUrl_(std::move(baseUrl)), options_(std::move(options)) {}

GatewayResult GatewayClient::fetch(const std::optional<std::string>& url) const {
    if (!url) {
        return std::nullopt;
    }
    HttpRequest request(options_);
    if (!request.Open("get", *url, false) || !request.send()) {
        return std::nullopt;
    }
    return request.responseText();
}

GatewayResult GatewayClient::f_sendsms(std::u16string_view username, std::u16string_view password,
                                       std::u16string_view content, std::u16string_view langeng,
                                       std::u16string_view recipient, std::u16string_view dos,
                                       std::u16string_view senderid) const {
    return fetch(
        SendSmsUrl(baseUrl_, username, password, content, langeng, recipient, dos, senderid));
}

GatewayResult GatewayClient::f_getsmsdstatus(std::u16string_view username,
                                             std::u16string_view password,
                                             std::u16string_view smsdid) const {
    return fetch(SmsdStatusUrl(baseUrl_, username, password, smsdid));
}

GatewayResult GatewayClient::f_getusercredit(std::u16string_view username,
                                             std::u16string_view password) const {
    return fetch(UserCreditUrl(baseUrl_, username, password));
}

GatewayResult GatewayClient::f_getserverqueue(std::u16string_view username,
                                              std::u16string_view password) const {
    return fetch(ServerQueueUrl(baseUrl_, username, password));
}

} // namespace gateway
