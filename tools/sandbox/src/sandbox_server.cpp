#include "sandbox/sandbox_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace sandbox {
namespace {

constexpr const char* PlainText = "text/plain; charset=utf-8";

// The connections kept open at most, and so the memory their heads take (KeptHeadLimit each);
// fewer when fewer descriptors are free.
constexpr std::size_t MostConnections = 1024;
// Connections taken from the listener's queue at one wake-up, so that a flood of them cannot
// keep the sandbox from reading the ones it has.
constexpr int AcceptBatch = 64;
// How long accepting rests after a failure that closing nothing can mend (the system is short
// of memory), so that the listener, ready all the while, is not polled in a busy loop.
constexpr auto AcceptRest = std::chrono::milliseconds{100};
constexpr int MostEvents = 256;

using Function = Reply (SandboxGateway::*)(const Params&);

void Send(const Reply& reply, httplib::Response& response) {
    response.status = reply.status;
    response.set_content(reply.body, PlainText);
}

// httplib's default sets SO_REUSEPORT, with which a second server shares a port that one already
// listens on, each getting some of the requests. SO_REUSEADDR alone still refuses a port that
// anyone listens on, yet lets a restarted sandbox have the port its old connections linger on.
void RefuseSharedPorts(int socket) {
    const int yes = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
}

// The system holds back a connection until its first bytes come, for up to this long, so that
// clients that connect and send nothing take none of the sandbox's descriptors meanwhile; one
// that sends later is let in with its request already there.
constexpr int DeferAcceptSeconds = 1;

void DeferAcceptUntilData(int socket) {
    ::setsockopt(socket, IPPROTO_TCP, TCP_DEFER_ACCEPT, &DeferAcceptSeconds,
                 sizeof DeferAcceptSeconds);
}

std::error_code LastError() {
    return {errno, std::generic_category()};
}

// The descriptors this process has open: those it was started with count as much as its own.
std::size_t OpenDescriptors(rlim_t limit) {
    if (DIR* const listing = ::opendir("/proc/self/fd")) {
        std::size_t entries = 0;
        while (const dirent* const entry = ::readdir(listing)) {
            entries += entry->d_name[0] != '.' ? 1U : 0U;
        }
        ::closedir(listing);
        return entries - 1; // the listing's own
    }
    std::size_t open = 0;
    for (rlim_t fd = 0; fd < limit; ++fd) {
        open += ::fcntl(static_cast<int>(fd), F_GETFD) != -1 ? 1U : 0U;
    }
    return open;
}

// Left free for what the libraries open as they work: the character converter's tables and the
// sanitizers' checks, for two.
constexpr std::size_t LibraryDescriptors = 4;

// Room for connections in the descriptors still free, less those for the libraries and one for
// the newcomer that is taken in before another is closed to make room for it.
std::size_t ConnectionRoom() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return MostConnections;
    }
    const std::size_t open = OpenDescriptors(limit.rlim_cur);
    const std::size_t free = limit.rlim_cur > open ? limit.rlim_cur - open : 0;
    const std::size_t unusable = LibraryDescriptors + 1;
    return std::min(MostConnections, free > unusable ? free - unusable : 0);
}

int OpenSpare() {
    return ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

// Errors of the connection that accept() hands on rather than of the listener (see accept(2)):
// the next connection in the queue may do fine.
bool IsConnectionError(int error) {
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case EOPNOTSUPP:
    case ENETUNREACH:
        return true;
    default:
        return false;
    }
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
    ArrivedRequest(int fd, std::string request) : fd_(fd), request_(std::move(request)) {}

    bool is_readable() const override { return unread_ < request_.size(); }
    bool is_writable() const override { return true; }
    ssize_t read(char* ptr, size_t size) override {
        const std::size_t count = request_.copy(ptr, size, unread_);
        unread_ += count;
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
    std::string request_;
    std::size_t unread_ = 0;
};

enum class Arrival { Partial, Whole, Broken };

// Takes in what the client has sent so far, never waiting for more.
Arrival ReadAvailable(int fd, HeadReader& head) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t got = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (got > 0) {
            if (head.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
                return Arrival::Whole;
            }
        } else if (got == 0) {
            // The client has sent all it will: a whole request followed at once by a half-close
            // is answered like any other.
            return head.empty() ? Arrival::Broken : Arrival::Whole;
        } else if (errno != EINTR) {
            return errno == EAGAIN || errno == EWOULDBLOCK ? Arrival::Partial : Arrival::Broken;
        }
    }
}

