// The user's Internet settings, as Windows' own HTTP component reads them: a manual proxy with
// its bypass list, a configuration script, or automatic detection.
#include "system_proxy.h"

#include "proxy_rules.h"

#include <windows.h>
#include <winhttp.h>

#include <memory>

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

struct SessionClose {
    void operator()(void* session) const { WinHttpCloseHandle(session); }
};

// What the configuration script or automatic detection decides: a proxy list, "" for direct,
// or nothing when neither could decide.
std::optional<std::string> AutomaticProxyList(const InternetSettings& settings,
                                              std::string_view url) {
    const std::unique_ptr<void, SessionClose> session(
        WinHttpOpen(L"zibsms", WINHTTP_ACCESS_TYPE_NO_PROXY, WINHTTP_NO_PROXY_NAME,
                    WINHTTP_NO_PROXY_BYPASS, 0));
    if (!session) {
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
    // A script on an intranet server may ask for the user's sign-in, as Windows gives it.
    options.fAutoLogonIfChallenged = TRUE;
    WINHTTP_PROXY_INFO info{};
    if (!WinHttpGetProxyForUrl(session.get(), Wide(url).c_str(), &options, &info)) {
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
