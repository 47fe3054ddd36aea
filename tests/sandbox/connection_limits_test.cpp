// The zibsms-sandbox program at the edge of its descriptors and connections: started with few
// descriptors free, held by idle connections, flooded by clients that connect and drop again.
#include "running_sandbox.h"
#include "sandbox_program.h"

#include "case_name.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace {

using sandboxtest::Connection;
using sandboxtest::Patience;
using sandboxtest::SandboxProgram;
using std::chrono::milliseconds;

// Whatever crowds the sandbox while honest requests are made, for as long as it lives.
class Crowd {
public:
    virtual ~Crowd() = default;
};

// Connections that connect and send nothing.
class IdleCrowd : public Crowd {
public:
    // Long enough for the system to hand over the connections it holds back from the sandbox
    // until they send something, as it does for a second.
    static constexpr milliseconds HandedOver{2500};

    IdleCrowd(int port, int count) {
        for (int i = 0; i < count; ++i) {
            idle_.emplace_back(port);
        }
        std::this_thread::sleep_for(HandedOver);
    }

private:
    std::vector<Connection> idle_;
};

// A socket to 127.0.0.1 that gives up connecting after a short while, so that a flood stops
// promptly, and that is reset rather than closed in order when it goes.
class FloodSocket {
public:
    explicit FloodSocket(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        constexpr timeval ConnectLimit{0, 200'000};
        ::setsockopt(fd_, SOL_SOCKET, SO_SNDTIMEO, &ConnectLimit, sizeof ConnectLimit);
        const linger reset{1, 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        const sockaddr_in address = sandboxtest::LoopbackAddress(port);
        if (fd_ >= 0) {
            ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        }
    }
    ~FloodSocket() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    FloodSocket(const FloodSocket&) = delete;
    FloodSocket& operator=(const FloodSocket&) = delete;

    bool made() const { return fd_ >= 0; }

private:
    int fd_;
};

// Threads that each connect again and again until they hold so many connections, hold them for
// a while, then drop them all with a reset and start over: at most so many rounds, and only
// while the crowd lives.
class ConnectFlood : public Crowd {
public:
    static constexpr int HeldByEach = 300;
    static constexpr int MostRounds = 400;

    ConnectFlood(int port, int floods, milliseconds holdFor) : holdFor_(holdFor) {
        for (int i = 0; i < floods; ++i) {
            threads_.emplace_back([this, port](const std::stop_token& stop) { flood(port, stop); });
        }
        // Under way in earnest: every flood has held and dropped its connections once.
        std::unique_lock lock(mutex_);
        roundsDone_.wait_for(lock, Patience, [&] { return floodsPastFirstRound_ == floods; });
    }
    ~ConnectFlood() override {
        for (std::jthread& thread : threads_) {
            thread.request_stop();
        }
    }

private:
    void flood(int port, const std::stop_token& stop) {
        for (int round = 0; round < MostRounds && !stop.stop_requested(); ++round) {
            std::vector<std::unique_ptr<FloodSocket>> held;
            while (held.size() < HeldByEach && !stop.stop_requested()) {
                auto socket = std::make_unique<FloodSocket>(port);
                if (!socket->made()) {
                    break; // out of descriptors here: drop what is held
                }
                held.push_back(std::move(socket));
            }
            std::unique_lock lock(mutex_);
            roundsDone_.wait_for(lock, stop, holdFor_, [] { return false; });
            if (round == 0) {
                ++floodsPastFirstRound_;
                roundsDone_.notify_all();
            }
        }
    }

    const milliseconds holdFor_;
    std::mutex mutex_;
    std::condition_variable_any roundsDone_;
    int floodsPastFirstRound_ = 0;
    std::vector<std::jthread> threads_; // stop before the state above goes
};

using MakeCrowd = std::function<std::unique_ptr<Crowd>(int port)>;

MakeCrowd Idle(int count) {
    return [count](int port) { return std::make_unique<IdleCrowd>(port, count); };
}

MakeCrowd Floods(int floods, milliseconds holdFor = milliseconds{0}) {
    return [=](int port) { return std::make_unique<ConnectFlood>(port, floods, holdFor); };
}

// The processor time the process has used so far.
milliseconds ProcessorTime(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string fields;
    std::getline(stat, fields);
    // After "pid (name) ": state, then utime and stime as the 12th and 13th fields.
    std::istringstream rest(fields.substr(fields.rfind(')') + 2));
    std::string skipped;
    for (int field = 0; field < 11; ++field) {
        rest >> skipped;
    }
    long user = 0;
    long system = 0;
    rest >> user >> system;
    return milliseconds{(user + system) * 1000 / ::sysconf(_SC_CLK_TCK)};
}

// The flood's connections count against this process's own descriptors.
void RaiseOwnDescriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// Honest requests come one at a time, this far apart, so that they meet the crowd at its work.
constexpr milliseconds HonestSpacing{50};

struct LimitRow {
    std::string name;
    std::vector<std::string> sandboxCommand;
    MakeCrowd crowd;
    // Whether the crowd comes while the first honest client waits to send, after connecting;
    // else it is there before.
    bool crowdWhileWaiting;
    int honestRequests;
    // Whether the sandbox should sit nearly idle while the crowd holds it, as it does when it has
    // nothing to read: no polling in a loop.
    bool quietMeanwhile;
};

class SandboxAtItsLimits : public testing::TestWithParam<LimitRow> {};

TEST_P(SandboxAtItsLimits, AnswersEveryHonestRequest) {
    const LimitRow& row = GetParam();
    RaiseOwnDescriptorLimit();
    const SandboxProgram sandbox(row.sandboxCommand);
    std::unique_ptr<Crowd> crowd = row.crowdWhileWaiting ? nullptr : row.crowd(sandbox.port());
    milliseconds slowest{0};
    for (int i = 0; i < row.honestRequests; ++i) {
        const auto start = Connection::Clock::now();
        Connection honest(sandbox.port());
        if (!crowd) {
            crowd = row.crowd(sandbox.port());
        }
        const auto sent = Connection::Clock::now();
        honest.send(sandboxtest::CreditRequest);
        const std::optional<std::string> reply = honest.receiveAll(sent + Patience);
        ASSERT_TRUE(reply) << "honest request " << i << " was not answered";
        EXPECT_TRUE(reply->ends_with(sandboxtest::CreditReplyEnd))
            << "honest request " << i << ": " << *reply;
        // From connecting, as a user waits, but for the wait while the crowd came.
        const auto measuredFrom = i == 0 && row.crowdWhileWaiting ? sent : start;
        slowest = std::max(slowest, std::chrono::duration_cast<milliseconds>(
                                        Connection::Clock::now() - measuredFrom));
        std::this_thread::sleep_for(HonestSpacing);
    }
    RecordProperty("slowest_honest_answer_ms", std::to_string(slowest.count()));
    if (row.quietMeanwhile) {
        constexpr milliseconds Watched{1000};
        const milliseconds before = ProcessorTime(sandbox.pid());
        std::this_thread::sleep_for(Watched);
        EXPECT_LT(ProcessorTime(sandbox.pid()) - before, Watched / 2);
    }
}

const std::vector<std::string> PlainSandbox{sandboxtest::SandboxPath, "0"};

const std::vector<std::string> SandboxWithFiftyDescriptorsTaken =
    sandboxtest::SandboxWithDescriptors(64, 50);
const std::vector<std::string> SandboxWith128Descriptors = sandboxtest::SandboxWithDescriptors(128);

INSTANTIATE_TEST_SUITE_P(
    Table, SandboxAtItsLimits,
    testing::Values(LimitRow{"SixtyIdleWithFiftyDescriptorsTakenByItsParent",
                             SandboxWithFiftyDescriptorsTaken, Idle(60), false, 3, true},
                    LimitRow{"SixHundredIdleOpenWhileAClientWaitsToSend", PlainSandbox, Idle(600),
                             true, 1, true},
                    LimitRow{"TwoConnectFloods", PlainSandbox, Floods(2), false, 20, false},
                    LimitRow{"SixConnectFloods", PlainSandbox, Floods(6), false, 20, false},
                    LimitRow{"SixConnectFloodsWithFewDescriptors", SandboxWith128Descriptors,
                             Floods(6), false, 20, false},
                    // Held until the system hands them over to the sandbox, which must then close
                    // some to let others in.
                    LimitRow{"SixConnectFloodsHoldingTheirConnectionsWithFewDescriptors",
                             SandboxWith128Descriptors, Floods(6, IdleCrowd::HandedOver), false, 20,
                             false}),
    testsupport::CaseName{});

struct UnderWayRow {
    std::string name;
    std::vector<std::string> sandboxCommand;
    int underWay; // requests whose request line has come, the rest of the head not yet
    int idle;     // connections that then come and send nothing, more than it has room for
};

class SandboxWithRequestsUnderWay : public testing::TestWithParam<UnderWayRow> {};

// Room for the idle newcomers comes from connections that have sent nothing, not from requests
// that are coming in, however long ago they started.
TEST_P(SandboxWithRequestsUnderWay, ClosesIdleConnectionsFirst) {
    const UnderWayRow& row = GetParam();
    const SandboxProgram sandbox(row.sandboxCommand);
    std::vector<Connection> underWay;
    for (int i = 0; i < row.underWay; ++i) {
        underWay.emplace_back(sandbox.port());
        underWay.back().send(
            "GET /zibweb/f_getusercredit.aspx?username=demo&password=demo HTTP/1.1\r\n");
    }
    const IdleCrowd idle(sandbox.port(), row.idle);
    for (int i = 0; i < row.underWay; ++i) {
        underWay[static_cast<std::size_t>(i)].send("Host: 127.0.0.1\r\n\r\n");
        const std::optional<std::string> reply =
            underWay[static_cast<std::size_t>(i)].receiveAll(Connection::Clock::now() + Patience);
        ASSERT_TRUE(reply) << "request " << i << " was not answered";
        EXPECT_TRUE(reply->ends_with(sandboxtest::CreditReplyEnd))
            << "request " << i << ": " << *reply;
    }
}

// Room for some 50 connections.
const std::vector<std::string> SandboxWith64Descriptors = sandboxtest::SandboxWithDescriptors(64);

INSTANTIATE_TEST_SUITE_P(Table, SandboxWithRequestsUnderWay,
                         testing::Values(UnderWayRow{"TenUnderWayAndAHundredIdle",
                                                     SandboxWith64Descriptors, 10, 100},
                                         UnderWayRow{"FortyUnderWayAndTwoHundredIdle",
                                                     SandboxWith64Descriptors, 40, 200}),
                         testsupport::CaseName{});

// The descriptors this process has open.
int OpenDescriptors() {
    DIR* const listing = ::opendir("/proc/self/fd");
    int entries = 0;
    while (const dirent* const entry = ::readdir(listing)) {
        entries += entry->d_name[0] != '.' ? 1 : 0;
    }
    ::closedir(listing);
    return entries - 1; // the listing's own
}

// Every descriptor still free, taken for as long as it lives.
class TakenDescriptors {
public:
    TakenDescriptors() {
        for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) {
            taken_.push_back(fd);
        }
    }
    ~TakenDescriptors() {
        for (const int fd : taken_) {
            ::close(fd);
        }
    }
    TakenDescriptors(const TakenDescriptors&) = delete;
    TakenDescriptors& operator=(const TakenDescriptors&) = delete;

private:
    std::vector<int> taken_;
};

// This process's soft limit on descriptors, lowered to leave so many free for as long as it
// lives.
class ScarceDescriptors {
public:
    explicit ScarceDescriptors(int free) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        rlimit lowered = saved_;
        lowered.rlim_cur = static_cast<rlim_t>(OpenDescriptors() + free);
        ::setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~ScarceDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    ScarceDescriptors(const ScarceDescriptors&) = delete;
    ScarceDescriptors& operator=(const ScarceDescriptors&) = delete;

private:
    rlimit saved_{};
};

// A TCP socket made while a descriptor was still free, connected later.
class MadeSocket {
public:
    MadeSocket() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~MadeSocket() { ::close(fd_); }
    MadeSocket(const MadeSocket&) = delete;
    MadeSocket& operator=(const MadeSocket&) = delete;

