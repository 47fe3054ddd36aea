// The proxy of the user's Internet settings, as Windows' own HTTP component reads them, written
// to the registry for each test and put back as they were after it.
#include "gateway/gateway_client.h"
#include "loopback_server.h"
#include "proxy_checks.h"

#include "case_name.h"

#include <curl/curl.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

using testsupport::HostAndPort;
using testsupport::LoopbackServer;

constexpr const wchar_t* ConnectionsKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections";
constexpr const wchar_t* SettingsValue = L"DefaultConnectionSettings";
constexpr const char* CreditQuery = "/zibweb/f_getusercredit.aspx?username=u&password=p";

// The flags of the settings' binary form.
constexpr std::uint32_t Direct = 0x1;
constexpr std::uint32_t ManualProxy = 0x2;
constexpr std::uint32_t ConfigurationScript = 0x4;

struct Settings {
    std::uint32_t flags;
    std::string proxy;
    std::string bypass;
    std::string scriptUrl;
};

void AppendNumber(std::vector<BYTE>& bytes, std::uint32_t number) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<BYTE>(number >> shift));
    }
}

void AppendText(std::vector<BYTE>& bytes, const std::string& text) {
    AppendNumber(bytes, static_cast<std::uint32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// The binary form the Internet settings dialog writes: a version, a change counter, the flags,
// then the proxy list, the bypass list and the script's address, each after its length.
std::vector<BYTE> BinaryForm(const Settings& settings) {
    constexpr std::uint32_t Version = 0x46;
    constexpr int TrailingZeroWords = 8;
    std::vector<BYTE> bytes;
    AppendNumber(bytes, Version);
    AppendNumber(bytes, 1);
    AppendNumber(bytes, settings.flags);
    AppendText(bytes, settings.proxy);
    AppendText(bytes, settings.bypass);
    AppendText(bytes, settings.scriptUrl);
    for (int word = 0; word < TrailingZeroWords; ++word) {
        AppendNumber(bytes, 0);
    }
    return bytes;
}

// Holds the settings for its lifetime; a user's own are put back afterwards.
class ScopedInternetSettings {
public:
    explicit ScopedInternetSettings(const Settings& settings) {
        if (RegCreateKeyExW(HKEY_CURRENT_USER, ConnectionsKey, 0, nullptr, 0,
                            KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key_,
                            nullptr) != ERROR_SUCCESS) {
            ADD_FAILURE() << "cannot open the Internet settings";
            return;
        }
        DWORD size = 0;
        if (RegQueryValueExW(key_, SettingsValue, nullptr, nullptr, nullptr, &size) ==
            ERROR_SUCCESS) {
            previous_.emplace(size);
            RegQueryValueExW(key_, SettingsValue, nullptr, nullptr, previous_->data(), &size);
        }
        Write(BinaryForm(settings));
    }
    ~ScopedInternetSettings() {
        if (key_ == nullptr) {
            return;
        }
        if (previous_) {
            Write(*previous_);
        } else {
            RegDeleteValueW(key_, SettingsValue);
        }
        RegCloseKey(key_);
    }
    ScopedInternetSettings(const ScopedInternetSettings&) = delete;
    ScopedInternetSettings& operator=(const ScopedInternetSettings&) = delete;

private:
    void Write(const std::vector<BYTE>& bytes) const {
        EXPECT_EQ(RegSetValueExW(key_, SettingsValue, 0, REG_BINARY, bytes.data(),
                                 static_cast<DWORD>(bytes.size())),
                  ERROR_SUCCESS);
    }

    HKEY key_ = nullptr;
    std::optional<std::vector<BYTE>> previous_;
};

gateway::HttpOptions QuickOptions() {
    gateway::HttpOptions options;
    options.connectTimeout = std::chrono::seconds{5};
    options.stallTimeout = std::chrono::seconds{5};
    options.totalTimeout = std::chrono::seconds{10};
    return options;
}

// Marks where a row's proxy, script server, refusing port or silent server goes into its
// settings.
constexpr const char* Proxy = "{proxy}";
constexpr const char* Script = "{script}";
constexpr const char* Nowhere = "{nowhere}";
constexpr const char* Silent = "{silent}";

struct Places {
    std::string proxy;
    std::string script;
    std::string nowhere;
    std::string silent;
};

std::string Placed(std::string text, const Places& places) {
    for (const auto& [mark, value] : {std::pair{std::string(Proxy), places.proxy},
                                      std::pair{std::string(Script), places.script},
                                      std::pair{std::string(Nowhere), places.nowhere},
                                      std::pair{std::string(Silent), places.silent}}) {
        for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark)) {
            text.replace(at, mark.size(), value);
        }
    }
    return text;
}

