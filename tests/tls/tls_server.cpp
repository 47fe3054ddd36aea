/*
 * Loads the certificate and checks it before the one handler is registered, and starts the serving
 * thread last, so no request can come before its answer exists.
 */
#include "tls_server.h"

#include <stdexcept>

namespace tlstest {

TlsServer::TlsServer(const KeyPair& identity, Handler handler)
    : server_(identity.certificate.c_str(), identity.key.c_str()) {
    if (!server_.is_valid()) {
        throw std::runtime_error("the https server cannot load its certificate");
    }
    server_.Get(".*", std::move(handler));
    running_.emplace(server_);
}

std::string TlsServer::baseUrl(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(running_->port());
}

} // namespace tlstest
