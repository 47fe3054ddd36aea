#pragma once

#include "sandbox/sandbox_server.h"

#include "loopback_server.h"

#include <stdexcept>
#include <string>
#include <thread>

namespace sandboxtest {

// A fresh sandbox (full credit, no messages) served on an ephemeral loopback port for one test.
class RunningSandbox {
public:
    RunningSandbox() {
        if (server_.bind(0)) {
            throw std::runtime_error("cannot bind the sandbox on loopback");
        }
        thread_ = std::thread([this] { server_.listen(); });
    }
    ~RunningSandbox() {
        server_.stop();
        thread_.join();
    }
    RunningSandbox(const RunningSandbox&) = delete;
    RunningSandbox& operator=(const RunningSandbox&) = delete;

    int port() const { return server_.port(); }
    std::string baseUrl() const { return testsupport::UrlForPort(port()); }

private:
    sandbox::SandboxGateway gateway_;
    sandbox::SandboxServer server_{gateway_};
    std::thread thread_; // stops before the state above goes
};

} // namespace sandboxtest
