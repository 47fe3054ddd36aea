// end-with-parent PARENT PROGRAM [ARGUMENT...]: becomes PROGRAM, set to receive SIGTERM when its
// parent process ends, however it ends. PARENT is the process ID the caller expects as that
// parent, so that a parent gone before the signal was set is noticed: then PROGRAM never runs.
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstring>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr int UsageError = 2;
constexpr int CannotRun = 127; // as a shell reports a program it cannot run

std::optional<pid_t> ParseProcessId(std::string_view text) {
    pid_t id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    if (error != std::errc{} || end != text.data() + text.size() || id <= 0) {
        return std::nullopt;
    }
    return id;
}

int Usage() {
    std::cerr << "usage: end-with-parent PARENT PROGRAM [ARGUMENT...]\n"
                 "Runs PROGRAM, which receives SIGTERM when its parent, process PARENT, ends.\n";
    return UsageError;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<pid_t> parent = argc >= 3 ? ParseProcessId(argv[1]) : std::nullopt;
    if (!parent) {
        return Usage();
    }
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
        std::cerr << "end-with-parent: cannot follow the parent: " << std::strerror(errno) << "\n";
        return 1;
    }
    // Checked only now: a parent that ended before the signal was set will never send it.
    if (::getppid() != *parent) {
        std::cerr << "end-with-parent: process " << *parent << " is not its parent\n";
        return 1;
    }
    ::execvp(argv[2], argv + 2);
    std::cerr << "end-with-parent: cannot run " << argv[2] << ": " << std::strerror(errno) << "\n";
    return CannotRun;
}
