/*
 * Starts a program with its standard streams on pipes and lets a test talk to it under time
 * limits. The waiting methods share readUntil, which collects both output and error whichever of
 * them is wanted, so the child does not stall on a full pipe while a test waits for something
 * else. Text stays buffered between calls, and the exit status is kept once the child has been
 * reaped.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace sandboxtest {
namespace {

constexpr auto WaitStep = std::chrono::milliseconds{10};

// Element 0 is the read end, element 1 the write end. Close-on-exec keeps the originals out of the
// child; the copies made by dup2 lose that flag and survive.
std::array<int, 2> Pipe() {
    std::array<int, 2> ends{};
    if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe2() failed");
    }
    return ends;
}

} // namespace

// Rounds down, so 0.9 ms left counts as 0. The clamp matters because poll() takes a negative
// timeout as "wait forever".
int MillisecondsUntil(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

ChildProcess::ChildProcess(const std::vector<std::string>& arguments) {
    const std::array<int, 2> input = Pipe();
    const std::array<int, 2> output = Pipe();
    const std::array<int, 2> error = Pipe();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    // A session of its own, away from any terminal the tests themselves run in.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    // Takes argv[0] as a path without searching PATH, so the arguments must begin with the
    // program's path. Errors come back as the result, not in errno.
    const int failed = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    // The child's ends are closed next: a write end left open here would keep the end of output
    // from ever showing.
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    ::close(error[1]);
    input_ = input[1];
    output_.fd = output[0];
    error_.fd = error[0];
    // The destructor does not run when a constructor throws, so the remaining ends are closed
    // here.
    if (failed != 0) {
        ::close(input_);
        ::close(output_.fd);
        ::close(error_.fd);
        throw std::runtime_error("cannot start " + arguments.front());
    }
}

ChildProcess::~ChildProcess() {
    // A reaped child's pid may already belong to another process, so only an unreaped one is
    // killed, then waited for to leave no zombie.
    if (!status_) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    ::close(input_);
    ::close(output_.fd);
    ::close(error_.fd);
}

void ChildProcess::writeInput(const std::string& text) {
    if (::write(input_, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        throw std::runtime_error("cannot write to the child's input");
    }
}

// True means only "look again", not that text came. Ended streams are passed as -1, which poll()
// ignores; with both ended it simply sleeps until the deadline.
bool ChildProcess::readUntil(Clock::time_point deadline) {
    std::array<Stream*, 2> streams{&output_, &error_};
    std::array<pollfd, 2> polled{};
    for (std::size_t i = 0; i < polled.size(); ++i) {
        polled[i] = pollfd{streams[i]->ended ? -1 : streams[i]->fd, POLLIN, 0};
    }
    const int ready = ::poll(polled.data(), polled.size(), MillisecondsUntil(deadline));
    if (ready <= 0) {
        // An interrupted poll() is worth another try while time remains.
        return ready == 0 ? false : Clock::now() < deadline;
    }
    for (std::size_t i = 0; i < polled.size(); ++i) {
        // A hang-up can come without POLLIN; the read then returns 0 and marks the end.
        if ((polled[i].revents & (POLLIN | POLLHUP)) == 0) {
            continue;
        }
        std::array<char, 4096> buffer{};
        const ssize_t got = ::read(polled[i].fd, buffer.data(), buffer.size());
        if (got <= 0) {
            streams[i]->ended = true;
        } else {
            streams[i]->text.append(buffer.data(), static_cast<std::size_t>(got));
        }
    }
    return true;
}

std::optional<std::string> ChildProcess::readLine(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    std::size_t end = std::string::npos;
    while ((end = output_.text.find('\n')) == std::string::npos && !output_.ended) {
        if (!readUntil(deadline)) {
            return std::nullopt;
        }
    }
    // The output ended in an unfinished line, which stays in the buffer: "a\r\nb" gives "a", then
    // nothing.
    if (end == std::string::npos) {
        return std::nullopt;
    }
    std::string line = output_.text.substr(0, end);
    output_.text.erase(0, end + 1);
    if (line.ends_with('\r')) {
        line.pop_back();
    }
    return line;
}

bool ChildProcess::outputEnds(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!output_.ended) {
        if (!readUntil(deadline)) {
            return false;
        }
    }
    return true;
}

std::optional<int> ChildProcess::exitCode(Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!status_) {
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            status_ = status;
        } else if (Clock::now() > deadline) {
            return std::nullopt;
        } else {
            // Doubles as the pause between checks, at most 10 ms, while still emptying the pipes.
            readUntil(std::min(deadline, Clock::now() + WaitStep));
        }
    }
    // Error text may still be in the pipe after the exit, so it is read to its end or the
    // deadline.
    while (!error_.ended && readUntil(deadline)) {
    }
    return WIFEXITED(*status_) ? std::optional{WEXITSTATUS(*status_)} : std::nullopt;
}

} // namespace sandboxtest
