// The proxy of GNOME's settings, as libproxy reads them, in the session of run-in-gnome-session.
#include "gateway/gateway_client.h"
#include "loopback_server.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::LoopbackServer;
using Settings = std::vector<std::pair<std::string, std::string>>; // "schema key", value

constexpr const char* Gateway = "http://gateway.invalid";
constexpr const char* CreditQuery = "/zibweb/f_getusercredit.aspx?username=u&password=p";
constexpr const char* ProxyPort = "PORT";

void Gsettings(const std::string& arguments) {
    ASSERT_EQ(std::system(("gsettings " + arguments).c_str()), 0) << arguments;
}

// Writes the settings through dconf on the session's bus, the proxy's port for ProxyPort.
void WriteSettings(const Settings& settings, int port) {
    Gsettings("reset-recursively org.gnome.system.proxy");
    for (const auto& [key, value] : settings) {
        Gsettings("set " + key + " " + (value == ProxyPort ? std::to_string(port) : value));
    }
}

gateway::HttpOptions QuickOptions() {
    gateway::HttpOptions options;
    options.connectTimeout = std::chrono::seconds{2};
    options.stallTimeout = std::chrono::seconds{2};
    options.totalTimeout = std::chrono::seconds{5};
    return options;
}

const Settings ManualHttpProxy{{"org.gnome.system.proxy mode", "manual"},
                               {"org.gnome.system.proxy.http host", "127.0.0.1"},
                               {"org.gnome.system.proxy.http port", ProxyPort}};

Settings With(Settings settings, const Settings& more) {
    settings.insert(settings.end(), more.begin(), more.end());
    return settings;
}

struct DesktopCase {
    const char* name;
    Settings settings;
    int proxyStatus;
    // The reply text, or the failure's words.
    const char* outcome;
    bool throughProxy;
};

class DesktopProxy : public testing::TestWithParam<DesktopCase> {};

TEST_P(DesktopProxy, CarriesTheRequestAsTheSettingsSay) {
    const DesktopCase& row = GetParam();
    LoopbackServer proxy;
    proxy.setReply({row.proxyStatus, "credit 7"});
    WriteSettings(row.settings, std::stoi(proxy.baseUrl().substr(proxy.baseUrl().rfind(':') + 1)));
    const gateway::GatewayClient client(Gateway, QuickOptions());

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"u", .password = u"p"});

    const std::string outcome =
        reply ? std::string(reply->begin(), reply->end()) : gateway::FailureText(reply.failure());
    EXPECT_EQ(outcome, row.outcome);
    const auto requests = proxy.requests();
    ASSERT_EQ(requests.size(), row.throughProxy ? 1U : 0U);
    if (row.throughProxy) {
        std::cout << "The proxy received: " << requests.front().method << ' '
                  << requests.front().target << '\n';
        EXPECT_EQ(requests.front().target, std::string(Gateway) + CreditQuery);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Gnome, DesktopProxy,
    testing::Values(DesktopCase{"ManualProxy", ManualHttpProxy, 200, "credit 7", true},
                    DesktopCase{
                        "ManualProxyThatAsksForASignIn",
                        With(ManualHttpProxy,
                             {{"org.gnome.system.proxy.http use-authentication", "true"},
                              {"org.gnome.system.proxy.http authentication-user", "bob"},
                              {"org.gnome.system.proxy.http authentication-password", "s3cret"}}),
                        407, "The proxy 127.0.0.1 asks for a sign-in.", true},
                    DesktopCase{"HostInTheIgnoredHosts",
                                With(ManualHttpProxy, {{"org.gnome.system.proxy ignore-hosts",
                                                        "\"['gateway.invalid']\""}}),
                                200, "The gateway's host gateway.invalid was not found.", false},
                    DesktopCase{"NoProxy",
                                {{"org.gnome.system.proxy mode", "none"}},
                                200,
                                "The gateway's host gateway.invalid was not found.",
                                false}),
    testsupport::CaseName{});

// The environment's proxy comes first, as it did before the desktop's settings were read.
TEST(DesktopProxyAndEnvironment, TheEnvironmentComesFirst) {
    const testsupport::RefusingPort desktopProxy;
    const std::string desktopUrl = desktopProxy.baseUrl();
    WriteSettings(ManualHttpProxy, std::stoi(desktopUrl.substr(desktopUrl.rfind(':') + 1)));
    LoopbackServer environmentProxy;
    environmentProxy.setReply({200, "credit 8"});
    ASSERT_EQ(setenv("http_proxy", environmentProxy.baseUrl().c_str(), 1), 0);
    const gateway::GatewayClient client(Gateway, QuickOptions());

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"u", .password = u"p"});

    unsetenv("http_proxy");
    EXPECT_EQ(reply, u"credit 8");
    ASSERT_EQ(environmentProxy.requests().size(), 1U);
    EXPECT_EQ(environmentProxy.requests().front().target, std::string(Gateway) + CreditQuery);
}

} // namespace
