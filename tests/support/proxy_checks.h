#pragma once

// What the proxy tests read from a request sent through the user's proxy settings.
#include "gateway/gateway_client.h"
#include "loopback_server.h"

#include <gtest/gtest.h>

#include <iostream>
#include <string>

namespace testsupport {

// The reply text, or the failure's words.
inline std::string OutcomeOf(const gateway::GatewayResult& reply) {
    return reply ? std::string(reply->begin(), reply->end())
                 : gateway::FailureText(reply.failure());
}

// "host:port" of a loopback server's base URL.
inline std::string HostAndPort(const std::string& baseUrl) {
    return baseUrl.substr(baseUrl.find("//") + 2);
}

// A configuration script that sends through the proxy at hostAndPort only what it is told of
// without a query or path, so that a request through it shows that the script never saw the
// password.
inline std::string ProxyScriptFor(const std::string& hostAndPort) {
    return "function FindProxyForURL(url, host) {\n"
           "  if (url.indexOf('password') >= 0 || url.indexOf('zibweb') >= 0)\n"
           "    return 'DIRECT';\n"
           "  return 'PROXY " +
           hostAndPort + "';\n}\n";
}

// The proxy received the one request for url when it was to go through it, and none otherwise.
inline void ExpectProxyReceived(const LoopbackServer& proxy, bool throughProxy,
                                const std::string& url) {
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), throughProxy ? 1U : 0U);
    if (throughProxy) {
        std::cout << "The proxy received: " << RequestLine(requests.front()) << '\n';
        EXPECT_EQ(RequestLine(requests.front()), "GET " + url + " HTTP/1.1");
    }
}

} // namespace testsupport