    void connectAndSend(int port, std::string_view text) {
        const sockaddr_in address = sandboxtest::LoopbackAddress(port);
        ASSERT_EQ(::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::send(fd_, text.data(), text.size(), MSG_NOSIGNAL);
    }

    // What came before the sandbox closed the connection; nothing when it left it open.
    std::optional<std::string> reply() {
        const timeval limit{std::chrono::seconds{Patience}.count(), 0};
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        std::string received;
        std::array<char, 4096> buffer{};
        for (;;) {
            const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), 0);
            if (got == 0 || (got < 0 && errno == ECONNRESET)) {
                return received;
            }
            if (got < 0) {
                return std::nullopt;
            }
            received.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }

private:
    int fd_;
};

milliseconds ProcessorTimeHere() {
    timespec used{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return std::chrono::duration_cast<milliseconds>(std::chrono::seconds{used.tv_sec} +
                                                    std::chrono::nanoseconds{used.tv_nsec});
}

struct OutOfDescriptorsRow {
    std::string name;
    int partialRequests; // open when the descriptors run out, the first of them sent first
    bool honestAnswered; // else closed unanswered, there being nothing to close for it
};

class SandboxOutOfDescriptors : public testing::TestWithParam<OutOfDescriptorsRow> {};

// The room the sandbox reckoned with goes when something else in its process takes the
// descriptors: a request that then comes is answered in the place of a connection closed for
// it, or else closed itself, and the sandbox goes on without polling in a loop.
TEST_P(SandboxOutOfDescriptors, MakesRoomOrClosesWhatItCannotTake) {
    constexpr int Free = 32;
    ScarceDescriptors descriptors(Free);
    const sandboxtest::RunningSandbox sandbox;
    {
        // Served once while descriptors are free: UBSan's vptr check learns a type through a
        // pipe of its own, and would take the sandbox's objects for broken ones without it.
        MadeSocket first;
        first.connectAndSend(sandbox.port(), sandboxtest::CreditRequest);
        ASSERT_TRUE(first.reply().value_or("").ends_with(sandboxtest::CreditReplyEnd));
    }
    std::vector<std::unique_ptr<MadeSocket>> partial;
    const int beforePartial = OpenDescriptors();
    for (int i = 0; i < GetParam().partialRequests; ++i) {
        partial.push_back(std::make_unique<MadeSocket>());
        partial.back()->connectAndSend(sandbox.port(), "G");
    }
    // Each taken in by the sandbox: a descriptor of its own beside the client's.
    const auto deadline = Connection::Clock::now() + Patience;
    while (OpenDescriptors() < beforePartial + 2 * GetParam().partialRequests &&
           Connection::Clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds{10});
    }
    MadeSocket honest;
    // Given back before the sandbox stops: UBSan checks its thread's end through a pipe too.
    const TakenDescriptors taken;
    honest.connectAndSend(sandbox.port(), sandboxtest::CreditRequest);
    const std::optional<std::string> reply = honest.reply();
    ASSERT_TRUE(reply) << "left waiting";
    if (GetParam().honestAnswered) {
        EXPECT_TRUE(reply->ends_with(sandboxtest::CreditReplyEnd)) << *reply;
        EXPECT_EQ(partial.front()->reply(), "") << "the partial request sent first stays open";
    } else {
        EXPECT_EQ(*reply, "");
    }
    constexpr milliseconds Watched{500};
    const milliseconds before = ProcessorTimeHere();
    std::this_thread::sleep_for(Watched);
    EXPECT_LT(ProcessorTimeHere() - before, Watched / 2);
}

INSTANTIATE_TEST_SUITE_P(Table, SandboxOutOfDescriptors,
                         testing::Values(OutOfDescriptorsRow{"WithPartialRequestsOpen", 3, true},
                                         OutOfDescriptorsRow{"WithNothingOpen", 0, false}),
                         testsupport::CaseName{});

} // namespace
