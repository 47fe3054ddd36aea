#pragma once

#include "test_certificates.h"

#include "loopback_server.h"

#include <httplib.h>

#include <optional>
#include <string>

namespace tlstest {

// An https server on 127.0.0.1 at an ephemeral port, presenting the given certificate and
// answering every GET with the test's handler, on its own thread.
class TlsServer {
public:
    using Handler = httplib::Server::Handler;

    TlsServer(const KeyPair& identity, Handler handler);
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    // "https://<host>:<port>"; the host defaults to the address the server listens on.
    std::string baseUrl(const std::string& host = "127.0.0.1") const;

private:
    httplib::SSLServer server_;
    std::optional<testsupport::ServerThread> running_;
};

} // namespace tlstest
