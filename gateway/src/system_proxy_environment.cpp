// A build without a library for the desktop's proxy settings: the environment alone names one.
#include "system_proxy.h"

namespace gateway {

std::optional<std::string> SystemSettingsProxy(std::string_view) {
    return std::nullopt;
}

bool SignsInToProxyAsTheUser() {
    return false;
}

} // namespace gateway
