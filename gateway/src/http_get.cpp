#include "gateway/http_get.h"

#include "curl_handle.h"
#include "failure_causes.h"
#include "http_rules.h"
#include "proxy_rules.h"
#include "system_proxy.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <vector>

namespace gateway {
namespace {

constexpr long MinimumBytesPerSecond = 1;
constexpr long ProxyAuthenticationRequired = 407;
// libcurl's clock may end a transfer at its time limit a moment before ours says it has passed.
constexpr auto ClockSlack = std::chrono::milliseconds{100};
// The socket error of a refused connection: Winsock's numbers are not errno's.
#ifdef _WIN32
constexpr long ConnectionRefusedError = 10061; // WSAECONNREFUSED
#else
constexpr long ConnectionRefusedError = ECONNREFUSED;
#endif

// One transfer's state, shared with libcurl's callbacks.
struct Transfer {
    CURL* handle;
    std::string body;
    // Why our own checks refused the reply, when they did.
    std::optional<FailureCause> refusal;
};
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
std::size_t AppendToBody(char* data, std::size_t size, std::size_t count, void* state) {
    auto* transfer = static_cast<Transfer*>(state);
    const std::size_t length = size * count;
    if (length > MaxReplyBytes - transfer->body.size()) {
        transfer->refusal = FailureCause::ReplyTooLarge;
        return 0;
    }
    transfer->body.append(data, length);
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
std::size_t CheckHead(char* data, std::size_t size, std::size_t count, void* state) {
    const std::size_t length = size * count;
    const std::string_view line(data, length);
    if (line != "\r\n" && line != "\n") {
        return length;
    }
    auto* transfer = static_cast<Transfer*>(state);
    CURL* curl = transfer->handle;
    if (!HasUnambiguousFraming(!FieldValues(curl, "Transfer-Encoding").empty(),
                               FieldValues(curl, "Content-Length"))) {
        transfer->refusal = FailureCause::ReplyLengthUnclear;
        return 0;
    }
    if (RedirectsDownFromHttps(curl)) {
        transfer->refusal = FailureCause::RedirectToPlainHttp;
        return 0;
    }
    return length;
}

template <typename Value> bool Set(CURL* handle, CURLoption option, Value value) {
    return curl_easy_setopt(handle, option, value) == CURLE_OK;
}

// An empty proxy is a direct connection: libcurl then looks at the environment no more.
bool ConfigureProxy(CURL* handle, const std::string& proxy) {
    if (proxy.empty()) {
        return Set(handle, CURLOPT_PROXY, "");
    }
    if (HasUserName(proxy)) {
        return Set(handle, CURLOPT_PROXY, proxy.c_str()) &&
               Set(handle, CURLOPT_PROXYAUTH, static_cast<unsigned long>(CURLAUTH_BASIC));
    }
    // With no user name and password at all, libcurl signs in as the user who runs the program
    // (SSPI on Windows), as Windows' own HTTP component does behind an office proxy.
    if (SignsInToProxyAsTheUser()) {
        return Set(handle, CURLOPT_PROXY, proxy.c_str()) &&
               Set(handle, CURLOPT_PROXYAUTH,
                   static_cast<unsigned long>(CURLAUTH_NEGOTIATE | CURLAUTH_NTLM)) &&
               Set(handle, CURLOPT_PROXYUSERPWD, ":");
    }
    return Set(handle, CURLOPT_PROXY, proxy.c_str());
}

bool Configure(Transfer& transfer, const std::string& url, const std::string& proxy,
               const HttpOptions& options) {
    CURL* handle = transfer.handle;
    const auto connectMs = static_cast<long>(options.connectTimeout.count());
    const auto stallSeconds = static_cast<long>(options.stallTimeout.count());
    const auto totalMs = static_cast<long>(options.totalTimeout.count());
    bool ok =
        Set(handle, CURLOPT_NOSIGNAL, 1L) && Set(handle, CURLOPT_HTTPGET, 1L) &&
        Set(handle, CURLOPT_URL, url.c_str()) && Set(handle, CURLOPT_PROTOCOLS_STR, "http,https") &&
        Set(handle, CURLOPT_FOLLOWLOCATION, 1L) && Set(handle, CURLOPT_MAXREDIRS, MaxRedirects) &&
        Set(handle, CURLOPT_REDIR_PROTOCOLS_STR, RedirectProtocols(url)) &&
        Set(handle, CURLOPT_SSL_VERIFYPEER, 1L) && Set(handle, CURLOPT_SSL_VERIFYHOST, 2L) &&
        // Schannel (Windows) fails a certificate whose revocation it could not check, as behind
        // a TLS-inspecting proxy, on a VPN or a firewall that blocks the authority's servers:
        // Windows' own HTTP component and browsers go on then. A certificate known to be
        // revoked still fails. Other backends do not check revocation at all.
        Set(handle, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT)) &&
        Set(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs) &&
        Set(handle, CURLOPT_LOW_SPEED_LIMIT, MinimumBytesPerSecond) &&
        Set(handle, CURLOPT_LOW_SPEED_TIME, stallSeconds) &&
        Set(handle, CURLOPT_TIMEOUT_MS, totalMs) &&
        Set(handle, CURLOPT_HEADERFUNCTION, &CheckHead) &&
        Set(handle, CURLOPT_HEADERDATA, &transfer) &&
        Set(handle, CURLOPT_WRITEFUNCTION, &AppendToBody) &&
        Set(handle, CURLOPT_WRITEDATA, &transfer) &&
        Set(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(MaxReplyBytes)) &&
        ConfigureProxy(handle, proxy);
    if (ok && !options.caCertificateFile.empty()) {
        ok = Set(handle, CURLOPT_CAINFO, options.caCertificateFile.c_str());
    }
    return ok;
}

template <typename Value> Value Info(CURL* handle, CURLINFO info) {
    Value value{};
    return curl_easy_getinfo(handle, info, &value) == CURLE_OK ? value : Value{};
}

// Whether the TLS backend tells the certificate's chain was trusted; OpenSSL does, Schannel
// does not. libcurl 7.88's OpenSSL backend stores OpenSSL's verdict on the chain only once the
// certificate's name has passed: a name that did not leaves the 1 it starts with.
std::optional<bool> CertificateChainTrusted(CURL* handle) {
    constexpr long ChainVerdictNotStored = 1;
    const curl_version_info_data* version = curl_version_info(CURLVERSION_NOW);
    if (version->ssl_version == nullptr ||
        !std::string_view(version->ssl_version).starts_with("OpenSSL")) {
        return std::nullopt;
    }
    const long verdict = Info<long>(handle, CURLINFO_SSL_VERIFYRESULT);
    return verdict == 0 || verdict == ChainVerdictNotStored;
}

// The proxy's say on the request: its answer to a tunnel, or through it to a plain request.
long ProxyStatus(CURL* handle, const std::string& url) {
    const long tunnel = Info<long>(handle, CURLINFO_HTTP_CONNECTCODE);
    if (tunnel != 0 || TunnelsThroughAProxy(url)) {
        return tunnel;
    }
    return Info<long>(handle, CURLINFO_RESPONSE_CODE);
}

Failure Describe(const Transfer& transfer, CURLcode code,
                 std::chrono::steady_clock::duration elapsed, const std::string& url,
                 const std::string& proxy, const HttpOptions& options) {
    CURL* handle = transfer.handle;
    const TransferFacts facts{
        .curlCode = code,
        .ownCheck = transfer.refusal,
        .throughProxy = !proxy.empty(),
        .connected = Info<curl_off_t>(handle, CURLINFO_PRETRANSFER_TIME_T) > 0,
        .totalLimitReached = elapsed + ClockSlack >= options.totalTimeout,
        .refusedBySystem = Info<long>(handle, CURLINFO_OS_ERRNO) == ConnectionRefusedError,
        .proxyStatus = proxy.empty() ? 0 : ProxyStatus(handle, url),
        .certificateChainTrusted = CertificateChainTrusted(handle)};
    Failure failure(CauseOf(facts), code);
    const char* reached = Info<char*>(handle, CURLINFO_EFFECTIVE_URL);
    failure.host = HostOfUrl(IsProxyCause(failure.cause) ? proxy : reached ? reached : url);
    switch (failure.cause) {
    case FailureCause::NoAnswerInTime:
    case FailureCause::ProxyNoAnswerInTime:
        failure.limit = options.connectTimeout;
        break;
    case FailureCause::ReplyStalled:
        failure.limit = options.stallTimeout;
        break;
    case FailureCause::ExchangeTooLong:
        failure.limit = options.totalTimeout;
        break;
    default:
        break;
    }
    return failure;
}

} // namespace

Outcome<HttpReply> HttpGet(const std::string& url, const HttpOptions& options) {
    if (!InitialiseCurlOnce()) {
        return Failure(FailureCause::Other, CURLE_FAILED_INIT);
    }
    const CurlHandle curl;
    if (!curl) {
        return Failure(FailureCause::OutOfMemory, CURLE_OUT_OF_MEMORY);
    }
    const std::string proxy = ProxyFor(url, options.connectTimeout).value_or("");
    Transfer transfer{.handle = curl.get(), .body = {}, .refusal = {}};
    if (!Configure(transfer, url, proxy, options)) {
        return Failure(FailureCause::Other, CURLE_FAILED_INIT);
    }
    const auto start = std::chrono::steady_clock::now();
    const CURLcode code = curl_easy_perform(curl.get());
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const bool signInAsked =
        !proxy.empty() && ProxyStatus(curl.get(), url) == ProxyAuthenticationRequired;
    if (code != CURLE_OK || signInAsked) {
        return Describe(transfer, code, elapsed, url, proxy, options);
    }
    HttpReply reply{.body = std::move(transfer.body), .contentType = {}};
    char* type = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_CONTENT_TYPE, &type) == CURLE_OK &&
        type != nullptr) {
        reply.contentType = type;
    }
    return Outcome<HttpReply>(std::move(reply));
}

} // namespace gateway
