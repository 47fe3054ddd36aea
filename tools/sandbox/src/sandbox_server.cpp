#include "sandbox/sandbox_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandbox {
namespace {

constexpr const char* PlainText = "text/plain; charset=utf-8";
constexpr int UriTooLong = 414;

// httplib refuses a longer request line, CRLF included, with 414; the library is built with the
// limit its header declares.
constexpr std::size_t RequestLineLimit = CPPHTTPLIB_REQUEST_URI_MAX_LENGTH;
constexpr std::size_t HexDigitsPerCharacter = 4;
// A request head is read up to this size at most and answered as far as it came. It takes in
// whole the request line of a message several times too long, so that its refusal can say how
// much would fit, and so that closing after the refusal discards nothing the client sent.
constexpr std::size_t HeadLimit = 64 * 1024;
constexpr std::string_view EndOfHead = "\r\n\r\n";
constexpr std::string_view LineEnd = "\r\n";

// The connections kept open at most, and so the memory their heads take; fewer when the process
// may open fewer descriptors, leaving some for the listener, the wake-up pipe and the standard
// streams.
constexpr std::size_t MostConnections = 512;
constexpr rlim_t ReservedDescriptors = 16;

using Function = Reply (SandboxGateway::*)(const Params&);

void Send(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    response.set_content(reply.body, PlainText);
}

// The room for content in hex form beside the other values of the request line, when the line
// has arrived whole and carries a content value that leaves any room.
std::optional<std::size_t> HexContentRoom(std::string_view request) {
    const std::size_t lineEnd = request.find(LineEnd);
    if (lineEnd == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view line = request.substr(0, lineEnd + LineEnd.size());
    std::size_t key = line.find("?content=");
    if (key == std::string_view::npos) {
        key = line.find("&content=");
    }
    if (key == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t start = key + std::string_view("?content=").size();
    const std::size_t end = line.find_first_of("& ", start);
    const std::size_t others = line.size() - (end - start);
    if (end == std::string_view::npos || others > RequestLineLimit) {
        return std::nullopt;
    }
    return (RequestLineLimit - others) / HexDigitsPerCharacter;
}

std::string RequestTooLongText(std::string_view request) {
    std::string text = "error: request too long: the sandbox reads request lines of up to " +
                       std::to_string(RequestLineLimit) + " characters";
    if (const std::optional<std::size_t> room = HexContentRoom(request)) {
        text += ", room for " + std::to_string(*room) +
                " characters of content in hex form beside this request's other values";
    }
    return text;
}

// httplib's default sets SO_REUSEPORT, with which a second server shares a port that one already
// listens on, each getting some of the requests. SO_REUSEADDR alone still refuses a port that
// anyone listens on, yet lets a restarted sandbox have the port its old connections linger on.
void RefuseSharedPorts(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

std::size_t ConnectionRoom() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return MostConnections;
    }
    return limit.rlim_cur > ReservedDescriptors
               ? std::min<std::size_t>(MostConnections, limit.rlim_cur - ReservedDescriptors)
               : 1;
}

using SocketName = int (*)(int, sockaddr*, socklen_t*);

void NameOf(int fd, SocketName name, std::string& ip, int& port) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    std::array<char, INET_ADDRSTRLEN> text{};
    if (name(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
        inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size()) != nullptr) {
        ip = text.data();
        port = ntohs(address.sin_port);
    }
}

// A request that has arrived, read back from memory, and the connection its reply goes to.
// Writing never waits: a reply of the sandbox is a few hundred bytes, which a new connection's
// socket buffer takes at once, so a client that cannot take even that loses its reply rather
// than holding up everyone else's.
class ArrivedRequest : public httplib::Stream {
public:
    ArrivedRequest(int fd, std::string_view request) : fd_(fd), unread_(request) {}

    bool is_readable() const override { return !unread_.empty(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = unread_.copy(ptr, size);
        unread_.remove_prefix(count);
        return static_cast<ssize_t>(count);
    }
    ssize_t write(const char* ptr, size_t size) override {
        return ::send(fd_, ptr, size, MSG_NOSIGNAL);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        NameOf(fd_, ::getpeername, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        NameOf(fd_, ::getsockname, ip, port);
    }
    socket_t socket() const override { return fd_; }

private:
    int fd_;
    std::string_view unread_;
};

enum class Arrival { Partial, Whole, Broken };

bool HeadIsWhole(const std::string& received, std::size_t before) {
    const std::size_t from = before < EndOfHead.size() ? 0 : before - (EndOfHead.size() - 1);
    return received.find(EndOfHead, from) != std::string::npos || received.size() >= HeadLimit;
}

// Takes in what the client has sent so far, never waiting for more.
Arrival ReadAvailable(int fd, std::string& received) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const std::size_t before = received.size();
        const ssize_t got =
            ::recv(fd, buffer.data(), std::min(buffer.size(), HeadLimit - before), 0);
        if (got > 0) {
            received.append(buffer.data(), static_cast<std::size_t>(got));
            if (HeadIsWhole(received, before)) {
                return Arrival::Whole;
            }
        } else if (got == 0) {
            // The client has sent all it will: a whole request followed at once by a half-close
            // is answered like any other.
            return received.empty() ? Arrival::Broken : Arrival::Whole;
        } else if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Partial : Arrival::Broken;
        }
    }
}

} // namespace

