/*
 * Carries out the gateway's four functions: each builds its URL with a RequestUrl overload and
 * hands it to fetch, which makes the GET and decodes the reply. Failures come back as values,
 * either from a send without a URL or from the transfer. The base URL and options are set at
 * construction and shared by the calls.
 */
#include "gateway/gateway_client.h"

#include "gateway/reply_text.h"
#include "gateway/request_url.h"

namespace gateway {

GatewayClient::GatewayClient(std::string baseUrl, HttpOptions options)
    : baseUrl_(std::move(baseUrl)), options_(std::move(options)) {}

// The transfer, then the reply's bytes decoded to text.
GatewayResult GatewayClient::fetch(const std::string& url) const {
    const Outcome<HttpReply> reply = HttpGet(url, options_);
    if (!reply) {
        return reply.failure();
    }
    // Outcome's value constructor is explicit, unlike the one for failures, hence the named type.
    return GatewayResult(DecodeReplyText(reply->body, reply->contentType));
}

// Only content without a hex form stops the URL: empty, or too long.
GatewayResult GatewayClient::f_sendsms(const SendSmsRequest& request) const {
    const std::optional<std::string> url = RequestUrl(baseUrl_, request);
    if (!url) {
        // The empty optional carries no reason, so the cause is worked out from the content again.
        return Failure(request.content.empty() ? FailureCause::NoContent
                                               : FailureCause::ContentTooLong);
    }
    return fetch(*url);
}

GatewayResult GatewayClient::f_getsmsdstatus(const SmsdStatusRequest& request) const {
    return fetch(RequestUrl(baseUrl_, request));
}

GatewayResult GatewayClient::f_getusercredit(const UserCreditRequest& request) const {
    return fetch(RequestUrl(baseUrl_, request));
}

GatewayResult GatewayClient::f_getserverqueue(const ServerQueueRequest& request) const {
    return fetch(RequestUrl(baseUrl_, request));
}

} // namespace gateway
