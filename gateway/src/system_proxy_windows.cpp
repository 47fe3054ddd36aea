// The user's Internet settings, as Windows' own HTTP component reads them: a manual proxy with
// its bypass list, a configuration script, or automatic detection.
#include "system_proxy.h"

#include "proxy_rules.h"

#include <windows.h>
#include <winhttp.h>

namespace gateway {
namespace {

std::wstring Wide(std::string_view text) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

std::string Narrow(const wchar_t* text) {
    if (text == nullptr) {
        return {};
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) {
        return {};
    }
    std::string narrow(static_cast<std::size_t>(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    return narrow;
}

// WinHTTP hands its strings over to be freed with GlobalFree.
std::string TakeString(wchar_t* text) {
    std::string narrow = Narrow(text);
    if (text != nullptr) {
        GlobalFree(text);
    }
    return narrow;
}

struct InternetSettings {
    bool autoDetect = false;
    std::string scriptUrl;
    std::string proxyList;
    std::string bypassList;
};

std::optional<InternetSettings> CurrentUserSettings() {
    WINHTTP_CURRENT_USER_IE_PROXY_CONFIG config{};
    if (!WinHttpGetIEProxyConfigForCurrentUser(&config)) {
        return std::nullopt;
    }
    return InternetSettings{.autoDetect = config.fAutoDetect != FALSE,
                            .scriptUrl = TakeString(config.lpszAutoConfigUrl),
                            .proxyList = TakeString(config.lpszProxy),
                            .bypassList = TakeString(config.lpszProxyBypass)};
}

// One session for the process: WinHTTP keeps the script it found and fetched per session, so
// that only the first request waits for detection. Lookups on several threads may share it.
HINTERNET ProcessSession() {
    static const HINTERNET session = WinHttpOpen(L"zibsms", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                                 WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
    return session;
}

// What the configuration script or automatic detection decides: a proxy list, "" for direct,
// or nothing when neither could decide.
std::optional<std::string> AutomaticProxyList(const InternetSettings& settings,
                                              std::string_view url) {
    if (ProcessSession() == nullptr) {
        return std::nullopt;
    }
    const std::wstring scriptUrl = Wide(settings.scriptUrl);
    WINHTTP_AUTOPROXY_OPTIONS options{};
    if (!settings.scriptUrl.empty()) {
        options.dwFlags |= WINHTTP_AUTOPROXY_CONFIG_URL;
        options.lpszAutoConfigUrl = scriptUrl.c_str();
    }
    if (settings.autoDetect) {
        options.dwFlags |= WINHTTP_AUTOPROXY_AUTO_DETECT;
        options.dwAutoDetectFlags = WINHTTP_AUTO_DETECT_TYPE_DHCP | WINHTTP_AUTO_DETECT_TYPE_DNS_A;
    }
    const std::wstring wideUrl = Wide(url);
    WINHTTP_PROXY_INFO info{};
    // Without a sign-in first: WinHTTP's service keeps no script fetched with one. A script on an
    // intranet server that asks for it gets the user's, as Windows gives it.
    bool found = WinHttpGetProxyForUrl(ProcessSession(), wideUrl.c_str(), &options, &info);
    if (!found && GetLastError() == ERROR_WINHTTP_LOGIN_FAILURE) {
        options.fAutoLogonIfChallenged = TRUE;
        found = WinHttpGetProxyForUrl(ProcessSession(), wideUrl.c_str(), &options, &info);
    }
    if (!found) {
        return std::nullopt;
    }
    std::string list = TakeString(info.lpszProxy);
    TakeString(info.lpszProxyBypass);
    return info.dwAccessType == WINHTTP_ACCESS_TYPE_NAMED_PROXY ? list : std::string();
}

} // namespace

std::optional<std::string> SystemSettingsProxy(std::string_view url) {
    const std::optional<InternetSettings> settings = CurrentUserSettings();
    if (!settings) {
        return std::nullopt;
    }
    // As Windows does: the automatic settings first, the manual proxy when they cannot decide.
    if (settings->autoDetect || !settings->scriptUrl.empty()) {
        if (const std::optional<std::string> list = AutomaticProxyList(*settings, url)) {
            return ProxyOfWindowsList(*list, url);
        }
    }
    if (settings->proxyList.empty() || WindowsBypassNames(settings->bypassList, url)) {
        return std::nullopt;
    }
    return ProxyOfWindowsList(settings->proxyList, url);
}

bool SignsInToProxyAsTheUser() {
    return true;
}

} // namespace gateway
