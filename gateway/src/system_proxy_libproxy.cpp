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

struct FactoryFree {
    void operator()(pxProxyFactory* factory) const { px_proxy_factory_free(factory); }
};
struct ProxiesFree {
    void operator()(char** proxies) const { px_proxy_factory_free_proxies(proxies); }
};

} // namespace

// A factory of its own per lookup, which reads the settings as they are now: a kept one follows
// changes to GNOME's through a helper process and may not have caught up yet. It costs about half
// a millisecond.
std::optional<std::string> SystemSettingsProxy(std::string_view url) {
    const std::unique_ptr<pxProxyFactory, FactoryFree> factory(px_proxy_factory_new());
    if (!factory) {
        return std::nullopt;
    }
    const std::unique_ptr<char*, ProxiesFree> proxies(
        px_proxy_factory_get_proxies(factory.get(), std::string(url).c_str()));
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
