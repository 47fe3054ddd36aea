/*
 * Turns the facts of a failed transfer into one cause by searching an ordered table. CauseOf gives
 * the verdict of the program's own checks first, then takes the first row whose result code
 * matches and whose condition Applies accepts. Because several rows share a code, a narrow
 * condition has to stand above a broader one, with When::Always last for that code. The functions
 * keep no state and read only their arguments and constants.
 */
#include "failure_causes.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>

namespace gateway {
namespace {

constexpr long ProxyAuthenticationRequired = 407;
// Status 0, the default when no proxy answer was recorded, lies below this as well, so it does not
// count as a refusal.
constexpr long FirstUnsuccessfulStatus = 300;

// When a row applies, beyond its result code.
enum class When {
    Always,
    ThroughProxy,
    Direct,
    ProxySignInAsked,
    ProxyRefused, // with a status that is neither a success nor a sign-in
    RefusedThroughProxy,
    RefusedDirect,
    BeforeConnectedThroughProxy,
    BeforeConnectedDirect,
    TotalLimitReached,
    Connected,
    ChainTrusted,
    ChainNotTrusted,
};

// Row order carries meaning: a timeout with the total limit reached is ExchangeTooLong even when
// the connection was up, since that row stands above the Connected one.
struct Row {
    int curlCode;
    When when;
    FailureCause cause;
};

// First row that fits wins; a code without a row is FailureCause::Other. Our own checks come
// first, in the facts themselves.
constexpr std::array Rows{
    Row{CURLE_OUT_OF_MEMORY, When::Always, FailureCause::OutOfMemory},
    Row{CURLE_COULDNT_RESOLVE_HOST, When::Always, FailureCause::HostNotFound},
    Row{CURLE_COULDNT_RESOLVE_PROXY, When::Always, FailureCause::ProxyNotFound},
    Row{CURLE_COULDNT_CONNECT, When::RefusedThroughProxy, FailureCause::ProxyRefusedConnection},
    Row{CURLE_COULDNT_CONNECT, When::ThroughProxy, FailureCause::ProxyUnreachable},
    Row{CURLE_COULDNT_CONNECT, When::RefusedDirect, FailureCause::ConnectionRefused},
    Row{CURLE_COULDNT_CONNECT, When::Direct, FailureCause::HostUnreachable},
    Row{CURLE_OPERATION_TIMEDOUT, When::TotalLimitReached, FailureCause::ExchangeTooLong},
    Row{CURLE_OPERATION_TIMEDOUT, When::Connected, FailureCause::ReplyStalled},
    Row{CURLE_OPERATION_TIMEDOUT, When::BeforeConnectedThroughProxy,
        FailureCause::ProxyNoAnswerInTime},
    Row{CURLE_OPERATION_TIMEDOUT, When::BeforeConnectedDirect, FailureCause::NoAnswerInTime},
    Row{CURLE_PEER_FAILED_VERIFICATION, When::ChainTrusted,
        FailureCause::CertificateForAnotherName},
    Row{CURLE_PEER_FAILED_VERIFICATION, When::ChainNotTrusted, FailureCause::CertificateNotTrusted},
    Row{CURLE_PEER_FAILED_VERIFICATION, When::Always, FailureCause::CertificateNotAccepted},
    Row{CURLE_SSL_CONNECT_ERROR, When::Always, FailureCause::SecureConnectionFailed},
    Row{CURLE_SSL_CACERT_BADFILE, When::Always, FailureCause::TrustedCertificatesUnreadable},
    // A tunnel the proxy would not open ends the transfer as a receive error.
    Row{CURLE_RECV_ERROR, When::ProxySignInAsked, FailureCause::ProxyAsksForSignIn},
    Row{CURLE_RECV_ERROR, When::ProxyRefused, FailureCause::ProxyRefusedRequest},
    // Through a proxy, a plain http request that the proxy would not pass on gets its answer.
    Row{CURLE_OK, When::ProxySignInAsked, FailureCause::ProxyAsksForSignIn},
    Row{CURLE_FILESIZE_EXCEEDED, When::Always, FailureCause::ReplyTooLarge},
    Row{CURLE_UNSUPPORTED_PROTOCOL, When::Always, FailureCause::RedirectNotFollowed},
    Row{CURLE_TOO_MANY_REDIRECTS, When::Always, FailureCause::TooManyRedirects},
    Row{CURLE_GOT_NOTHING, When::Always, FailureCause::ClosedWithoutReply},
    Row{CURLE_RECV_ERROR, When::Always, FailureCause::ConnectionBroken},
    Row{CURLE_SEND_ERROR, When::Always, FailureCause::ConnectionBroken},
    Row{CURLE_PARTIAL_FILE, When::Always, FailureCause::ConnectionBroken},
    Row{CURLE_WEIRD_SERVER_REPLY, When::Always, FailureCause::ReplyNotHttp},
};

bool Applies(When when, const TransferFacts& facts) {
    const bool signInAsked = facts.proxyStatus == ProxyAuthenticationRequired;
    switch (when) {
    case When::Always:
        return true;
    case When::ThroughProxy:
        return facts.throughProxy;
    case When::Direct:
        return !facts.throughProxy;
    case When::ProxySignInAsked:
        return facts.throughProxy && signInAsked;
    case When::ProxyRefused:
        // Through a proxy, 403 fits here, while 407 is left to the sign-in rows and 200 falls
        // through to ConnectionBroken for CURLE_RECV_ERROR.
        return facts.throughProxy && facts.proxyStatus >= FirstUnsuccessfulStatus && !signInAsked;
    case When::RefusedThroughProxy:
        return facts.throughProxy && facts.refusedBySystem;
    case When::RefusedDirect:
        return !facts.throughProxy && facts.refusedBySystem;
    case When::BeforeConnectedThroughProxy:
        return facts.throughProxy && !facts.connected;
    case When::BeforeConnectedDirect:
        return !facts.throughProxy && !facts.connected;
    case When::TotalLimitReached:
        return facts.totalLimitReached;
    case When::Connected:
        return facts.connected;
    case When::ChainTrusted:
        // An unset optional equals neither true nor false, so when the TLS backend tells nothing
        // both chain rows are passed over and the Always row gives CertificateNotAccepted.
        return facts.certificateChainTrusted == true;
    case When::ChainNotTrusted:
        return facts.certificateChainTrusted == false;
    }
    // Reached only by a value without a case above; a new enumerator needs its own case, or its
    // rows never match.
    return false;
}

} // namespace

FailureCause CauseOf(const TransferFacts& facts) {
    // The result code is not looked at here, so a refused reply keeps its exact cause whatever
    // libcurl returned.
    if (facts.ownCheck) {
        return *facts.ownCheck;
    }
    // CURLE_COULDNT_CONNECT through a proxy, for example, gives ProxyRefusedConnection when the
    // system reported a refusal; otherwise the search goes one row further, to ProxyUnreachable.
    const auto row = std::ranges::find_if(Rows, [&facts](const Row& candidate) {
        return candidate.curlCode == facts.curlCode && Applies(candidate.when, facts);
    });
    // CURLE_OK ends as Other too unless a proxy asked for a sign-in, as that is its only row.
    return row == Rows.end() ? FailureCause::Other : row->cause;
}

// FailureText calls the host a proxy for these same causes, so a new proxy cause has to be added
// in both places; until then the default answers false for it.
bool IsProxyCause(FailureCause cause) {
    switch (cause) {
    case FailureCause::ProxyNotFound:
    case FailureCause::ProxyRefusedConnection:
    case FailureCause::ProxyUnreachable:
    case FailureCause::ProxyNoAnswerInTime:
    case FailureCause::ProxyRefusedRequest:
    case FailureCause::ProxyAsksForSignIn:
        return true;
    default:
        return false;
    }
}

} // namespace gateway
