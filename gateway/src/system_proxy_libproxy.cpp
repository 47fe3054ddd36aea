// The desktop's proxy settings (GNOME, KDE, a configuration script) as libproxy reads them.
#include "system_proxy.h"

#include <proxy.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string_view>

namespace gateway {
namespace {

// The proxies libcurl can speak to; libproxy may also name others, or "direct://".
constexpr std::array SpokenSchemes{"http://",    "https://",  "socks://",  "socks4://",
                                   "socks4a://", "socks5://", "socks5h://"};

bool Spoken(std::string_view proxy) {
    return std::ranges::any_of(SpokenSchemes,
                               [proxy](const char* scheme) { return proxy.starts_with(scheme); });
}

// One factory for the process, as libproxy asks: it keeps the desktop's settings, following
// their changes, and any script it fetched, and serves lookups on several threads. Freeing one
// would also unload the script runner (JavaScriptCore), whose per-thread data a lookup's thread
// still frees as it ends.
pxProxyFactory* ProcessFactory() {
    static pxProxyFactory* const factory = px_proxy_factory_new();
    return factory;
}

struct ProxiesFree {
    void operator()(char** proxies) const { px_proxy_factory_free_proxies(proxies); }
};

} // namespace

std::optional<std::string> SystemSettingsProxy(std::string_view url) {
    if (ProcessFactory() == nullptr) {
        return std::nullopt;
    }
    const std::unique_ptr<char*, ProxiesFree> proxies(
        px_proxy_factory_get_proxies(ProcessFactory(), std::string(url).c_str()));
    // In libproxy's order of preference, up to the first direct connection.
    for (char** proxy = proxies.get(); proxy != nullptr && *proxy != nullptr; ++proxy) {
        const std::string_view address(*proxy);
        if (address.starts_with("direct://")) {
            break;
        }
        if (Spoken(address)) {
            return std::string(address);
        }
    }
    return std::nullopt;
}

bool SignsInToProxyAsTheUser() {
    return false;
}

} // namespace gateway
