// The zibsms-sandbox program itself, run as a child process: how it starts, refuses and stops.
#include "child_process.h"

#include "case_name.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <charconv>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using sandboxtest::ChildProcess;

constexpr auto Patience = std::chrono::seconds{10};
const std::string Program = ZIBSMS_SANDBOX_PROGRAM;
const std::string ScriptCommand = ZIBSMS_SCRIPT_COMMAND;
constexpr std::string_view Number = "<N>";

// The number that stands where the pattern has "<N>", when the line is the pattern with digits
// there; zero for a pattern without "<N>" that the line equals.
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

// Something that holds a port on 127.0.0.1 while a test runs.
class PortHolder {
public:
    virtual ~PortHolder() = default;
    virtual int port() const = 0;
};

// A listening socket with the given SOL_SOCKET options turned on.
class Listener : public PortHolder {
public:
    explicit Listener(const std::vector<int>& options) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        const int yes = 1;
        for (const int option : options) {
            ::setsockopt(fd_, SOL_SOCKET, option, &yes, sizeof yes);
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof address;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(fd_, 1) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ::close(fd_);
            throw std::runtime_error("cannot listen on loopback");
        }
        port_ = ntohs(address.sin_port);
    }
    ~Listener() override { ::close(fd_); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    int port() const override { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// A zibsms-sandbox that took a free port, as its banner says.
class SandboxProgram : public PortHolder {
public:
    SandboxProgram() : process_({Program, "0"}) {
        const std::optional<std::string> line = process_.readLine(Patience);
        const std::optional<int> port =
            line ? NumberIn(*line, "zibsms-sandbox: gateway stand-in at http://127.0.0.1:<N>")
                 : std::nullopt;
        if (!port) {
            throw std::runtime_error("the first sandbox did not start");
        }
        port_ = *port;
    }

    int port() const override { return port_; }

private:
    ChildProcess process_;
    int port_ = 0;
};

struct TakenPortRow {
    std::string name;
    std::function<std::unique_ptr<PortHolder>()> hold;
};

class SandboxOnATakenPort : public testing::TestWithParam<TakenPortRow> {};

TEST_P(SandboxOnATakenPort, RefusesToStart) {
    const std::unique_ptr<PortHolder> holder = GetParam().hold();
    const std::string port = std::to_string(holder->port());
    ChildProcess second({Program, port});
    EXPECT_EQ(second.exitCode(Patience), 1);
    EXPECT_EQ(second.errorOutput(), "zibsms-sandbox: 127.0.0.1:" + port +
                                        " is already in use; stop what listens there or give "
                                        "another port\n");
    EXPECT_EQ(second.readLine(Patience), std::nullopt);
}

template <typename Holder, typename... Arguments>
std::function<std::unique_ptr<PortHolder>()> Hold(Arguments... arguments) {
    return [=] { return std::make_unique<Holder>(arguments...); };
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxOnATakenPort,
    testing::Values(TakenPortRow{"AnotherSandbox", Hold<SandboxProgram>()},
                    TakenPortRow{"ListenerThatSharesItsPort",
                                 Hold<Listener>(std::vector<int>{SO_REUSEPORT})},
                    TakenPortRow{"ListenerThatReusesItsAddress",
                                 Hold<Listener>(std::vector<int>{SO_REUSEADDR})},
                    TakenPortRow{"PlainListener", Hold<Listener>(std::vector<int>{})}),
    testsupport::CaseName{});

std::string Quoted(const std::string& text) {
    return "'" + text + "'";
}

struct BannerRow {
    std::string name;
    std::vector<std::string> command;
    std::string howItStops; // the end of the banner's last line; <N> for a process ID
    // What to type into the command's input to stop the sandbox; empty: kill the process the
    // banner names.
    std::string typed;
};

class SandboxBanner : public testing::TestWithParam<BannerRow> {};

TEST_P(SandboxBanner, SaysHowItReallyStops) {
    ChildProcess process(GetParam().command);
    std::optional<std::string> line;
    for (int banner = 0; banner < 3; ++banner) {
        line = process.readLine(Patience);
        ASSERT_TRUE(line) << process.errorOutput();
    }
    const std::optional<int> named =
        NumberIn(*line, "Everything is kept in memory; " + GetParam().howItStops);
    ASSERT_TRUE(named) << *line;
    if (GetParam().typed.empty()) {
        ASSERT_GT(*named, 1); // never a process group or init
        ASSERT_EQ(::kill(*named, SIGTERM), 0);
    } else {
        process.writeInput(GetParam().typed);
    }
    EXPECT_TRUE(process.outputEnds(Patience));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxBanner,
    testing::Values(BannerRow{"WithoutATerminal", {Program, "0"}, "stop it with: kill <N>", ""},
                    BannerRow{"InTheForegroundOfATerminal",
                              {ScriptCommand, "-qec", Quoted(Program) + " 0", "/dev/null"},
                              "stop with Ctrl+C.",
                              "\x03"},
                    // A script's background job ignores Ctrl+C.
                    BannerRow{"BackgroundJobOfAScriptInATerminal",
                              {ScriptCommand, "-qec",
                               "/bin/sh -c \"" + Quoted(Program) + " 0 & wait\"", "/dev/null"},
                              "stop it with: kill <N>",
                              ""},
                    BannerRow{
                        "ExitingWithItsParent",
                        {"/bin/sh", "-c", Quoted(Program) + " --exit-with-parent 0 & read line"},
                        "it stops when the program that started it, process <N>, ends.",
                        "\n"}),
    testsupport::CaseName{});

} // namespace
