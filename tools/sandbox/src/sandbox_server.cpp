#include "sandbox/sandbox_server.h"

#include <functional>
#include <string>

namespace sandbox {
namespace {

constexpr const char* PlainText = "text/plain; charset=utf-8";

using Function = Reply (SandboxGateway::*)(const Params&);

void Send(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    response.set_content(reply.body, PlainText);
}

// httplib answers unknown paths, wrong methods and oversized requests with an empty body.
httplib::Server::HandlerResponse DescribeEmptyError(const httplib::Request&,
                                                    httplib::Response& response) {
    if (!response.body.empty()) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    const int status = response.status;
    Send({status, "error: HTTP " + std::to_string(status)}, response);
    return httplib::Server::HandlerResponse::Handled;
}

} // namespace

SandboxServer::SandboxServer(SandboxGateway& gateway) {
    const auto route = [this, &gateway](const char* path, Function function) {
        server_.Get(path, [&gateway, function](const httplib::Request& request,
                                               httplib::Response& response) {
            Send(std::invoke(function, gateway, request.params), response);
        });
    };
    route("/zibweb/f_sendsms.aspx", &SandboxGateway::sendSms);
    route("/zibweb/f_getsmsdstatus.aspx", &SandboxGateway::smsdStatus);
    route("/zibweb/f_getusercredit.aspx", &SandboxGateway::userCredit);
    route("/zibweb/f_getserverqueue.aspx", &SandboxGateway::serverQueue);
    server_.set_error_handler(httplib::Server::HandlerWithResponse(DescribeEmptyError));
    server_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            Send({500, "error: the sandbox failed on this request"}, response);
        });
}

bool SandboxServer::bind(int port) {
    port_ = port == 0 ? server_.bind_to_any_port(LoopbackHost)
                      : (server_.bind_to_port(LoopbackHost, port) ? port : -1);
    return port_ > 0;
}

bool SandboxServer::listen() {
    return server_.listen_after_bind();
}

void SandboxServer::stop() {
    server_.stop();
}

bool SandboxServer::isRunning() const {
    return server_.is_running();
}

} // namespace sandbox
