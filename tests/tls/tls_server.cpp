#include "tls_server.h"

#include <chrono>
#include <stdexcept>

namespace tlstest {

TlsServer::TlsServer(const KeyPair& identity, Handler handler)
    : server_(identity.certificate.c_str(), identity.key.c_str()) {
    if (!server_.is_valid()) {
        throw std::runtime_error("the https server cannot load its certificate");
    }
    server_.Get(".*", std::move(handler));
    port_ = server_.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind the https server");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping before the accept loop runs would leave it running for good.
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TlsServer::~TlsServer() {
    server_.stop();
    thread_.join();
}

std::string TlsServer::baseUrl(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_);
}

} // namespace tlstest
