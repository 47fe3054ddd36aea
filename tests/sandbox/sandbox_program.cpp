#include "sandbox_program.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <stdexcept>
#include <utility>

namespace sandboxtest {
namespace {

constexpr std::string_view Number = "<N>";

} // namespace

std::optional<int> NumberIn(const std::string& line, std::string_view pattern) {
    const std::size_t at = pattern.find(Number);
    if (at == std::string_view::npos) {
        return line == pattern ? std::optional{0} : std::nullopt;
    }
    const std::string_view before = pattern.substr(0, at);
    const std::string_view after = pattern.substr(at + Number.size());
    if (line.size() <= before.size() + after.size() || !line.starts_with(before) ||
        !line.ends_with(after)) {
        return std::nullopt;
    }
    const std::string digits =
        line.substr(before.size(), line.size() - before.size() - after.size());
    int number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    return error == std::errc{} && end == digits.data() + digits.size() ? std::optional{number}
                                                                        : std::nullopt;
}

std::vector<std::string> SandboxWithDescriptors(int limit, int takenByItsParent) {
    return {"/bin/bash", "-c",
            "ulimit -n " + std::to_string(limit) + " && for i in $(seq " +
                std::to_string(takenByItsParent) + "); do exec {fd}</dev/null; done && exec '" +
                SandboxPath + "' 0"};
}

SandboxProgram::SandboxProgram(const std::vector<std::string>& command) : process_(command) {
    const std::optional<std::string> line = process_.readLine(Patience);
    const std::optional<int> port =
        line ? NumberIn(*line, "zibsms-sandbox: gateway stand-in at http://127.0.0.1:<N>")
             : std::nullopt;
    if (!port) {
        throw std::runtime_error("the sandbox did not start: " + process_.errorOutput());
    }
    port_ = *port;
}

sockaddr_in LoopbackAddress(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    return address;
}

Listener::Listener(const std::vector<int>& options, int backlog)
    : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const int yes = 1;
    for (const int option : options) {
        ::setsockopt(fd_, SOL_SOCKET, option, &yes, sizeof yes);
    }
    sockaddr_in address = LoopbackAddress(0);
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(fd_, backlog) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot listen on loopback");
    }
    port_ = ntohs(address.sin_port);
}

Listener::~Listener() {
    ::close(fd_);
}

Connection::Connection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    // A connect that the listener's full queue holds up gives up after this long.
    const timeval limit{std::chrono::seconds{Patience}.count(), 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    const sockaddr_in address = LoopbackAddress(port);
    if (fd_ < 0 ||
        ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd_);
        throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
    }
}

Connection::~Connection() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Connection::Connection(Connection&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

void Connection::send(std::string_view text) {
    ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
}

void Connection::closeSending() {
    ::shutdown(fd_, SHUT_WR);
}

std::optional<std::string> Connection::receiveAll(Clock::time_point deadline) {
    std::string received;
    std::array<char, 4096> buffer{};
    while (Clock::now() < deadline) {
        pollfd polled{fd_, POLLIN, 0};
        if (::poll(&polled, 1, MillisecondsUntil(deadline)) <= 0) {
            return std::nullopt;
        }
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
        if (got <= 0) {
            return got == 0 ? std::optional{received} : std::nullopt;
        }
        received.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return std::nullopt;
}

} // namespace sandboxtest