void SandboxServer::Answerer::answer(httplib::Stream& stream, std::string_view request) {
    request_ = request;
    bool closed = false;
    process_request(stream, true, closed, nullptr);
    request_ = {};
}

SandboxServer::SandboxServer(SandboxGateway& gateway) : room_(ConnectionRoom()) {
    if (::pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::system_error(LastError(), "cannot make the sandbox's wake-up pipe");
    }
    const auto route = [this, &gateway](const char* path, Function function) {
        http_.Get(path, [&gateway, function](const httplib::Request& request,
                                             httplib::Response& response) {
            Send(std::invoke(function, gateway, request.params), response);
        });
    };
    route("/zibweb/f_sendsms.aspx", &SandboxGateway::sendSms);
    route("/zibweb/f_getsmsdstatus.aspx", &SandboxGateway::smsdStatus);
    route("/zibweb/f_getusercredit.aspx", &SandboxGateway::userCredit);
    route("/zibweb/f_getserverqueue.aspx", &SandboxGateway::serverQueue);
    // httplib answers unknown paths, wrong methods and oversized requests with an empty body.
    http_.set_error_handler(httplib::Server::HandlerWithResponse(
        [this](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const int status = response.status;
            Send({status, status == UriTooLong ? RequestTooLongText(http_.request())
                                               : "error: HTTP " + std::to_string(status)},
                 response);
            return httplib::Server::HandlerResponse::Handled;
        }));
    http_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            Send({500, "error: the sandbox failed on this request"}, response);
        });
}

SandboxServer::~SandboxServer() {
    while (!pending_.empty()) {
        drop(pending_.begin());
    }
    for (const int fd : {listener_, wake_[0], wake_[1]}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

std::error_code SandboxServer::bind(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return LastError();
    }
    RefuseSharedPorts(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, LoopbackHost, &address.sin_addr);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        const std::error_code error = LastError();
        ::close(fd);
        return error;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    return {};
}

bool SandboxServer::listen() {
    if (listener_ < 0) {
        return false;
    }
    std::vector<pollfd> polled;
    std::vector<PendingList::iterator> connections;
    for (;;) {
        polled = {pollfd{wake_[0], POLLIN, 0}, pollfd{listener_, POLLIN, 0}};
        connections.clear();
        for (auto connection = pending_.begin(); connection != pending_.end(); ++connection) {
            polled.push_back(pollfd{connection->fd, POLLIN, 0});
            connections.push_back(connection);
        }
        if (::poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        if (polled[0].revents != 0) {
            return true;
        }
        for (std::size_t i = 0; i < connections.size(); ++i) {
            if (polled[i + 2].revents != 0) {
                serve(connections[i]);
            }
        }
        if (polled[1].revents != 0) {
            acceptWaiting();
        }
    }
}

void SandboxServer::stop() {
    constexpr char Stop = 's';
    // A full pipe already holds a wake-up: nothing is lost when this one does not fit.
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &Stop, 1);
}

void SandboxServer::acceptWaiting() {
    for (;;) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (pending_.size() >= room_) {
                drop(pending_.begin());
            }
            pending_.push_back(Pending{fd, {}});
        } else if (errno != EINTR && errno != ECONNABORTED) {
            return;
        }
    }
}

void SandboxServer::serve(PendingList::iterator connection) {
    switch (ReadAvailable(connection->fd, connection->received)) {
    case Arrival::Partial:
        break;
    case Arrival::Whole:
        answer(connection);
        break;
    case Arrival::Broken:
        drop(connection);
        break;
    }
}

void SandboxServer::answer(PendingList::iterator connection) {
    ArrivedRequest stream(connection->fd, connection->received);
    http_.answer(stream, connection->received);
    drop(connection);
}

void SandboxServer::drop(PendingList::iterator connection) {
    ::close(connection->fd);
    pending_.erase(connection);
}

} // namespace sandbox
