#include "sandbox/sandbox_server.h"

#include <sys/socket.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace sandbox {
namespace {

constexpr const char* PlainText = "text/plain; charset=utf-8";
constexpr int UriTooLong = 414;

// One person's window needs one worker at a time; the rest lets dozens of connections that
// stall or trickle (a stuck script, a port scanner) hold a worker each without queuing an honest
// request behind them. httplib's own pool has only 8 workers on a small machine.
constexpr std::size_t Workers = 64;
// A request arrives in one piece over loopback, so a connection silent for this long is broken
// or hostile: dropping it frees its worker even when more such connections come than there are
// workers. httplib waits 5 s, which a client sending a line every few seconds never reaches.
constexpr auto ReadTimeout = std::chrono::seconds{2};

// The request line of a send with the window's defaults and the demo account, all but its
// content: what a long message's hex form shares the request-line limit with.
constexpr std::string_view WindowSendLineWithoutContent =
    "GET /zibweb/f_sendsms.aspx?username=demo&password=demo&content=&langeng=0"
    "&recipient=85299887766,85299887765%0D%0A&dos=now&senderid=quillmere HTTP/1.1\r\n";
// httplib refuses a longer request line, CRLF included, with 414; the library is built with the
// limit its header declares.
constexpr std::size_t RequestLineLimit = CPPHTTPLIB_REQUEST_URI_MAX_LENGTH;
constexpr std::size_t HexDigitsPerCharacter = 4;
constexpr std::size_t HexContentRoom =
    (RequestLineLimit - WindowSendLineWithoutContent.size()) / HexDigitsPerCharacter;

using Function = Reply (SandboxGateway::*)(const Params&);

void Send(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    response.set_content(reply.body, PlainText);
}

std::string RequestTooLongText() {
    return "error: request too long: the sandbox reads request lines of up to " +
           std::to_string(RequestLineLimit) + " characters, room for " +
           std::to_string(HexContentRoom) +
           " characters of content in hex form with the window's other defaults";
}

// httplib answers unknown paths, wrong methods and oversized requests with an empty body.
httplib::Server::HandlerResponse DescribeEmptyError(const httplib::Request&,
                                                    httplib::Response& response) {
    if (!response.body.empty()) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    const int status = response.status;
    Send({status,
          status == UriTooLong ? RequestTooLongText() : "error: HTTP " + std::to_string(status)},
         response);
    return httplib::Server::HandlerResponse::Handled;
}

// httplib's default sets SO_REUSEPORT, with which a second server shares a port that one already
// listens on, each getting some of the requests. SO_REUSEADDR alone still refuses a port that
// anyone listens on, yet lets a restarted sandbox have the port its old connections linger on.
void RefuseSharedPorts(socket_t socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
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
    server_.set_socket_options(RefuseSharedPorts);
    server_.new_task_queue = [] { return new httplib::ThreadPool(Workers); };
    server_.set_read_timeout(ReadTimeout);
    server_.set_keep_alive_max_count(1);
}

std::error_code SandboxServer::bind(int port) {
    errno = 0;
    port_ = port == 0 ? server_.bind_to_any_port(LoopbackHost)
                      : (server_.bind_to_port(LoopbackHost, port) ? port : -1);
    // httplib reports a failed bind or listen as false, leaving the call's errno behind.
    if (port_ > 0) {
        return {};
    }
    return std::error_code(errno == 0 ? EADDRNOTAVAIL : errno, std::generic_category());
}

bool SandboxServer::listen() {
    return server_.listen_after_bind();
}

} // namespace sandbox
