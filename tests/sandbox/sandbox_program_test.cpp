// The zibsms-sandbox program itself, run as a child process: how it starts, refuses and stops.
#include "sandbox_program.h"

#include "case_name.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using sandboxtest::ChildProcess;
using sandboxtest::Hold;
using sandboxtest::Listener;
using sandboxtest::NumberIn;
using sandboxtest::Patience;
using sandboxtest::PortHolder;
using sandboxtest::SandboxProgram;
using sandboxtest::TakenPortRow;

const std::string& Program = sandboxtest::SandboxPath;
const std::string ScriptCommand = ZIBSMS_SCRIPT_COMMAND;

// A zibsms-sandbox already serving on the port.
class AnotherSandbox : public PortHolder {
public:
    int port() const override { return sandbox_.port(); }

private:
    SandboxProgram sandbox_;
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

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxOnATakenPort,
    testing::Values(TakenPortRow{"AnotherSandbox", Hold<AnotherSandbox>()},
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

struct RequestEndRow {
    std::string name;
    // How long after the request the client says it sends no more; nothing: it never says so.
    std::optional<std::chrono::milliseconds> halfCloseAfter;
};

class SandboxRequestEnd : public testing::TestWithParam<RequestEndRow> {};

TEST_P(SandboxRequestEnd, AnswersACompleteRequest) {
    const SandboxProgram sandbox;
    sandboxtest::Connection connection(sandbox.port());
    connection.send(sandboxtest::CreditRequest);
    if (const auto after = GetParam().halfCloseAfter) {
        std::this_thread::sleep_for(*after);
        connection.closeSending();
    }
    const std::optional<std::string> reply =
        connection.receiveAll(sandboxtest::Connection::Clock::now() + Patience);
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->starts_with("HTTP/1.1 200 OK\r\n")) << *reply;
    EXPECT_TRUE(reply->ends_with(sandboxtest::CreditReplyEnd)) << *reply;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxRequestEnd,
    testing::Values(RequestEndRow{"HalfClosedAtOnce", std::chrono::milliseconds{0}},
                    RequestEndRow{"HalfClosedLater", std::chrono::milliseconds{50}},
                    RequestEndRow{"LeftOpen", std::nullopt}),
    testsupport::CaseName{});

} // namespace
