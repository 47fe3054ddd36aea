#pragma once

#include "sandbox/sandbox_server.h"

#include "loopback_server.h"

#include <string>

namespace sandboxtest {

// A fresh sandbox (full credit, no messages) served on an ephemeral loopback port for one test.
class RunningSandbox {
public:
    int port() const { return running_.port(); }
    std::string baseUrl() const { return testsupport::UrlForPort(port()); }

private:
    sandbox::SandboxGateway gateway_;
    sandbox::SandboxServer server_{gateway_};
    testsupport::ServerThread running_{server_.http()}; // stops before the state above goes
};

} // namespace sandboxtest
