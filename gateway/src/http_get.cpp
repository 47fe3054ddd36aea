#include "gateway/http_get.h"

#include "curl_handle.h"
#include "http_rules.h"

#include <curl/curl.h>

#include <algorithm>
#include <string_view>
#include <vector>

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

// Ours as well: libcurl 7.88's CURLOPT_MAXFILESIZE judges a declared Content-Length only, so a
// chunked or until-close body is held to the limit here (the tests' ChunkedOneByteOver and
// UntilCloseOneByteOver get a reply without it). Returning less than it was given makes libcurl
// fail the transfer. libcurl hands over the final response's body only, not those of the
// redirects it follows.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
    auto* text = static_cast<std::string*>(body);
    const std::size_t length = size * count;
    if (length > MaxReplyBytes - text->size()) {
        return 0;
    }
    text->append(data, length);
    return length;
}

// The values of every field of the given name in the response being received.
std::vector<std::string> FieldValues(CURL* handle, const char* name) {
    std::vector<std::string> values;
    curl_header* header = nullptr;
    for (std::size_t index = 0; index == 0 || index < header->amount; ++index) {
        if (curl_easy_header(handle, name, index, CURLH_HEADER, CurrentResponse, &header) !=
            CURLHE_OK) {
            break;
        }
        values.emplace_back(header->value);
    }
    return values;
}

// Ours as well: the redirect protocols apply to the whole transfer, so an http address that
// led to https could lead back to http (the test HttpToHttpsToHttpIsRefused gets a reply without
// this check).
bool RedirectsDownFromHttps(CURL* handle) {
    long status = 0;
    char* url = nullptr;
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &url) != CURLE_OK || url == nullptr) {
        return true;
    }
    const bool redirect = status >= 300 && status < 400;
    return redirect &&
           std::ranges::any_of(FieldValues(handle, "Location"), [url](const std::string& location) {
               return StepsDownFromHttps(url, location);
           });
}

// Ours, not libcurl's: libcurl 7.88 reads the first of disagreeing Content-Length values and lets
// a Transfer-Encoding override a Content-Length, on every hop (the tests' raw exchanges
// DisagreeingLengths... and ChunkedWithALength... get a reply without this check). So each
// response's head is checked as it ends, before its body is read or its redirect followed; a
// refusal fails the transfer.
std::size_t CheckHead(char* data, std::size_t size, std::size_t count, void* handle) {
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        return length;
    }
    auto* curl = static_cast<CURL*>(handle);
    const bool unambiguous = HasUnambiguousFraming(!FieldValues(curl, "Transfer-Encoding").empty(),
                                                   FieldValues(curl, "Content-Length"));
    return unambiguous && !RedirectsDownFromHttps(curl) ? length : 0;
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
