/*
 * Picks a proxy for an address from environment variables or from a Windows proxy list, and tells
 * which hosts go without one. Variables are read through the Environment function the caller
 * passes in. Choosing and exempting are separate questions: neither EnvironmentProxy nor
 * ProxyOfWindowsList looks at the exemptions, so a caller has to ask both. The helpers that return
 * string_view point into their argument, which must outlive the result.
 */
#include "proxy_rules.h"

#include "ascii_text.h"
#include "gateway/request_url.h"

#include <algorithm>
#include <array>
#include <vector>

namespace gateway {
namespace {

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::ranges::transform(lower, lower.begin(), AsciiLower);
    return lower;
}

std::string_view SchemeOf(std::string_view url) {
    const std::size_t end = url.find("://");
    return end == std::string_view::npos ? std::string_view{} : url.substr(0, end);
}

// What follows "scheme://" up to the path: [user[:password]@]host[:port].
std::string_view AuthorityOf(std::string_view url) {
    // Text without a scheme is taken to begin with the authority, so "proxy:8080/x" gives
    // "proxy:8080".
    const std::size_t schemeEnd = url.find("://");
    const std::string_view rest =
        schemeEnd == std::string_view::npos ? url : url.substr(schemeEnd + 3);
    return rest.substr(0, rest.find_first_of("/?#"));
}

std::string_view WithoutUserInfo(std::string_view authority) {
    // The last "@" counts, so a password may hold one: "u:p@ss@host:80" gives "host:80".
    const std::size_t at = authority.rfind('@');
    return at == std::string_view::npos ? authority : authority.substr(at + 1);
}

// Runs of separators yield no empty parts: "a;;b" split at ";" gives two.
std::vector<std::string_view> Split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = std::min(text.find_first_of(separators, start), text.size());
        if (end > start) {
            parts.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return parts;
}

// "*" stands for any run of characters, even none; case does not count.
bool MatchesPattern(std::string_view text, std::string_view pattern) {
    if (pattern.empty()) {
        return text.empty();
    }
    if (pattern.front() == '*') {
        // Tries each length the star could cover, the shortest first. For "*.lan" against
        // "a.b.lan", skipping one character leaves ".b.lan", which fails at "b"; skipping three
        // leaves ".lan", which matches.
        for (std::size_t skip = 0; skip <= text.size(); ++skip) {
            if (MatchesPattern(text.substr(skip), pattern.substr(1))) {
                return true;
            }
        }
        return false;
    }
    return !text.empty() && AsciiLower(text.front()) == AsciiLower(pattern.front()) &&
           MatchesPattern(text.substr(1), pattern.substr(1));
}

// The first name that has a value wins, even when that value is an empty string, so the order of
// names is their priority.
std::optional<std::string> FirstVariable(const Environment& environment,
                                         std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if (auto value = environment(name)) {
            return value;
        }
    }
    return std::nullopt;
}

std::string WithScheme(std::string_view address, std::string_view scheme) {
    if (address.find("://") != std::string_view::npos) {
        return std::string(address);
    }
    return std::string(scheme) + "://" + std::string(address);
}

} // namespace

std::string HostOfUrl(std::string_view url) {
    const std::string_view authority = WithoutUserInfo(AuthorityOf(url));
    return std::string(HostOfBaseUrl(authority));
}

std::string OriginOfUrl(std::string_view url) {
    return std::string(SchemeOf(url)) + "://" + std::string(WithoutUserInfo(AuthorityOf(url))) +
           "/";
}

bool TunnelsThroughAProxy(std::string_view url) {
    return Lower(SchemeOf(url)) == "https";
}

// Looks in the authority alone, so an "@" in a path does not count.
bool HasUserName(std::string_view proxyAddress) {
    return AuthorityOf(proxyAddress).find('@') != std::string_view::npos;
}

std::optional<std::string> EnvironmentProxy(std::string_view url, const Environment& environment) {
    const std::string scheme = Lower(SchemeOf(url));
    std::optional<std::string> proxy;
    if (scheme == "http") {
        // Only the lower-case name: a web server's CGI scripts get HTTP_PROXY from a request's
        // "Proxy:" header.
        proxy = environment("http_proxy");
    } else if (scheme == "https") {
        proxy = FirstVariable(environment, {"https_proxy", "HTTPS_PROXY"});
    }
    // Schemes other than http and https come straight here. A scheme's own variable wins over the
    // general ones, even when it holds an empty string.
    return proxy ? proxy : FirstVariable(environment, {"all_proxy", "ALL_PROXY"});
}

bool EnvironmentExempts(std::string_view url, const Environment& environment) {
    const std::optional<std::string> list = FirstVariable(environment, {"no_proxy", "NO_PROXY"});
    if (!list) {
        return false;
    }
    const std::string host = Lower(HostOfUrl(url));
    return std::ranges::any_of(Split(*list, ", \t"), [&host](std::string_view entry) {
        if (entry == "*") {
            return true;
        }
        const std::string domain = Lower(entry.starts_with('.') ? entry.substr(1) : entry);
        // The added dot keeps the match on a label boundary: "example.com" covers itself and
        // "a.example.com" but not "badexample.com". An entry written ".example.com" means the
        // same, as its dot was removed above.
        return host == domain || host.ends_with("." + domain);
    });
}

std::optional<std::string> ProxyOfWindowsList(std::string_view list, std::string_view url) {
    const std::string scheme = Lower(SchemeOf(url));
    std::optional<std::string> specific;
    std::optional<std::string> general;
    std::optional<std::string> socks;
    for (const std::string_view entry : Split(list, "; \t\r\n")) {
        const std::size_t equals = entry.find('=');
        if (equals == std::string_view::npos) {
            if (!general) {
                general = WithScheme(entry, "http");
            }
            continue;
        }
        const std::string type = Lower(entry.substr(0, equals));
        const std::string_view address = entry.substr(equals + 1);
        // An entry such as "https=" names no proxy and must not hide a later or more general one.
        if (address.empty()) {
            continue;
        }
        if (type == scheme && !specific) {
            specific = WithScheme(address, "http");
        } else if (type == "socks" && !socks) {
            socks = WithScheme(address, "socks4");
        }
    }
    return specific ? specific : general ? general : socks;
}

bool WindowsBypassNames(std::string_view bypassList, std::string_view url) {
    const std::string host = HostOfUrl(url);
    const std::string scheme = Lower(SchemeOf(url));
    return std::ranges::any_of(Split(bypassList, ";, \t\r\n"), [&](std::string_view entry) {
        if (Lower(entry) == "<local>") {
            // A name without a dot, such as "intranet", is local. The colon test keeps out IPv6
            // addresses, which may have no dot either.
            return host.find('.') == std::string::npos && host.find(':') == std::string::npos;
        }
        const std::size_t schemeEnd = entry.find("://");
        if (schemeEnd != std::string_view::npos) {
            // An entry with a scheme exempts addresses of that scheme alone; what follows the
            // scheme is then matched like a plain entry.
            if (Lower(entry.substr(0, schemeEnd)) != scheme) {
                return false;
            }
            entry = entry.substr(schemeEnd + 3);
        }
        // The pattern must cover the whole host, so unlike in no_proxy "example.com" does not
        // exempt "a.example.com"; that takes "*.example.com".
        return MatchesPattern(host, entry);
    });
}

} // namespace gateway