struct SettingsCase {
    const char* name;
    Settings settings;
    const char* gateway;
    // The reply text, or the failure's words.
    const char* outcome;
    bool throughProxy;
};

class InternetSettingsProxy : public testing::TestWithParam<SettingsCase> {};

TEST_P(InternetSettingsProxy, CarriesTheRequestAsTheSettingsSay) {
    const SettingsCase& row = GetParam();
    LoopbackServer proxy;
    proxy.setReply({200, "credit 7"});
    // Wine's WinHTTP reads a script to the connection's end, so the server closes it.
    LoopbackServer script;
    const std::string scriptText = testsupport::ProxyScriptFor(HostAndPort(proxy.baseUrl()));
    script.setHandler([&scriptText](const httplib::Request&, httplib::Response& response) {
        response.set_header("Connection", "close");
        response.set_content(scriptText, "application/x-ns-proxy-autoconfig");
    });
    const testsupport::RefusingPort nowhere;
    testsupport::MisbehavingServer silent(testsupport::MisbehavingServer::Mode::StallSilently);
    const Places places{HostAndPort(proxy.baseUrl()), script.baseUrl(), nowhere.baseUrl(),
                        silent.baseUrl()};
    const ScopedInternetSettings settings({row.settings.flags, Placed(row.settings.proxy, places),
                                           Placed(row.settings.bypass, places),
                                           Placed(row.settings.scriptUrl, places)});
    const gateway::GatewayClient client(row.gateway, QuickOptions());

    const gateway::GatewayResult reply =
        client.f_getusercredit({.username = u"u", .password = u"p"});

    EXPECT_EQ(testsupport::OutcomeOf(reply), row.outcome);
    testsupport::ExpectProxyReceived(proxy, row.throughProxy,
                                     std::string(row.gateway) + CreditQuery);
}

INSTANTIATE_TEST_SUITE_P(
    Registry, InternetSettingsProxy,
    testing::Values(
        SettingsCase{"ManualProxy",
                     {Direct | ManualProxy, Proxy, "", ""},
                     "http://gateway.invalid",
                     "credit 7",
                     true},
        SettingsCase{"ManualProxyForItsScheme",
                     {Direct | ManualProxy, std::string("https=127.0.0.1:1;http=") + Proxy, "", ""},
                     "http://gateway.invalid",
                     "credit 7",
                     true},
        SettingsCase{"HostInTheBypassList",
                     {Direct | ManualProxy, Proxy, "intranet;*.invalid", ""},
                     "http://gateway.invalid",
                     "The gateway's host gateway.invalid was not found.",
                     false},
        SettingsCase{"LocalHostInTheBypassList",
                     {Direct | ManualProxy, Proxy, "<local>", ""},
                     "http://gateway-host",
                     "The gateway's host gateway-host was not found.",
                     false},
        SettingsCase{"ConfigurationScript",
                     {Direct | ConfigurationScript, "", "", std::string(Script) + "/proxy.pac"},
                     "http://gateway.invalid",
                     "credit 7",
                     true},
        SettingsCase{"ConfigurationScriptThatCannotBeFetched",
                     {Direct | ConfigurationScript, "", "", std::string(Nowhere) + "/proxy.pac"},
                     "http://gateway.invalid",
                     "The gateway's host gateway.invalid was not found.",
                     false},
        // The lookup gives up at the connect limit and the request goes direct.
        SettingsCase{"ConfigurationScriptThatNeverComes",
                     {Direct | ConfigurationScript, "", "", std::string(Silent) + "/proxy.pac"},
                     "http://gateway.invalid",
                     "The gateway's host gateway.invalid was not found.",
                     false}),
    testsupport::CaseName{});

// Negotiate and NTLM through SSPI: how libcurl signs in to a proxy as the user who runs it.
TEST(ProxySignIn, TheWindowsBuildSignsInAsTheUser) {
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    EXPECT_NE(version->features & CURL_VERSION_SSPI, 0);
    EXPECT_NE(version->features & CURL_VERSION_SPNEGO, 0);
    EXPECT_NE(version->features & CURL_VERSION_NTLM, 0);
    EXPECT_EQ(std::string(version->ssl_version).rfind("Schannel", 0), 0U) << version->ssl_version;
}

} // namespace
