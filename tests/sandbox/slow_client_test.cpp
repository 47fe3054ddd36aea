#include "running_sandbox.h"

#include "case_name.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using sandboxtest::RunningSandbox;

constexpr auto LineInterval = std::chrono::seconds{3};
constexpr auto AnswerDeadline = std::chrono::seconds{10};

int ConnectTo(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, sandbox::LoopbackHost, &address.sin_addr);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the sandbox");
    }
    return fd;
}

void SendText(int fd, std::string_view text) {
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

// Connections that start a request and then send one more header line every few seconds,
// never finishing it, until destroyed.
class SlowClients {
public:
    SlowClients(int port, int count) {
        for (int i = 0; i < count; ++i) {
            sockets_.push_back(ConnectTo(port));
            SendText(sockets_.back(), "GET /zibweb/f_getusercredit.aspx HTTP/1.1\r\n");
        }
        thread_ = std::thread([this] { trickle(); });
    }
    ~SlowClients() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        thread_.join();
        for (const int fd : sockets_) {
            ::close(fd);
        }
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

private:
    void trickle() {
        std::unique_lock lock(mutex_);
        for (int line = 0; !stopped_.wait_for(lock, LineInterval, [this] { return stopping_; });
             ++line) {
            for (const int fd : sockets_) {
                SendText(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n");
            }
        }
    }

    std::vector<int> sockets_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::thread thread_;
};

struct SlowRow {
    std::string name;
    int slowClients;
};

class SandboxUnderSlowClients : public testing::TestWithParam<SlowRow> {};

TEST_P(SandboxUnderSlowClients, StillAnswersAnHonestRequest) {
    const RunningSandbox sandbox;
    const SlowClients slow(sandbox.port(), GetParam().slowClients);
    httplib::Client client(sandbox::LoopbackHost, sandbox.port());
    client.set_connection_timeout(AnswerDeadline);
    client.set_read_timeout(AnswerDeadline);
    const httplib::Result result =
        client.Get("/zibweb/f_getusercredit.aspx?username=demo&password=demo");
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->body, "credit: 100");
}

INSTANTIATE_TEST_SUITE_P(Table, SandboxUnderSlowClients,
                         testing::Values(SlowRow{"Forty", 40},
                                         // More than the sandbox has workers: they must let go.
                                         SlowRow{"Eighty", 80}),
                         testsupport::CaseName{});

} // namespace
