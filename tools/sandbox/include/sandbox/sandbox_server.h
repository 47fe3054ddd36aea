#pragma once

#include "sandbox/sandbox_gateway.h"

#include <httplib.h>

namespace sandbox {

inline constexpr const char* LoopbackHost = "127.0.0.1";

// Serves a SandboxGateway on 127.0.0.1 under the gateway's four request paths.
class SandboxServer {
public:
    explicit SandboxServer(SandboxGateway& gateway);

    // Binds to the port, or to a free one when port is 0; false when that is not possible.
    bool bind(int port);
    int port() const { return port_; }

    // Answers requests until stop() is called; false when the server could not run.
    bool listen();
    void stop();
    bool isRunning() const;

private:
    httplib::Server server_;
    int port_ = 0;
};

} // namespace sandbox
