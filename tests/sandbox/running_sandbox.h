#pragma once

#include "sandbox/sandbox_server.h"

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace sandboxtest {

// A fresh sandbox (full credit, no messages) served on an ephemeral loopback port for one test.
class RunningSandbox {
public:
    RunningSandbox() {
        if (!server_.bind(0)) {
            throw std::runtime_error("cannot bind the sandbox");
        }
        thread_ = std::thread([this] { server_.listen(); });
        waitUntilRunning();
    }
    ~RunningSandbox() {
        server_.stop();
        thread_.join();
    }
    RunningSandbox(const RunningSandbox&) = delete;
    RunningSandbox& operator=(const RunningSandbox&) = delete;

    int port() const { return server_.port(); }
    std::string baseUrl() const {
        return "http://" + std::string(sandbox::LoopbackHost) + ":" + std::to_string(port());
    }

private:
    // Stopping before the accept loop runs would leave it running for good.
    void waitUntilRunning() {
        constexpr int Attempts = 10000;
        for (int attempt = 0; attempt < Attempts && !server_.isRunning(); ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (!server_.isRunning()) {
            server_.stop();
            thread_.join();
            throw std::runtime_error("the sandbox did not start");
        }
    }

    sandbox::SandboxGateway gateway_;
    sandbox::SandboxServer server_{gateway_};
    std::thread thread_;
};

} // namespace sandboxtest
