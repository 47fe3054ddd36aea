#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace sandboxtest {

// What is left until the deadline, as poll() takes it: zero once it has passed.
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline);

// A program run as a child process in a new session, its standard input, output and error
// connected to the test through pipes. Killed, if still running, when destroyed.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    explicit ChildProcess(const std::vector<std::string>& arguments);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    void writeInput(const std::string& text);
    // The next line of standard output without its line end, or nothing when the output ends
    // or the time runs out first.
    std::optional<std::string> readLine(Clock::duration limit);
    // True when every writer has closed standard output within the time.
    bool outputEnds(Clock::duration limit);
    // The exit code, or nothing when the program is still running at the end of the time or was
    // ended by a signal. Standard error read until then is in errorOutput().
    std::optional<int> exitCode(Clock::duration limit);
    const std::string& errorOutput() const { return error_.text; }

private:
    struct Stream {
        int fd = -1;
        std::string text;
        bool ended = false;
    };

    // Reads whatever arrives on either pipe until the deadline; false when it passed.
    bool readUntil(Clock::time_point deadline);

    pid_t pid_ = -1;
    int input_ = -1;
    Stream output_;
    Stream error_;
    std::optional<int> status_;
};

} // namespace sandboxtest
