#include "gateway/http_get.h"

#include "ascii_text.h"
#include "curl_handle.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace gateway {
namespace {

constexpr long MaxRedirects = 5;
constexpr long MinimumBytesPerSecond = 1;
// curl_easy_header's index of the response being received, or of the last one after the transfer.
constexpr int CurrentResponse = -1;

bool InitialiseCurlOnce() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// Returning less than it was given makes libcurl fail the transfer. libcurl hands over the body
// of the final response only, not those of the redirects it follows.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
    auto* text = static_cast<std::string*>(body);
    const std::size_t length = size * count;
    if (length > MaxReplyBytes - text->size()) {
        return 0;
    }
    text->append(data, length);
    return length;
}

std::optional<std::uint64_t> DecimalValue(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Whether each comma-separated element of a Content-Length value is a decimal length equal to
// `length`; an unset `length` takes the first.
bool AgreesWithLength(std::string_view values, std::optional<std::uint64_t>& length) {
    for (std::size_t start = 0; start <= values.size();) {
        const std::size_t comma = std::min(values.find(',', start), values.size());
        const auto value = DecimalValue(TrimSpaces(values.substr(start, comma - start)));
        if (!value || (length && *length != *value)) {
            return false;
        }
        length = value;
        start = comma + 1;
    }
    return true;
}

bool HasField(CURL* handle, const char* name) {
    curl_header* header = nullptr;
    return curl_easy_header(handle, name, 0, CURLH_HEADER, CurrentResponse, &header) == CURLHE_OK;
}

// Whether every Content-Length of the current response, if it has any, names one length; repeats
// of one value are fine.
bool HasOneContentLength(CURL* handle) {
    constexpr const char* Field = "Content-Length";
    curl_header* header = nullptr;
    if (curl_easy_header(handle, Field, 0, CURLH_HEADER, CurrentResponse, &header) != CURLHE_OK) {
        return true;
    }
    const std::size_t fields = header->amount;
    std::optional<std::uint64_t> length;
    for (std::size_t index = 0; index < fields; ++index) {
        if (curl_easy_header(handle, Field, index, CURLH_HEADER, CurrentResponse, &header) !=
                CURLHE_OK ||
            !AgreesWithLength(header->value, length)) {
            return false;
        }
    }
    return true;
}

// A body's end must follow from its head alone. Content-Length values that differ leave it
// unknown (RFC 9110, 8.6), and a Transfer-Encoding beside a Content-Length is the shape of request
// smuggling (RFC 9112, 6.3): both are refused rather than resolved one way.
bool HasUnambiguousFraming(CURL* handle) {
    const bool bothFramings =
        HasField(handle, "Transfer-Encoding") && HasField(handle, "Content-Length");
    return !bothFramings && HasOneContentLength(handle);
}

// Ours, not libcurl's: libcurl 7.88 reads the first of disagreeing Content-Length values and lets
// a Transfer-Encoding override a Content-Length, on every hop. So each response's head is checked
// as it ends, before its body is read or its redirect followed; a refusal fails the transfer.
std::size_t CheckHead(char* data, std::size_t size, std::size_t count, void* handle) {
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    const bool headEnds = line == "\r\n" || line == "\n";
    return headEnds && !HasUnambiguousFraming(static_cast<CURL*>(handle)) ? 0 : length;
}

// From an https address, redirects may lead to https only.
const char* RedirectProtocols(std::string_view url) {
    constexpr std::string_view Https = "https://";
    const bool https =
        url.size() >= Https.size() &&
        std::ranges::equal(url.substr(0, Https.size()), Https,
                           [](char c, char lower) { return AsciiLower(c) == lower; });
    return https ? "https" : "http,https";
}

template <typename Value> bool Set(CURL* handle, CURLoption option, Value value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

bool Configure(CURL* handle, const std::string& url, const HttpOptions& options,
               std::string& body) {
    const auto connectMs = static_cast<long>(options.connectTimeout.count());
    const auto stallSeconds = static_cast<long>(options.stallTimeout.count());
    const auto totalMs = static_cast<long>(options.totalTimeout.count());
    bool ok =
        Set(handle, CURLOPT_NOSIGNAL, 1L) && Set(handle, CURLOPT_HTTPGET, 1L) &&
        Set(handle, CURLOPT_URL, url.c_str()) && Set(handle, CURLOPT_PROTOCOLS_STR, "http,https") &&
        Set(handle, CURLOPT_FOLLOWLOCATION, 1L) && Set(handle, CURLOPT_MAXREDIRS, MaxRedirects) &&
        Set(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(url)) &&
        Set(handle, CURLOPT_SSL_VERIFYPEER, 1L) && Set(handle, CURLOPT_SSL_VERIFYHOST, 2L) &&
        Set(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs) &&
        Set(handle, CURLOPT_LOW_SPEED_LIMIT, MinimumBytesPerSecond) &&
        Set(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds) &&
        Set(handle, CURLOPT_TIMEOUT_MS, totalMs) &&
        Set(handle, CURLOPT_HEADERFUNCTION, &CheckHead) &&
        Set(handle, CURLOPT_HEADERDATA, handle) &&
        Set(handle, CURLOPT_WRITEFUNCTION, &AppendToBody) &&
        Set(handle, CURLOPT_WRITEDATA, &body) &&
        Set(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes));
    if (ok && !options.caCertificateFile.empty()) {
        ok = Set(handle, CURLOPT_CAINFO, options.caCertificateFile.c_str());
    }
    return ok;
}

} // namespace

std::optional<HttpReply> HttpGet(const std::string& url, const HttpOptions& options) {
    if (!InitialiseCurlOnce()) {
        return std::nullopt;
    }
    const CurlHandle curl;
    HttpReply reply;
    if (!curl || !Configure(curl.get(), url, options, reply.body) ||
        curl_easy_perform(curl.get()) != CURLE_OK) {
        return std::nullopt;
    }
    char* type = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK &&
        type != nullptr) {
        reply.contentType = type;
    }
    return reply;
}

} // namespace gateway