// The head as httplib reads it: its request line is kept within httplib's own limit, which
// counts the line end, by leaving the target out; answer() hands the target over itself. A
// refused head becomes the plainest request, for httplib to reach the handler that refuses it.
std::string HeadForHttplib(const RequestHead& head) {
    if (head.refusal) {
        return "GET / HTTP/1.1\r\n\r\n";
    }
    return head.method + " / " + head.version + "\r\n" + head.fields + "\r\n";
}

bool Watch(int poller, int fd) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    return ::epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event) == 0;
}

void SetWatchedEvents(int poller, int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    ::epoll_ctl(poller, EPOLL_CTL_MOD, fd, &event);
}

// What epoll_wait() waits at most, in milliseconds: until the moment, if any, else for ever.
int WaitLimit(const std::optional<std::chrono::steady_clock::time_point>& until) {
    if (!until) {
        return -1;
    }
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

void SandboxServer::Answerer::answer(httplib::Stream& stream, const RequestHead& head) {
    head_ = &head;
    bool closed = false;
    process_request(stream, true, closed, [&head](httplib::Request& request) {
        request.target = head.target;
        request.path = httplib::detail::decode_url(head.path, false);
        request.params.clear();
        httplib::detail::parse_query_text(head.query, request.params);
    });
    head_ = nullptr;
}

SandboxServer::SandboxServer(SandboxGateway& gateway)
    : poller_(::epoll_create1(EPOLL_CLOEXEC)), spare_(OpenSpare()) {
    if (poller_ < 0 || ::pipe2(wake_.data(), O_CLOEXEC | O_NONBLOCK) != 0 ||
        !Watch(poller_, wake_[0])) {
        const std::error_code error = LastError();
        for (const int fd : {poller_, spare_, wake_[0], wake_[1]}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
        throw std::system_error(error, "cannot set up the sandbox's wake-up");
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
    // Heads the sandbox turns down itself, such as over-long ones, are answered before routing.
    http_.set_pre_routing_handler([this](const httplib::Request&, httplib::Response& response) {
        const RequestHead* head = http_.head();
        if (head == nullptr || !head->refusal) {
            return httplib::Server::HandlerResponse::Unhandled;
        }
        Send(*head->refusal, response);
        return httplib::Server::HandlerResponse::Handled;
    });
    // httplib answers unknown paths, wrong methods and malformed requests with an empty body.
    http_.set_error_handler(httplib::Server::HandlerWithResponse(
        [](const httplib::Request&, httplib::Response& response) {
            if (!response.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            Send({response.status, HttpErrorText(response.status)}, response);
            return httplib::Server::HandlerResponse::Handled;
        }));
    http_.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            Send({500, "error: the sandbox failed on this request"}, response);
        });
}

SandboxServer::~SandboxServer() {
    while (!byFd_.empty()) {
        drop(byFd_.begin()->second);
    }
    for (const int fd : {listener_, wake_[0], wake_[1], poller_, spare_}) {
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
    DeferAcceptUntilData(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, LoopbackHost, &address.sin_addr);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd, SOMAXCONN) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        !Watch(poller_, fd)) {
        const std::error_code error = LastError();
        ::close(fd);
        return error;
    }
    listener_ = fd;
    port_ = ntohs(address.sin_port);
    room_ = ConnectionRoom();
    return {};
}

bool SandboxServer::listen() {
    if (listener_ < 0) {
        return false;
    }
    std::array<epoll_event, MostEvents> events{};
    for (;;) {
        const int ready =
            ::epoll_wait(poller_, events.data(), MostEvents, WaitLimit(acceptingPausedUntil_));
        if (ready < 0 && errno != EINTR) {
            return false;
        }
        resumeAcceptingWhenDue();
        for (int i = 0; i < ready; ++i) {
            const int fd = events[static_cast<std::size_t>(i)].data.fd;
            if (fd == wake_[0]) {
                return true;
            }
            if (fd == listener_) {
                acceptWaiting();
            } else {
                serve(fd);
            }
        }
    }
}

void SandboxServer::stop() {
    constexpr char Stop = 's';
    // A full pipe already holds a wake-up: nothing is lost when this one does not fit.
    [[maybe_unused]] const ssize_t written = ::write(wake_[1], &Stop, 1);
}

void SandboxServer::acceptWaiting() {
    for (int taken = 0; taken < AcceptBatch; ++taken) {
        const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return;
        } else if (errno == EMFILE || errno == ENFILE) {
            if (!freeDescriptor()) {
                pauseAccepting();
                return;
            }
        } else if (!IsConnectionError(errno)) {
            pauseAccepting();
            return;
        }
    }
}

