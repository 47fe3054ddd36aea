#include "proxy_rules.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

struct WindowsListCase {
    const char* name;
    const char* list;
    const char* url;
    std::optional<std::string> proxy;
};

class WindowsProxyList : public testing::TestWithParam<WindowsListCase> {};

TEST_P(WindowsProxyList, NamesTheProxyForTheScheme) {
    EXPECT_EQ(gateway::ProxyOfWindowsList(GetParam().list, GetParam().url), GetParam().proxy);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsProxyList,
    testing::Values(
        WindowsListCase{"OneForAll", "proxy:8080", "https://gw.example/", "http://proxy:8080"},
        WindowsListCase{"PerScheme", "http=p1:80;https=p2:443", "https://gw.example/",
                        "http://p2:443"},
        WindowsListCase{"PerSchemeInAnyCase", "HTTP=p1:80 HTTPS=p2:443", "http://gw.example/",
                        "http://p1:80"},
        WindowsListCase{"SpecificBeforeGeneral", "p0:3128;https=p2:443", "https://gw.example/",
                        "http://p2:443"},
        WindowsListCase{"GeneralBeforeSocks", "socks=s:1080;p0:3128", "https://gw.example/",
                        "http://p0:3128"},
        WindowsListCase{"SocksAlone", "socks=s:1080", "https://gw.example/", "socks4://s:1080"},
        WindowsListCase{"OtherSchemeOnly", "ftp=f:21", "https://gw.example/", std::nullopt},
        WindowsListCase{"FirstOfAScriptsList", "p1:8080; p2:8080", "http://gw.example/",
                        "http://p1:8080"},
        WindowsListCase{"WithItsScheme", "https=http://p2:443", "https://gw.example/",
                        "http://p2:443"},
        WindowsListCase{"Empty", "", "https://gw.example/", std::nullopt}),
    testsupport::CaseName{});

struct BypassCase {
    const char* name;
    const char* list;
    const char* url;
    bool bypassed;
};

class WindowsBypass : public testing::TestWithParam<BypassCase> {};

TEST_P(WindowsBypass, NamesTheHostsReachedDirectly) {
    EXPECT_EQ(gateway::WindowsBypassNames(GetParam().list, GetParam().url), GetParam().bypassed);
}

INSTANTIATE_TEST_SUITE_P(
    Table, WindowsBypass,
    testing::Values(
        BypassCase{"LocalNamesADotlessHost", "<local>", "http://intranet/", true},
        BypassCase{"LocalLeavesADottedHost", "<local>", "http://gw.example/", false},
        BypassCase{"LocalInAnyCase", "<LOCAL>", "http://intranet:8080/", true},
        BypassCase{"Wildcard", "*.example;other", "https://gw.example/", true},
        BypassCase{"WildcardInTheMiddle", "10.*.1", "http://10.0.0.1/", true},
        BypassCase{"ExactHostInAnyCase", "GW.Example", "https://gw.example/", true},
        BypassCase{"OtherHost", "gw.example.org", "https://gw.example/", false},
        BypassCase{"WithItsScheme", "https://gw.example", "https://gw.example/", true},
        BypassCase{"WithAnotherScheme", "http://gw.example", "https://gw.example/", false},
        BypassCase{"SpacesAndCommas", " a.b , gw.example ", "https://gw.example/", true},
        BypassCase{"Empty", "", "http://intranet/", false}),
    testsupport::CaseName{});

using Variables = std::map<std::string, std::string>;

gateway::Environment Reading(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional(found->second);
    };
}

struct EnvironmentCase {
    const char* name;
    Variables variables;
    const char* url;
    std::optional<std::string> proxy;
    bool exempt;
};

class EnvironmentProxy : public testing::TestWithParam<EnvironmentCase> {};

