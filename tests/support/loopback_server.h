#pragma once

// httplib's socket_t and INVALID_SOCKET name a socket on every platform.
#include <httplib.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testsupport {

// "http://127.0.0.1:<port>": the base URL of a loopback server of the tests.
std::string UrlForPort(int port);

// Runs a configured httplib server (plain or TLS) on 127.0.0.1 at an ephemeral port, on its own
// thread, until destroyed. Register the routes before starting it.
class ServerThread {
public:
    explicit ServerThread(httplib::Server& server);
    ~ServerThread();
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    int port() const { return port_; }

private:
    httplib::Server& server_;
    int port_ = 0;
    std::thread thread_;
};

struct RecordedRequest {
    std::string method;
    std::string target; // raw request target, exactly as it arrived
    std::string path;
    // The query as the server decodes it, key order kept.
    std::vector<std::pair<std::string, std::string>> query;
    httplib::Headers headers;
    std::string version; // "HTTP/1.1"
};

// "METHOD target VERSION", as the request's first line arrived.
std::string RequestLine(const RecordedRequest& request);

struct CannedReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

// An HTTP server on 127.0.0.1 at an ephemeral port, run on its own thread for one test.
// It records every request and answers with the canned reply, or with a handler of the test's.
class LoopbackServer {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string baseUrl() const;

    void setReply(CannedReply reply);
    void setHandler(Handler handler);
    std::vector<RecordedRequest> requests() const;

private:
    void answer(const httplib::Request& request, httplib::Response& response);

    mutable std::mutex mutex_;
    std::vector<RecordedRequest> requests_;
    CannedReply reply_;
    Handler handler_;
    httplib::Server server_;
    std::optional<ServerThread> running_; // stops before the state above goes
};

// A TCP listener on 127.0.0.1 that reads a request and then misbehaves: it closes the
// connection without a byte of reply, holds it open in silence, or sends a long reply one byte
// every tenth of a second, until destroyed.
class MisbehavingServer {
public:
    enum class Mode { CloseWithoutReply, StallSilently, TrickleForever };

    explicit MisbehavingServer(Mode mode);
    ~MisbehavingServer();
    MisbehavingServer(const MisbehavingServer&) = delete;
    MisbehavingServer& operator=(const MisbehavingServer&) = delete;

    std::string baseUrl() const;
    int connectionsAccepted() const;

private:
    void serve();
    void trickle(socket_t connection, std::unique_lock<std::mutex>& lock);

    Mode mode_;
    socket_t listener_ = INVALID_SOCKET;
    int port_ = 0;
    int accepted_ = 0;
    bool stopping_ = false;
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    std::thread thread_;
};

// A TCP listener on 127.0.0.1 that answers the n-th connection's request with the n-th of the
// given replies, byte for byte, and then closes that connection; connections beyond the list are
// closed unanswered.
class RawReplyServer {
public:
    explicit RawReplyServer(std::vector<std::string> replies);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string baseUrl() const;

private:
    void serve();

    std::vector<std::string> replies_;
    socket_t listener_ = INVALID_SOCKET;
    int port_ = 0;
    std::thread thread_;
};

// A port on 127.0.0.1 that refuses connections: bound, so no one else can take it while the
// test runs, but never listening.
class RefusingPort {
public:
    RefusingPort();
    ~RefusingPort();
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    std::string baseUrl() const;

private:
    socket_t socket_ = INVALID_SOCKET;
    int port_ = 0;
};

// Splits a raw query string at "&" and decodes each side the way the server does.
std::vector<std::pair<std::string, std::string>> DecodeQuery(const std::string& query);

} // namespace testsupport
