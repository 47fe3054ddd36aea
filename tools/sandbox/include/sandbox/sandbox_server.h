#pragma once

#include "sandbox/sandbox_gateway.h"

#include <httplib.h>

#include <array>
#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <system_error>

namespace sandbox {

inline constexpr const char* LoopbackHost = "127.0.0.1";

// Serves a SandboxGateway on 127.0.0.1 under the gateway's four request paths, one request per
// connection. A port that something else holds is refused, never shared.
//
// One thread reads every connection as its bytes come and waits on none: a request is answered
// once its head has arrived whole, or once its client has sent all it will. Clients that trickle
// a request or sit idle hold nothing but their own connection, so an honest request never waits
// behind them; when more connections are open than the sandbox keeps, the oldest goes.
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
        void answer(httplib::Stream& stream, std::string_view request);
        // The request being answered, for the error handler.
        std::string_view request() const { return request_; }

    private:
        std::string_view request_;
    };

    struct Pending {
        int fd;
        std::string received;
    };
    using PendingList = std::list<Pending>; // oldest first

    void acceptWaiting();
    void serve(PendingList::iterator connection);
    void drop(PendingList::iterator connection);
    void answer(PendingList::iterator connection);

    Answerer http_;
    int listener_ = -1;
    int port_ = 0;
    std::array<int, 2> wake_{-1, -1}; // stop() writes, listen() reads
    std::size_t room_;
    PendingList pending_;
};

} // namespace sandbox