TEST_P(EnvironmentProxy, NamesWhatLibcurlWouldTake) {
    const gateway::Environment environment = Reading(GetParam().variables);
    EXPECT_EQ(gateway::EnvironmentProxy(GetParam().url, environment), GetParam().proxy);
    EXPECT_EQ(gateway::EnvironmentExempts(GetParam().url, environment), GetParam().exempt);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnvironmentProxy,
    testing::Values(
        EnvironmentCase{"HttpLowerCase", {{"http_proxy", "p:1"}}, "http://gw/", "p:1", false},
        EnvironmentCase{
            "HttpUpperCaseIsIgnored", {{"HTTP_PROXY", "p:1"}}, "http://gw/", std::nullopt, false},
        EnvironmentCase{"HttpsUpperCase", {{"HTTPS_PROXY", "p:2"}}, "https://gw/", "p:2", false},
        EnvironmentCase{"HttpsLowerCaseFirst",
                        {{"https_proxy", "p:2"}, {"HTTPS_PROXY", "p:3"}},
                        "https://gw/",
                        "p:2",
                        false},
        EnvironmentCase{"AllAsFallback", {{"ALL_PROXY", "p:4"}}, "https://gw/", "p:4", false},
        EnvironmentCase{
            "HttpProxyIsNotForHttps", {{"http_proxy", "p:1"}}, "https://gw/", std::nullopt, false},
        EnvironmentCase{"NoProxyHost",
                        {{"https_proxy", "p:2"}, {"no_proxy", "a.b,gw.example"}},
                        "https://gw.example/",
                        "p:2",
                        true},
        EnvironmentCase{
            "NoProxyDomain", {{"NO_PROXY", ".example"}}, "https://gw.example/", std::nullopt, true},
        EnvironmentCase{"NoProxyIsNotASuffixOfAName",
                        {{"no_proxy", "example"}},
                        "https://gwexample/",
                        std::nullopt,
                        false},
        EnvironmentCase{
            "NoProxyStar", {{"no_proxy", "*"}}, "https://gw.example/", std::nullopt, true}),
    testsupport::CaseName{});

struct UrlPartsCase {
    const char* name;
    const char* url;
    const char* host;
    const char* origin;
};

class UrlParts : public testing::TestWithParam<UrlPartsCase> {};

TEST_P(UrlParts, LeaveOutTheQueryAndTheCredentials) {
    EXPECT_EQ(gateway::HostOfUrl(GetParam().url), GetParam().host);
    EXPECT_EQ(gateway::OriginOfUrl(GetParam().url), GetParam().origin);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UrlParts,
    testing::Values(
        UrlPartsCase{"Request",
                     "https://gw.example/zibweb/f_getusercredit.aspx?username=u&password=p",
                     "gw.example", "https://gw.example/"},
        UrlPartsCase{"WithPort", "http://127.0.0.1:8808/x?password=p", "127.0.0.1",
                     "http://127.0.0.1:8808/"},
        UrlPartsCase{"ProxyWithCredentials", "http://bob:s3cret@proxy.example:3128",
                     "proxy.example", "http://proxy.example:3128/"},
        UrlPartsCase{"Ipv6", "http://[::1]:8808/?password=p", "::1", "http://[::1]:8808/"},
        UrlPartsCase{"WithoutScheme", "proxy.example:3128", "proxy.example",
                     "://proxy.example:3128/"}),
    testsupport::CaseName{});

TEST(ProxyTunnel, IsForHttpsInAnyCase) {
    EXPECT_TRUE(gateway::TunnelsThroughAProxy("https://gw.example/"));
    EXPECT_TRUE(gateway::TunnelsThroughAProxy("HTTPS://gw.example/"));
    EXPECT_FALSE(gateway::TunnelsThroughAProxy("http://gw.example/https://"));
}

TEST(ProxyUserName, IsSeenInTheAuthorityOnly) {
    EXPECT_TRUE(gateway::HasUserName("http://bob:s3cret@proxy:3128"));
    EXPECT_TRUE(gateway::HasUserName("bob@proxy:3128"));
    EXPECT_FALSE(gateway::HasUserName("http://proxy:3128"));
    EXPECT_FALSE(gateway::HasUserName("http://proxy:3128/@x"));
}

} // namespace
