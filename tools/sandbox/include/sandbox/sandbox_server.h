#pragma once

#include "sandbox/sandbox_gateway.h"

#include <httplib.h>

#include <system_error>

namespace sandbox {

inline constexpr const char* LoopbackHost = "127.0.0.1";

// Serves a SandboxGateway on 127.0.0.1 under the gateway's four request paths. A port that
// something else holds is refused, never shared.
class SandboxServer {
public:
    explicit SandboxServer(SandboxGateway& gateway);

    // Binds to the port, or to a free one when port is 0; the system's reason when it cannot.
    std::error_code bind(int port);
    int port() const { return port_; }

    // Answers requests until the process ends; false when the server could not run.
    bool listen();

    // The configured server, for a caller that binds and runs it on its own thread.
    httplib::Server& http() { return server_; }

private:
    httplib::Server server_;
    int port_ = 0;
};

} // namespace sandbox
