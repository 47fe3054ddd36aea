#include "loopback_server.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

#include <array>
#include <chrono>
#include <stdexcept>

namespace testsupport {
namespace {

constexpr const char* LoopbackHost = "127.0.0.1";

// Winsock counts bytes in int, raises no SIGPIPE and closes sockets with closesocket(); there,
// only closing a listener wakes a thread blocked in accept() on it, shutdown() does not.
#ifdef _WIN32
using ByteCount = int;
constexpr int NoSigPipe = 0;
constexpr int ShutBoth = SD_BOTH;

void CloseSocket(socket_t socket) {
    ::closesocket(socket);
}
#else
using ByteCount = std::size_t;
constexpr int NoSigPipe = MSG_NOSIGNAL;
constexpr int ShutBoth = SHUT_RDWR;

void CloseSocket(socket_t socket) {
    ::close(socket);
}
#endif

// Closes a listener so that a thread blocked in accept() on it returns.
void CloseListener(socket_t listener) {
    ::shutdown(listener, ShutBoth);
    CloseSocket(listener);
}

// After a bind to port 0 this is how the port picked by the system becomes known; ntohs() turns it
// from network byte order into the number a URL needs.
int BoundPort(socket_t socketFd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(socketFd, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

// The caller owns the returned socket and must close it. Until listen() is called on it, the port
// is taken but connections to it are refused.
socket_t BindEphemeralPort() {
    const socket_t fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd == INVALID_SOCKET) {
        throw std::runtime_error("socket() failed");
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    inet_pton(AF_INET, LoopbackHost, &address.sin_addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        CloseSocket(fd);
        throw std::runtime_error("cannot bind on loopback");
    }
    return fd;
}

socket_t ListenOnEphemeralPort() {
    const socket_t fd = BindEphemeralPort();
    // Up to about 8 connections can queue here, so a client may connect while the serving thread
    // is still busy with an earlier one.
    if (::listen(fd, 8) != 0) {
        CloseSocket(fd);
        throw std::runtime_error("cannot listen on loopback");
    }
    return fd;
}

constexpr auto ServerStartLimit = std::chrono::seconds{10};
constexpr auto TrickleInterval = std::chrono::milliseconds{100};
// At one body byte per 100 ms, the promised 1000000 bytes would take 100000 seconds, nearly 28
// hours, so a client meets its own time limit first.
constexpr std::string_view TrickleHeader = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"
                                           "Content-Length: 1000000\r\n\r\n";

// True only if a single send() took all the bytes; a short count is treated like an error. With
// NoSigPipe, a client that has hung up yields false here instead of a signal that ends the test
// process.
bool SendAll(socket_t connection, std::string_view bytes) {
    const auto size = static_cast<ByteCount>(bytes.size());
    return ::send(connection, bytes.data(), size, NoSigPipe) == static_cast<ssize_t>(size);
}

constexpr std::string_view EndOfHead = "\r\n\r\n";
constexpr std::size_t LongestRequestHead = 64 * 1024;

// Reads a request up to the blank line that ends its head (a GET has no body to follow), so that
// closing the connection after the reply discards nothing unread.
void ReadRequestHead(socket_t connection) {
    std::string head;
    std::array<char, 4096> buffer{};
    // The whole head is searched each time, so a blank line split between two reads is still
    // found. The limit is tested before a read, so head can grow to at most 65535 + 4096 bytes.
    while (head.find(EndOfHead) == std::string::npos && head.size() < LongestRequestHead) {
        const auto received =
            ::recv(connection, buffer.data(), static_cast<ByteCount>(buffer.size()), 0);
        if (received <= 0) {
            break;
        }
        head.append(buffer.data(), static_cast<std::size_t>(received));
    }
}

} // namespace

std::string UrlForPort(int port) {
    return "http://" + std::string(LoopbackHost) + ":" + std::to_string(port);
}

// Splits before decoding, so an encoded "&" or "=" stays inside its key or value. Only the first
// "=" divides a pair: "k=a=b" gives "k" and "a=b". Repeated keys are all kept.
std::vector<std::pair<std::string, std::string>> DecodeQuery(const std::string& query) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (query.empty()) {
        return pairs;
    }
    std::size_t start = 0;
    // With "a=1&b" (size 5), the first pass ends at 3 and the second starts at 4, finds no "&" and
    // ends at 5, giving "b" an empty value; start becomes 6 and the loop stops. The "<=" lets
    // "a=1&" yield a last, empty pair.
    while (start <= query.size()) {
        const std::size_t end = std::min(query.find('&', start), query.size());
        const std::string pair = query.substr(start, end - start);
        const std::size_t equals = pair.find('=');
        const std::string key = pair.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        pairs.emplace_back(httplib::detail::decode_url(key, true),
                           httplib::detail::decode_url(value, true));
        start = end + 1;
    }
    return pairs;
}

ServerThread::ServerThread(httplib::Server& server)
    : server_(server), port_(server.bind_to_any_port(LoopbackHost)) {
    if (port_ <= 0) {
        throw std::runtime_error("cannot bind a loopback server");
    }
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // Stopping before the accept loop runs would leave it running for good.
    const auto giveUp = std::chrono::steady_clock::now() + ServerStartLimit;
    while (!server_.is_running()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            // The destructor does not run when the constructor throws, and destroying a thread
            // that is still joinable would terminate the process, so it is stopped and joined
            // here.
            server_.stop();
            thread_.join();
            throw std::runtime_error("the loopback server did not start");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

ServerThread::~ServerThread() {
    server_.stop();
    thread_.join();
}

LoopbackServer::LoopbackServer() {
    // The route must be in place before running_ starts the server, and it captures this, so the
    // object must stay at one address.
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    running_.emplace(server_);
}

LoopbackServer::~LoopbackServer() = default;

std::string LoopbackServer::baseUrl() const {
    return UrlForPort(running_->port());
}

// Applies to requests answered from now on, and only while no handler is set.
void LoopbackServer::setReply(CannedReply reply) {
    const std::lock_guard lock(mutex_);
    reply_ = std::move(reply);
}

void LoopbackServer::setHandler(Handler handler) {
    const std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

// Returns a copy taken under the lock, so the test can read it while further requests arrive.
std::vector<RecordedRequest> LoopbackServer::requests() const {
    const std::lock_guard lock(mutex_);
    return requests_;
}

std::string RequestLine(const RecordedRequest& request) {
    return request.method + " " + request.target + " " + request.version;
}

// Runs on httplib's threads. The request is recorded before any reply is sent, so a client that
// has its reply will find its request in requests().
void LoopbackServer::answer(const httplib::Request& request, httplib::Response& response) {
    const std::size_t question = request.target.find('?');
    RecordedRequest recorded{request.method,
                             request.target,
                             request.path,
                             question == std::string::npos
                                 ? std::vector<std::pair<std::string, std::string>>{}
                                 : DecodeQuery(request.target.substr(question + 1)),
                             request.headers,
                             request.version};
    Handler handler;
    CannedReply reply;
    {
        const std::lock_guard lock(mutex_);
        requests_.push_back(std::move(recorded));
        // Handler and reply are copied so that they are used after the lock is released: a handler
        // may then call requests() or setReply() without deadlock.
        handler = handler_;
        reply = reply_;
    }
    if (handler) {
        handler(request, response);
        return;
    }
    response.status = reply.status;
    response.set_content(reply.body, reply.contentType.c_str());
}

MisbehavingServer::MisbehavingServer(Mode mode) : mode_(mode), listener_(ListenOnEphemeralPort()) {
    port_ = BoundPort(listener_);
    thread_ = std::thread([this] { serve(); });
}

MisbehavingServer::~MisbehavingServer() {
    {
        // Set under the mutex so that the serving thread cannot miss the notification between
        // testing stopping_ and going to sleep. Once awake, it closes its connection, returns to
        // accept() and ends there because the listener is closed.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    stopped_.notify_all();
    CloseListener(listener_);
    thread_.join();
}

std::string MisbehavingServer::baseUrl() const {
    return UrlForPort(port_);
}

int MisbehavingServer::connectionsAccepted() const {
    const std::lock_guard lock(mutex_);
    return accepted_;
}

void MisbehavingServer::serve() {
    for (;;) {
        const socket_t connection = ::accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) {
            return;
        }
        std::array<char, 4096> buffer{};
        // Reading first lets the client send its request, and avoids a reset caused by closing
        // with unread input. The connection is counted only after this read returns.
        [[maybe_unused]] const auto received =
            ::recv(connection, buffer.data(), static_cast<ByteCount>(buffer.size()), 0);
        std::unique_lock lock(mutex_);
        ++accepted_;
        if (mode_ == Mode::StallSilently) {
            // The wait releases the mutex, so connectionsAccepted() still answers during a stall.
            // No further connection is accepted until it ends.
            stopped_.wait(lock, [this] { return stopping_; });
        } else if (mode_ == Mode::TrickleForever) {
            trickle(connection, lock);
        }
        lock.unlock();
        CloseSocket(connection);
    }
}

// Expects lock to be held, and returns with it held.
void MisbehavingServer::trickle(socket_t connection, std::unique_lock<std::mutex>& lock) {
    if (!SendAll(connection, TrickleHeader)) {
        return;
    }
    // wait_for() gives false when the interval passes without a stop, which sends one more byte,
    // and true as soon as stopping_ is set.
    while (!stopped_.wait_for(lock, TrickleInterval, [this] { return stopping_; })) {
        if (!SendAll(connection, "x")) {
            return;
        }
    }
}

RawReplyServer::RawReplyServer(std::vector<std::string> replies)
    : replies_(std::move(replies)), listener_(ListenOnEphemeralPort()),
      port_(BoundPort(listener_)) {
    thread_ = std::thread([this] { serve(); });
}

RawReplyServer::~RawReplyServer() {
    CloseListener(listener_);
    thread_.join();
}

std::string RawReplyServer::baseUrl() const {
    return UrlForPort(port_);
}

void RawReplyServer::serve() {
    // next advances with each accepted connection, even one that sent no request. With two
    // replies, connections 0 and 1 are answered and number 2 is just closed.
    for (std::size_t next = 0;; ++next) {
        const socket_t connection = ::accept(listener_, nullptr, nullptr);
        if (connection == INVALID_SOCKET) {
            return;
        }
        ReadRequestHead(connection);
        if (next < replies_.size()) {
            SendAll(connection, replies_[next]);
        }
        CloseSocket(connection);
    }
}

RefusingPort::RefusingPort() : socket_(BindEphemeralPort()), port_(BoundPort(socket_)) {}

RefusingPort::~RefusingPort() {
    CloseSocket(socket_);
}

std::string RefusingPort::baseUrl() const {
    return UrlForPort(port_);
}

} // namespace testsupport
