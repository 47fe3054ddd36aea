#pragma once

#include "child_process.h"

#include <netinet/in.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sandboxtest {

inline const std::string SandboxPath = ZIBSMS_SANDBOX_PROGRAM;
// The launcher that ends the program it starts with that program's starter.
inline const std::string EndWithParentPath = ZIBSMS_END_WITH_PARENT;
inline constexpr auto Patience = std::chrono::seconds{10};

// A whole credit request of the demo account, and the end of the sandbox's reply to it.
inline constexpr std::string_view CreditRequest =
    "GET /zibweb/f_getusercredit.aspx?username=demo&password=demo HTTP/1.1\r\n"
    "Host: 127.0.0.1\r\n\r\n";
inline constexpr std::string_view CreditReplyEnd = "\r\n\r\ncredit: 100";

// The number that stands where the pattern has "<N>", when the line is the pattern with digits
// there; zero for a pattern without "<N>" that the line equals.
std::optional<int> NumberIn(const std::string& line, std::string_view pattern);

// The command that runs zibsms-sandbox on a free port with at most so many descriptors, so many of
// them already taken by descriptors its parent leaves open.
std::vector<std::string> SandboxWithDescriptors(int limit, int takenByItsParent = 0);

// A zibsms-sandbox that took a free port, as its banner says. The command runs it with port 0.
class SandboxProgram {
public:
    explicit SandboxProgram(const std::vector<std::string>& command = {SandboxPath, "0"});

    int port() const { return port_; }
    pid_t pid() const { return process_.pid(); }

private:
    ChildProcess process_;
    int port_ = 0;
};

sockaddr_in LoopbackAddress(int port);

// Something that holds a port on 127.0.0.1 while a test runs.
class PortHolder {
public:
    virtual ~PortHolder() = default;
    virtual int port() const = 0;
};

// A socket listening on 127.0.0.1 at a free port that never accepts a connection, with the given
// SOL_SOCKET options turned on and the given backlog of connections waiting to be accepted.
class Listener : public PortHolder {
public:
    explicit Listener(const std::vector<int>& options = {}, int backlog = 1);
    ~Listener() override;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const override { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// One row of a table of port holders.
struct TakenPortRow {
    std::string name;
    std::function<std::unique_ptr<PortHolder>()> hold;
};

template <typename Holder, typename... Arguments>
std::function<std::unique_ptr<PortHolder>()> Hold(Arguments... arguments) {
    return [=] { return std::make_unique<Holder>(arguments...); };
}

// A TCP connection to 127.0.0.1, closed when destroyed.
class Connection {
public:
    using Clock = std::chrono::steady_clock;

    // Throws when the connection is not made within Patience.
    explicit Connection(int port);
    ~Connection();
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void send(std::string_view text);
    // Says that nothing more will come from this end (a half-close).
    void closeSending();
    // Everything received until the peer closes, or nothing when the deadline comes first.
    std::optional<std::string> receiveAll(Clock::time_point deadline);

private:
    int fd_ = -1;
};

} // namespace sandboxtest
