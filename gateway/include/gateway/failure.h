#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace gateway {

// Why a call failed, in the terms a user or a helpdesk can act on.
enum class FailureCause {
    NoContent,
    ContentTooLong,
    HostNotFound,
    ProxyNotFound,
    ConnectionRefused,
    HostUnreachable,
    ProxyRefusedConnection,
    ProxyUnreachable,
    NoAnswerInTime,
    ProxyNoAnswerInTime,
    ReplyStalled,
    ExchangeTooLong,
    CertificateNotTrusted,
    CertificateForAnotherName,
    CertificateNotAccepted, // not trusted or for another name: the TLS backend does not say which
    SecureConnectionFailed,
    TrustedCertificatesUnreadable,
    ProxyRefusedRequest,
    ProxyAsksForSignIn,
    ReplyTooLarge,
    ReplyLengthUnclear,
    RedirectToPlainHttp,
    RedirectNotFollowed,
    TooManyRedirects,
    ClosedWithoutReply,
    ConnectionBroken,
    ReplyNotHttp,
    OutOfMemory,
    Other,
};

struct Failure {
    explicit Failure(FailureCause why = FailureCause::Other, int curlCode = 0)
        : cause(why), code(curlCode) {}

    FailureCause cause;
    // The host the words name: the gateway's, or the proxy's for a proxy's cause. Never a URL.
    std::string host;
    // The limit that ran out, for the causes of time.
    std::chrono::milliseconds limit{};
    // libcurl's result code, named for a cause without words of its own.
    int code;
};

// One short sentence in plain words, UTF-8: names the host at most, never a URL, query or
// password.
std::string FailureText(const Failure& failure);

// A value, or the failure that stopped it.
template <typename Value> class Outcome {
public:
    explicit Outcome(Value value) : state_(std::move(value)) {}
    Outcome(Failure failure) : state_(std::move(failure)) {}

    bool has_value() const { return std::holds_alternative<Value>(state_); }
    explicit operator bool() const { return has_value(); }
    const Value& operator*() const { return std::get<Value>(state_); }
    const Value* operator->() const { return &std::get<Value>(state_); }
    // Only when there is no value.
    const Failure& failure() const { return std::get<Failure>(state_); }

private:
    std::variant<Value, Failure> state_;
};

} // namespace gateway
