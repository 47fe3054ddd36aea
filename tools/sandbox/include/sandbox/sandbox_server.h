#pragma once

#include "sandbox/request_head.h"
#include "sandbox/sandbox_gateway.h"

#include <httplib.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

namespace sandbox {

inline constexpr const char* LoopbackHost = "127.0.0.1";

// Serves a SandboxGateway on 127.0.0.1 under the gateway's four request paths, one request per
// connection. A port that something else holds is refused, never shared.
//
// One thread reads every connection as its bytes come and waits on none: a request is answered
// once its head has arrived whole, or once its client has sent all it will. Clients that trickle
// a request or sit idle hold nothing but their own connection, so an honest request never waits
// behind them; the system hands it a connection only once the connection's first bytes have
// come, or after a second. It keeps as many connections open as it has descriptors free for;
// when it must close one to let another in, it closes one that has sent nothing first, the oldest
// of them, and else the one it has heard from longest ago, never the newcomer while there is
// another. An accept that fails is mended, by closing a connection or by taking the waiting one
// in only to close it, or else rested on; it is never tried again in a busy loop.
class SandboxServer {
public:
    explicit SandboxServer(SandboxGateway& gateway);
    ~SandboxServer();
    SandboxServer(const SandboxServer&) = delete;
    SandboxServer& operator=(const SandboxServer&) = delete;

    // Binds to the port, or to a free one when port is 0; the system's reason when it cannot.
    std::error_code bind(int port);
    int port() const { return port_; }

    // Answers requests until stop(); false when the server could not run.
    bool listen();
    // Makes listen() return; safe from any thread, and before listen() too.
    void stop();

private:
    // httplib's routing and replies, fed one request at a time that has already arrived.
    class Answerer : public httplib::Server {
    public:
        void answer(httplib::Stream& stream, const RequestHead& head);
        // The head being answered, for the refusal handler.
        const RequestHead* head() const { return head_; }

    private:
        const RequestHead* head_ = nullptr;
    };

    struct Connection {
        int fd;
        HeadReader head;
    };
    using Connections = std::list<Connection>;

    void acceptWaiting();
    bool freeDescriptor();
    void pauseAccepting();
    void resumeAcceptingWhenDue();
    void admit(int fd);
    void serve(int fd);
    Connections& listOf(const Connection& connection);
    void makeRoom();
    void drop(Connections::iterator connection);
    void answer(int fd, const HeadReader& head);
    std::size_t open() const { return byFd_.size(); }

    Answerer http_;
    int listener_ = -1;
    int port_ = 0;
    std::array<int, 2> wake_{-1, -1}; // stop() writes, listen() reads
    int poller_ = -1;
    // Held for a connection the sandbox has no descriptor for: freed, it takes that connection
    // in to close it, so that it never waits in the queue with the listener ready for ever.
    int spare_ = -1;
    std::size_t room_ = 0;
    std::optional<std::chrono::steady_clock::time_point> acceptingPausedUntil_;
    Connections silent_;  // nothing received yet; oldest first
    Connections talking_; // part of a head received; the one heard from longest ago first
    std::unordered_map<int, Connections::iterator> byFd_;
};

} // namespace sandbox
