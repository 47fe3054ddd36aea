#include "system_proxy.h"

#include "proxy_rules.h"

#include <cstdlib>
#include <exception>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

namespace gateway {
namespace {

std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

// A configuration script that cannot be fetched, or detection that finds nothing, may block for
// long; the lookup runs on a thread of its own, which is left to finish alone when it takes too
// long. It holds nothing but its own copies. A system without a thread to spare goes direct.
std::optional<std::string> LookUpWithin(std::string origin, std::chrono::milliseconds limit) {
    auto answer = std::make_shared<std::promise<std::optional<std::string>>>();
    std::future<std::optional<std::string>> proxy = answer->get_future();
    try {
        std::thread([answer, origin = std::move(origin)] {
            std::optional<std::string> found;
            try {
                found = SystemSettingsProxy(origin);
            } catch (const std::exception&) {
                found.reset(); // a lookup that fails means direct
            }
            answer->set_value(std::move(found));
        }).detach();
    } catch (const std::system_error&) {
        return std::nullopt;
    }
    if (proxy.wait_for(limit) != std::future_status::ready) {
        return std::nullopt;
    }
    return proxy.get();
}

} // namespace

std::optional<std::string> ProxyFor(std::string_view url, std::chrono::milliseconds limit) {
    if (EnvironmentExempts(url, Variable)) {
        return std::nullopt;
    }
    if (auto proxy = EnvironmentProxy(url, Variable)) {
        return proxy;
    }
    return LookUpWithin(OriginOfUrl(url), limit);
}

} // namespace gateway
