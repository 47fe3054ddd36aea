#pragma once

// How a proxy is chosen for a URL, apart from the platform that is asked, so that each rule can
// be checked on every platform.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace gateway {

// A URL's host without user name, password, port or the brackets of an IPv6 literal.
std::string HostOfUrl(std::string_view url);

// "scheme://host[:port]/": all a proxy lookup is told of a URL, so that neither the query with
// its password nor the path reaches a configuration script, which may come from the network.
std::string OriginOfUrl(std::string_view url);

// Whether the URL is an https one, which goes through a proxy in a tunnel.
bool TunnelsThroughAProxy(std::string_view url);

// Whether a proxy address carries a user name of its own ("http://user:secret@proxy:8080").
bool HasUserName(std::string_view proxyAddress);

// Reads an environment variable; nothing when it is unset or empty.
using Environment = std::function<std::optional<std::string>(const char* name)>;

// What libcurl would take from the environment: the proxy the environment names for the URL's
// scheme (http_proxy in lower case only; https_proxy or HTTPS_PROXY; else all_proxy or
// ALL_PROXY), or nothing.
std::optional<std::string> EnvironmentProxy(std::string_view url, const Environment& environment);

// Whether no_proxy (or NO_PROXY) names the URL's host: "*", the host itself or a domain it lies
// in, with or without a leading dot.
bool EnvironmentExempts(std::string_view url, const Environment& environment);

// The proxy of a Windows proxy list for the URL's scheme: "host:port" for every scheme, or
// "http=host:port;https=host:port;socks=host:port", entries apart by ";" or white space. A
// scheme-specific entry wins over a general one, which wins over a SOCKS one. Addresses without a
// scheme are http proxies ("socks=" ones SOCKS 4). Nothing when no entry fits.
std::optional<std::string> ProxyOfWindowsList(std::string_view list, std::string_view url);

// Whether a Windows bypass list names the URL's host: entries apart by ";", "," or white space,
// each a host pattern with "*" for any run of characters, optionally with the scheme in front;
// "<local>" names every host without a dot.
bool WindowsBypassNames(std::string_view bypassList, std::string_view url);

} // namespace gateway
