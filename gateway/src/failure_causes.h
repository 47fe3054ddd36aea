#pragma once

// From what a failed transfer left behind to the cause a user is told: one table, apart from
// libcurl's handle so that each row can be checked on its own.

#include "gateway/failure.h"

#include <optional>

namespace gateway {

// What is known about a transfer that did not end in a reply.
struct TransferFacts {
    int curlCode = 0;
    // What our own checks of the reply refused it for, when one did.
    std::optional<FailureCause> ownCheck;
    bool throughProxy = false;
    // The request was about to be sent: connection, tunnel and TLS were all set up.
    bool connected = false;
    // The whole exchange's time limit ran out.
    bool totalLimitReached = false;
    // The system's error for the failed connection was "refused".
    bool refusedBySystem = false;
    // The status of the proxy's answer to a tunnel (CONNECT) or, through a proxy, to the request.
    long proxyStatus = 0;
    // What the TLS backend says of the certificate; unset when it tells nothing.
    std::optional<bool> certificateChainTrusted;
};

// The cause of the first row that fits the facts.
FailureCause CauseOf(const TransferFacts& facts);

// Whether a cause lies with the proxy, whose host its words then name.
bool IsProxyCause(FailureCause cause);

} // namespace gateway
