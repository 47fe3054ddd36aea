/*
 * Performs one blocking GET through libcurl and keeps the reply's bytes and content type until the
 * caller asks for text. Open resets the flags and prepares a fresh handle, send does the network
 * work and needs a successful Open, and responseText gives nothing before a send has succeeded.
 * send follows redirects itself, with one performOnce per hop and one deadline for the whole
 * chain. AppendToBody fills the same body string that performOnce clears at the start of a hop, so
 * bodies of earlier hops do not pile up.
 */
#include "gateway/http_request.h"

#include "ascii_text.h"
#include "curl_handle.h"
#include "gateway/reply_text.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gateway {
namespace {

// send counts hops from 0 to this number, so it makes at most six requests: five redirects are
// followed, and a sixth makes it fail.
constexpr int MaxRedirects = 5;
constexpr long MinimumBytesPerSecond = 1;

// The static is set on the first call, and C++ makes that safe between threads. A failure is
// remembered too, so later calls return false without another attempt.
bool InitialiseCurlOnce() {
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    return initialised;
}

// Returning less than it was given makes libcurl fail the transfer.
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* body) {
    auto* text = static_cast<std::string*>(body);
    const std::size_t length = size * count;
    // The subtraction cannot wrap, because the body starts empty and grows only by lengths that
    // passed this test. Adding the two sizes and comparing the sum could overflow instead.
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
    // from_chars takes no sign or leading space for an unsigned value and reports overflow as an
    // error. Comparing stop with end refuses trailing text, so "12a" gives nothing rather than 12.
    if (text.empty() || error != std::errc{} || stop != end) {
        return std::nullopt;
    }
    return value;
}

// Whether each comma-separated element of a Content-Length value is a decimal length equal to
// `length`; an unset `length` takes the first.
bool AgreesWithLength(std::string_view values, std::optional<std::uint64_t>& length) {
    // The bound includes values.size() so that an empty last element is seen: "5," comes round
    // with start 2, finds no digits and is refused, as is an empty value. "5, 5" passes.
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

// Content-Length values that differ leave the body's end unknown (RFC 9110, 8.6), so such a
// reply is refused rather than cut at one of them; repeats of one value are fine. Only the
// headers of the last response of the transfer count: a redirect hop has its own.
bool HasOneContentLength(CURL* handle) {
    constexpr const char* Field = "Content-Length";
    constexpr int LastResponse = -1;
    curl_header* header = nullptr;
    // A reply without the field, such as a chunked one, has nothing to disagree about and is
    // accepted.
    if (curl_easy_header(handle, Field, 0, CURLH_HEADER, LastResponse, &header) != CURLHE_OK) {
        return true;
    }
    const std::size_t fields = header->amount;
    // Shared by all the fields, so two separate headers of 5 and 6 are refused just as a single
    // "5, 6" is.
    std::optional<std::uint64_t> length;
    for (std::size_t index = 0; index < fields; ++index) {
        if (curl_easy_header(handle, Field, index, CURLH_HEADER, LastResponse, &header) !=
                CURLHE_OK ||
            !AgreesWithLength(header->value, length)) {
            return false;
        }
    }
    return true;
}

// libcurl hands back redirect targets with the scheme in lower case.
bool IsHttps(std::string_view url) {
    return url.starts_with("https://");
}

template <typename Value> bool Set(CURL* handle, CURLoption option, Value value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

} // namespace

// Lives on the heap behind state_, so the address of body that configure gives libcurl stays valid
// for as long as the state does.
struct HttpRequest::State {
    HttpOptions options;
    CurlHandle curl;
    std::string url;
    std::string body;
    std::string contentType;
    bool opened = false;
    bool answered = false;

    bool configure();
    bool performOnce(const std::string& target, std::chrono::steady_clock::time_point deadline,
                     long& status, std::string& redirect);
};

// Sets what holds for all hops; the address and the time left differ per hop and are set in
// performOnce. The chain stops at the first option libcurl rejects, and Open then fails.
bool HttpRequest::State::configure() {
    CURL* handle = curl.get();
    const auto connectMs = static_cast<long>(options.connectTimeout.count());
    const auto stallSeconds = static_cast<long>(options.stallTimeout.count());
    // Redirects are followed by hand below so that https can never step down to http.
    bool ok = Set(handle, CURLOPT_NOSIGNAL, 1L) && Set(handle, CURLOPT_HTTPGET, 1L) &&
              Set(handle, CURLOPT_FOLLOWLOCATION, 0L) &&
              Set(handle, CURLOPT_PROTOCOLS_STR, "http,https") &&
              Set(handle, CURLOPT_SSL_VERIFYPEER, 1L) && Set(handle, CURLOPT_SSL_VERIFYHOST, 2L) &&
              Set(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs) &&
              Set(handle, CURLOPT_LOW_SPEED_LIMIT, MinimumBytesPerSecond) &&
              Set(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds) &&
              Set(handle, CURLOPT_WRITEFUNCTION, &AppendToBody) &&
              Set(handle, CURLOPT_WRITEDATA, &body) &&
              Set(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes));
    if (ok && !options.caCertificateFile.empty()) {
        ok = Set(handle, CURLOPT_CAINFO, options.caCertificateFile.c_str());
    }
    return ok;
}

