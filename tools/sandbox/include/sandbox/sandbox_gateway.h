#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace sandbox {

// The decoded query of one request, as the HTTP server parses it.
using Params = std::multimap<std::string, std::string>;

struct Reply {
    int status = 200;
    std::string body; // plain text, UTF-8, one line
};

// The gateway's four functions for one demo account, held in memory. Safe to call from several
// threads at once.
class SandboxGateway {
public:
    static constexpr std::string_view DemoUsername = "demo";
    static constexpr std::string_view DemoPassword = "demo";
    static constexpr std::size_t InitialCredit = 100;
    static constexpr unsigned long FirstSmsdid = 120000;

    Reply sendSms(const Params& params);
    Reply smsdStatus(const Params& params);
    Reply userCredit(const Params& params);
    Reply serverQueue(const Params& params);

private:
    using Clock = std::chrono::system_clock;

    struct Message {
        // Empty when sent at once; else the moment it leaves the queue, and that time as given.
        std::optional<Clock::time_point> due;
        std::string dosText;
    };

    static bool IsQueued(const Message& message, Clock::time_point now);
    static std::string StateText(const Message& message, Clock::time_point now);

    std::mutex mutex_;
    std::size_t credit_ = InitialCredit;
    unsigned long nextSmsdid_ = FirstSmsdid;
    std::map<unsigned long, Message> messages_;
};

} // namespace sandbox
