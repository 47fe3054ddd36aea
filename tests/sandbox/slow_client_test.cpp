// The zibsms-sandbox program while other local connections hold it: clients that trickle a
// request they never finish, connections that sit idle, more connections than it may hold.
#include "sandbox_program.h"

#include "case_name.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using sandboxtest::Connection;
using sandboxtest::SandboxProgram;

// The bound an honest request must be answered within, whatever the other connections do. The
// sandbox answers in well under a millisecond once it reads the request; the rest is margin for
// a loaded machine that runs this test, the sandbox and hundreds of connections on few cores.
constexpr auto HonestAnswerLimit = std::chrono::seconds{2};
// Ends a trickle that no test waits for any more.
constexpr int MostTrickleRounds = 40;

std::optional<std::string> AskHonestly(int port) {
    // Set before connecting: being let in counts towards the bound too.
    const auto deadline = Connection::Clock::now() + HonestAnswerLimit;
    Connection honest(port);
    honest.send(sandboxtest::CreditRequest);
    return honest.receiveAll(deadline);
}

std::vector<Connection> OpenIdle(int port, int count) {
    std::vector<Connection> idle;
    for (int i = 0; i < count; ++i) {
        idle.emplace_back(port);
    }
    return idle;
}

// How a slow client sends its request: the opening at once, then one piece at every interval,
// never finishing it.
struct Trickle {
    std::string opening;
    std::string piece;
    std::chrono::milliseconds interval;
};

// Connections that trickle a request each until destroyed. The trickle runs while they connect,
// so that none waits longer than the interval between two pieces.
class SlowClients {
public:
    SlowClients(int port, int count, Trickle how)
        : trickle_(std::move(how)),
          thread_([this](const std::stop_token& stop) { trickle(stop); }) {
        for (int i = 0; i < count; ++i) {
            Connection connection(port);
            connection.send(trickle_.opening);
            const std::lock_guard lock(mutex_);
            connections_.push_back(std::move(connection));
        }
    }

    // Waits until every client has sent one more piece; false when that takes far too long.
    bool awaitRound() {
        std::unique_lock lock(mutex_);
        const int next = rounds_ + 1;
        return changed_.wait_for(lock, trickle_.interval + sandboxtest::Patience,
                                 [&] { return rounds_ >= next; });
    }

private:
    void trickle(const std::stop_token& stop) {
        std::unique_lock lock(mutex_);
        while (rounds_ < MostTrickleRounds) {
            changed_.wait_for(lock, stop, trickle_.interval, [] { return false; });
            if (stop.stop_requested()) {
                return;
            }
            for (Connection& connection : connections_) {
                connection.send(trickle_.piece);
            }
            ++rounds_;
            changed_.notify_all();
        }
    }

    const Trickle trickle_;
    std::mutex mutex_;
    std::condition_variable_any changed_;
    int rounds_ = 0;
    std::vector<Connection> connections_;
    std::jthread thread_; // stops before the connections close
};

struct AttackRow {
    std::string name;
    std::vector<std::string> sandboxCommand;
    int slowClients;
    Trickle trickle;
    int idleConnections;
};

class SandboxUnderSlowClients : public testing::TestWithParam<AttackRow> {};

TEST_P(SandboxUnderSlowClients, AnswersAnHonestRequestWithinTwoSeconds) {
    const AttackRow& row = GetParam();
    const SandboxProgram sandbox(row.sandboxCommand);
    const std::vector<Connection> idle = OpenIdle(sandbox.port(), row.idleConnections);
    SlowClients slow(sandbox.port(), row.slowClients, row.trickle);
    const std::optional<std::string> atOnce = AskHonestly(sandbox.port());
    ASSERT_TRUE(atOnce);
    EXPECT_TRUE(atOnce->ends_with(sandboxtest::CreditReplyEnd)) << *atOnce;
    ASSERT_TRUE(slow.awaitRound());
    const std::optional<std::string> whileTrickling = AskHonestly(sandbox.port());
    ASSERT_TRUE(whileTrickling);
    EXPECT_TRUE(whileTrickling->ends_with(sandboxtest::CreditReplyEnd)) << *whileTrickling;
}

const std::vector<std::string> PlainSandbox{sandboxtest::SandboxPath, "0"};
// A header line every 3 s, after the request line.
const Trickle HeaderLines{"GET /zibweb/f_getusercredit.aspx HTTP/1.1\r\n", "X-Slow: 1\r\n",
                          std::chrono::milliseconds{3000}};
// One byte every 1.5 s from the first.
const Trickle Bytes{"G", "G", std::chrono::milliseconds{1500}};
const Trickle Nothing{"", "", std::chrono::milliseconds{1500}};

// 64 descriptors: the sandbox then keeps 51 connections open at most.
const std::vector<std::string> SandboxWithFewDescriptors = sandboxtest::SandboxWithDescriptors(64);

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxUnderSlowClients,
    testing::Values(AttackRow{"FortySlowHeaderLines", PlainSandbox, 40, HeaderLines, 0},
                    AttackRow{"EightySlowHeaderLines", PlainSandbox, 80, HeaderLines, 0},
                    AttackRow{"SeventyTricklingAByte", PlainSandbox, 70, Bytes, 0},
                    AttackRow{"ThreeHundredIdle", PlainSandbox, 0, Nothing, 300},
                    AttackRow{"SeventyTricklingAndThreeHundredIdle", PlainSandbox, 70, Bytes, 300},
                    AttackRow{"MoreIdleThanItsDescriptorsHold", SandboxWithFewDescriptors, 0,
                              Nothing, 100}),
    testsupport::CaseName{});

} // namespace