// Makes one request without following its redirect. True means a complete exchange, whatever the
// HTTP status; status, redirect and contentType are written only in that case.
bool HttpRequest::State::performOnce(const std::string& target,
                                     std::chrono::steady_clock::time_point deadline, long& status,
                                     std::string& redirect) {
    CURL* handle = curl.get();
    body.clear();
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    // The hop gets what earlier hops left of the total: with 30 s allowed and 12 s spent, 18000
    // ms. A spent deadline must fail here, since libcurl reads a timeout of 0 as no limit.
    if (left.count() <= 0 || !Set(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count())) ||
        !Set(handle, CURLOPT_URL, target.c_str()) || curl_easy_perform(handle) != CURLE_OK ||
        !HasOneContentLength(handle)) {
        return false;
    }
    char* location = nullptr;
    char* type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &type);
    // libcurl owns these strings and may replace them on the next transfer, so they are copied.
    // Null means the response had no such header.
    redirect = location != nullptr ? location : "";
    contentType = type != nullptr ? type : "";
    return true;
}

HttpRequest::HttpRequest(HttpOptions options) : state_(std::make_unique<State>()) {
    state_->options = std::move(options);
}

// Defined here because unique_ptr needs the complete State to delete it.
HttpRequest::~HttpRequest() = default;

// Both flags drop first, so a failed Open also withdraws an earlier reply. The method must be
// exactly "get" in lower case, and asynchronous use is refused.
bool HttpRequest::Open(std::string_view method, std::string url, bool async) {
    state_->opened = false;
    state_->answered = false;
    if (method != "get" || async || !InitialiseCurlOnce()) {
        return false;
    }
    state_->curl = CurlHandle();
    if (!state_->curl || !state_->configure()) {
        return false;
    }
    state_->url = std::move(url);
    state_->opened = true;
    return true;
}

bool HttpRequest::send() {
    if (!state_->opened) {
        return false;
    }
    std::string target = state_->url;
    const auto deadline = std::chrono::steady_clock::now() + state_->options.totalTimeout;
    for (int hop = 0; hop <= MaxRedirects; ++hop) {
        long status = 0;
        std::string redirect;
        if (!state_->performOnce(target, deadline, status, redirect)) {
            return false;
        }
        // A 3xx status without a redirect address, such as 304, is a final answer, and so is an
        // error status such as 404.
        const bool redirected = status >= 300 && status < 400 && !redirect.empty();
        if (!redirected) {
            state_->answered = true;
            return true;
        }
        // Checked before the next request goes out, and against the current hop rather than the
        // first address, so http to https to http fails at the second redirect.
        if (IsHttps(target) && !IsHttps(redirect)) {
            return false;
        }
        target = std::move(redirect);
    }
    return false;
}

std::optional<std::u16string> HttpRequest::responseText() const {
    if (!state_->answered) {
        return std::nullopt;
    }
    return DecodeReplyText(state_->body, state_->contentType);
}

} // namespace gateway