// Out of descriptors, though the room said otherwise (something else in the process took some):
// the room shrinks to what is open less one, and a connection goes for the one waiting; with
// none open, the spare descriptor takes the waiting one in to close it. False when neither can.
bool SandboxServer::freeDescriptor() {
    if (open() > 0) {
        room_ = open() - 1;
        makeRoom();
        return true;
    }
    if (spare_ < 0) {
        spare_ = OpenSpare();
        return false;
    }
    ::close(spare_);
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
    }
    spare_ = OpenSpare();
    return true;
}

void SandboxServer::pauseAccepting() {
    SetWatchedEvents(poller_, listener_, 0);
    acceptingPausedUntil_ = std::chrono::steady_clock::now() + AcceptRest;
}

void SandboxServer::resumeAcceptingWhenDue() {
    if (acceptingPausedUntil_ && std::chrono::steady_clock::now() >= *acceptingPausedUntil_) {
        SetWatchedEvents(poller_, listener_, EPOLLIN);
        acceptingPausedUntil_.reset();
    }
}

// A request that came with its connection is answered at once and takes no room.
void SandboxServer::admit(int fd) {
    HeadReader head;
    switch (ReadAvailable(fd, head)) {
    case Arrival::Whole:
        answer(fd, head);
        ::close(fd);
        return;
    case Arrival::Broken:
        ::close(fd);
        return;
    case Arrival::Partial:
        break;
    }
    if (open() >= room_) {
        if (open() == 0) {
            ::close(fd);
            return;
        }
        makeRoom();
    }
    if (!Watch(poller_, fd)) {
        ::close(fd);
        return;
    }
    Connection connection{fd, std::move(head)};
    Connections& list = listOf(connection);
    byFd_[fd] = list.insert(list.end(), std::move(connection));
}

void SandboxServer::serve(int fd) {
    const auto found = byFd_.find(fd);
    if (found == byFd_.end()) {
        return;
    }
    const Connections::iterator connection = found->second;
    Connections& before = listOf(*connection);
    const std::size_t taken = connection->head.taken();
    const Arrival arrival = ReadAvailable(fd, connection->head);
    if (connection->head.taken() != taken) {
        talking_.splice(talking_.end(), before, connection);
    }
    switch (arrival) {
    case Arrival::Partial:
        break;
    case Arrival::Whole:
        answer(fd, connection->head);
        drop(connection);
        break;
    case Arrival::Broken:
        drop(connection);
        break;
    }
}

SandboxServer::Connections& SandboxServer::listOf(const Connection& connection) {
    return connection.head.empty() ? silent_ : talking_;
}

// Closes one connection, or sees one end: the oldest that has sent nothing, read once more first,
// for its request may have come since the last look and it is then no longer idle; else the one
// heard from longest ago.
void SandboxServer::makeRoom() {
    while (!silent_.empty()) {
        const int oldest = silent_.front().fd;
        serve(oldest);
        const auto left = byFd_.find(oldest);
        if (left == byFd_.end()) {
            return; // answered, or gone
        }
        if (left->second->head.empty()) {
            drop(left->second);
            return;
        }
    }
    drop(talking_.begin());
}

void SandboxServer::answer(int fd, const HeadReader& reader) {
    const RequestHead head = reader.head();
    ArrivedRequest stream(fd, HeadForHttplib(head));
    http_.answer(stream, head);
}

void SandboxServer::drop(Connections::iterator connection) {
    const int fd = connection->fd;
    listOf(*connection).erase(connection);
    byFd_.erase(fd);
    ::close(fd);
}

} // namespace sandbox
