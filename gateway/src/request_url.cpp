#include "gateway/request_url.h"

#include "code_points.h"
#include "gateway/unicode_hex.h"

#include <array>
#include <string_view>

namespace gateway {
namespace {

constexpr std::string_view UpperHex = "0123456789ABCDEF";
// RFC 3986 unreserved characters plus the sub-delimiters "!$'()*," and ":@/", which query
// decoders leave alone; everything else, notably & = + # % ; ? and space, is escaped. A literal "?"
// inside the query is legal but some servers reject the whole request line for it.
constexpr std::string_view LiteralPunctuation = "-._~!$'()*,:@/";

bool TravelsLiterally(char32_t codePoint) {
    if (codePoint >= 0x80) {
        return false;
    }
    const auto c = static_cast<char>(codePoint);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           LiteralPunctuation.find(c) != std::string_view::npos;
}

void AppendEscapedByte(std::string& out, unsigned byte) {
    out += '%';
    out += UpperHex[(byte >> 4) & 0xF];
    out += UpperHex[byte & 0xF];
}

void AppendEscapedUtf8(std::string& out, char32_t codePoint) {
    const Utf8Bytes utf8 = EncodeUtf8(codePoint);
    for (std::size_t i = 0; i < utf8.size; ++i) {
        AppendEscapedByte(out, utf8.bytes[i]);
    }
}

// The URL of a function whose request is the account's credentials alone.
std::string CredentialsOnlyUrl(std::string_view baseUrl, std::string_view function,
                               std::u16string_view username, std::u16string_view password) {
    const std::array<QueryPair, 2> pairs{{{"username", username}, {"password", password}}};
    return BuildRequestUrl(baseUrl, function, pairs);
}

} // namespace

std::string_view HostOfBaseUrl(std::string_view baseUrl) {
    const std::size_t schemeEnd = baseUrl.find("://");
    const std::string_view authority =
        schemeEnd == std::string_view::npos ? baseUrl : baseUrl.substr(schemeEnd + 3);
    // An IPv6 literal holds colons of its own, so its brackets end it, not the first colon.
    if (authority.starts_with('[')) {
        const std::string_view literal = authority.substr(1);
        return literal.substr(0, literal.find(']'));
    }
    return authority.substr(0, authority.find_first_of(":/"));
}

std::string EncodeQueryValue(std::u16string_view value) {
    std::string encoded;
    encoded.reserve(value.size());
    for (std::size_t i = 0; i < value.size();) {
        const char32_t cp = NextCodePoint(value, i);
        if (TravelsLiterally(cp)) {
            encoded += static_cast<char>(cp);
        } else {
            AppendEscapedUtf8(encoded, cp);
        }
    }
    return encoded;
}

std::string BuildRequestUrl(std::string_view baseUrl, std::string_view function,
                            std::span<const QueryPair> pairs) {
    std::string url;
    url.reserve(baseUrl.size() + function.size() + 64);
    url.append(baseUrl).append("/zibweb/").append(function).append(".aspx");
    char separator = '?';
    for (const QueryPair& pair : pairs) {
        url += separator;
        url.append(pair.key).append("=").append(EncodeQueryValue(pair.value));
        separator = '&';
    }
    return url;
}

std::optional<std::u16string> SendSmsContent(std::u16string_view content,
                                             std::u16string_view langeng) {
    if (langeng == u"1") {
        return std::u16string(content);
    }
    return EncodeUnicodeHex(content);
}

std::optional<std::string> RequestUrl(std::string_view baseUrl, const SendSmsRequest& request) {
    const std::optional<std::u16string> sentContent =
        SendSmsContent(request.content, request.langeng);
    if (!sentContent) {
        return std::nullopt;
    }
    const std::array<QueryPair, 7> pairs{{{"username", request.username},
                                          {"password", request.password},
                                          {"content", *sentContent},
                                          {"langeng", request.langeng},
                                          {"recipient", request.recipient},
                                          {"dos", request.dos},
                                          {"senderid", request.senderid}}};
    return BuildRequestUrl(baseUrl, "f_sendsms", pairs);
}

std::string RequestUrl(std::string_view baseUrl, const SmsdStatusRequest& request) {
    const std::array<QueryPair, 3> pairs{{{"username", request.username},
                                          {"password", request.password},
                                          {"smsdid", request.smsdid}}};
    return BuildRequestUrl(baseUrl, "f_getsmsdstatus", pairs);
}

std::string RequestUrl(std::string_view baseUrl, const UserCreditRequest& request) {
    return CredentialsOnlyUrl(baseUrl, "f_getusercredit", request.username, request.password);
}

std::string RequestUrl(std::string_view baseUrl, const ServerQueueRequest& request) {
    return CredentialsOnlyUrl(baseUrl, "f_getserverqueue", request.username, request.password);
}

} // namespace gateway
