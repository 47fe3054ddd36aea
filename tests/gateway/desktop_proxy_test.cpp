// The proxy of GNOME's settings, as libproxy reads them, in the session of run-in-gnome-session.
#include "gateway/gateway_client.h"
#include "loopback_server.h"
#include "proxy_checks.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using testsupport::LoopbackServer;
using Settings = std::vector<std::pair<std::string, std::string>>; // "schema key", value

constexpr const char* Gateway = "http://gateway.invalid";
constexpr const char* CreditQuery = "/zibweb/f_getusercredit.aspx?username=u&password=p";
// Marks where a row's proxy port, configuration script's address, a refusing port's address or
// a silent server's go into its settings.
constexpr const char* ProxyPort = "PORT";
constexpr const char* ScriptUrl = "SCRIPT";
constexpr const char* NowhereUrl = "NOWHERE";
constexpr const char* SilentUrl = "SILENT";

struct Places {
    int proxyPort;
    std::string scriptUrl;
    std::string nowhereUrl;
    std::string silentUrl;
};

std::string Placed(const std::string& value, const Places& places) {
    if (value == ProxyPort) {
        return std::to_string(places.proxyPort);
    }
    if (value == ScriptUrl) {
        return places.scriptUrl;
    }
    if (value == SilentUrl) {
        return places.silentUrl;
    }
    return value == NowhereUrl ? places.nowhereUrl : value;
}

int PortOf(const std::string& baseUrl) {
    return std::stoi(baseUrl.substr(baseUrl.rfind(':') + 1));
}

void Gsettings(const std::string& arguments) {
    ASSERT_EQ(std::system(("gsettings " + arguments).c_str()), 0) << arguments;
}

// Writes the settings through dconf on the session's bus.
void WriteSettings(const Settings& settings, const Places& places) {
    Gsettings("reset-recursively org.gnome.system.proxy");
    for (const auto& [key, value] : settings) {
        Gsettings("set " + key + " " + Placed(value, places));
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
    LoopbackServer script;
    script.setReply({200, testsupport::ProxyScriptFor(testsupport::HostAndPort(proxy.baseUrl())),
                     "application/x-ns-proxy-autoconfig"});
    const testsupport::RefusingPort nowhere;
    testsupport::MisbehavingServer silent(testsupport::MisbehavingServer::Mode::StallSilently);
    WriteSettings(row.settings,
                  {PortOf(proxy.baseUrl()), script.baseUrl() + "/proxy.pac",
                   nowhere.baseUrl() + "/proxy.pac", silent.baseUrl() + "/proxy.pac"});
    const gateway::GatewayClient client(Gateway, QuickOptions());

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"u", .password = u"p"});

    EXPECT_EQ(testsupport::OutcomeOf(reply), row.outcome);
    testsupport::ExpectProxyReceived(proxy, row.throughProxy, std::string(Gateway) + CreditQuery);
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
                                false},
                    DesktopCase{"ConfigurationScript",
                                {{"org.gnome.system.proxy mode", "auto"},
                                 {"org.gnome.system.proxy autoconfig-url", ScriptUrl}},
                                200,
                                "credit 7",
                                true},
                    DesktopCase{"ConfigurationScriptThatCannotBeFetched",
                                {{"org.gnome.system.proxy mode", "auto"},
                                 {"org.gnome.system.proxy autoconfig-url", NowhereUrl}},
                                200,
                                "The gateway's host gateway.invalid was not found.",
                                false},
                    // The lookup gives up at the connect limit and the request goes direct.
                    DesktopCase{"ConfigurationScriptThatNeverComes",
                                {{"org.gnome.system.proxy mode", "auto"},
                                 {"org.gnome.system.proxy autoconfig-url", SilentUrl}},
                                200,
                                "The gateway's host gateway.invalid was not found.",
                                false}),
    testsupport::CaseName{});

// The environment's proxy comes first, as it did before the desktop's settings were read.
TEST(DesktopProxyAndEnvironment, TheEnvironmentComesFirst) {
    const testsupport::RefusingPort desktopProxy;
    WriteSettings(ManualHttpProxy, {PortOf(desktopProxy.baseUrl()), "", "", ""});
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
