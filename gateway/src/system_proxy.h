#pragma once

// The proxy that the user's system settings name for a URL. One implementation per platform,
// chosen by the build.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// The proxy for this URL ("scheme://[user:password@]host:port"), or none for a direct
// connection. The environment's proxy variables come first; a lookup that takes longer than
// `limit` or fails means none.
std::optional<std::string> ProxyFor(std::string_view url, std::chrono::milliseconds limit);

// Whether a proxy without a user name of its own is signed in to with the user's own account
// (Negotiate or NTLM): what the platform's own HTTP component does.
bool SignsInToProxyAsTheUser();

// The platform's part of ProxyFor: the desktop's settings alone, without the limit.
std::optional<std::string> SystemSettingsProxy(std::string_view url);

} // namespace gateway
