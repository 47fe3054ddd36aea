// zibsms-sandbox [--exit-with-parent] [PORT]: the gateway's four functions on 127.0.0.1, for
// trying the window.
#include "sandbox/sandbox_server.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <charconv>
#include <csignal>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

namespace {

constexpr int DefaultPort = 8808;
constexpr int HighestPort = 65535;
constexpr int UsageError = 2;
constexpr std::string_view ExitWithParent = "--exit-with-parent";

struct Options {
    int port = DefaultPort;
    bool exitWithParent = false;
};

// The whole text must be a number from 0 to 65535. "80x" fails because parsing stops before its
// end, "65536" by the range and "-1" by the sign; from_chars also takes no leading space or plus.
std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 0 ||
        port > HighestPort) {
        return std::nullopt;
    }
    return port;
}

// The option counts only ahead of the port. For "8808 --exit-with-parent" the port is read, next
// stands at 2 while argc is 3, and the leftover argument makes the result empty.
std::optional<Options> ParseOptions(int argc, char* argv[]) {
    Options options;
    int next = 1;
    if (next < argc && argv[next] == ExitWithParent) {
        options.exitWithParent = true;
        ++next;
    }
    if (next < argc) {
        const std::optional<int> port = ParsePort(argv[next++]);
        if (!port) {
            return std::nullopt;
        }
        options.port = *port;
    }
    return next == argc ? std::optional{options} : std::nullopt;
}

int Usage() {
    std::cerr << "usage: zibsms-sandbox [" << ExitWithParent
              << "] [PORT]\n"
                 "Serves a stand-in SMS gateway on 127.0.0.1 at PORT (1 to 65535, default "
              << DefaultPort << "; 0 takes a free one).\n"
              << ExitWithParent << " stops it when the program that started it ends.\n";
    return UsageError;
}

// True when the sandbox is the terminal's foreground job, so that Ctrl+C reaches it.
bool InTerminalForeground() {
    // /dev/tty is the controlling terminal even when input and output are redirected; opening it
    // fails when the process has none.
    const int terminal = ::open("/dev/tty", O_RDONLY | O_CLOEXEC);
    if (terminal < 0) {
        return false;
    }
    const bool foreground = ::tcgetpgrp(terminal) == ::getpgrp();
    ::close(terminal);
    return foreground;
}

bool IgnoresInterrupt() {
    struct sigaction current {};
    // With a null new action sigaction only reads the present one. An ignored signal stays ignored
    // across exec, so this shows what the starting program set.
    return ::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

// A background job of a script ignores Ctrl+C, and a job in the background of a terminal never
// sees it: the banner names what really stops the sandbox.
std::string HowItStops(bool exitWithParent) {
    // Takes precedence over the terminal, and names the parent that FollowParent has already
    // confirmed.
    if (exitWithParent) {
        return "it stops when the program that started it, process " + std::to_string(::getppid()) +
               ", ends.";
    }
    if (InTerminalForeground() && !IgnoresInterrupt()) {
        return "stop with Ctrl+C.";
    }
    return "stop it with: kill " + std::to_string(::getpid());
}

// Takes the port actually bound, which differs from the one asked for when that was 0. The endl at
// the end flushes, so a program reading through a pipe sees the banner although listen() then
// blocks.
void PrintBanner(int port, bool exitWithParent) {
    std::cout << "zibsms-sandbox: gateway stand-in at http://" << sandbox::LoopbackHost << ":"
              << port << "\n"
              << "demo account: user name \"" << sandbox::SandboxGateway::DemoUsername
              << "\", password \"" << sandbox::SandboxGateway::DemoPassword << "\", "
              << sandbox::SandboxGateway::InitialCredit << " credits\n"
              << "Everything is kept in memory; " << HowItStops(exitWithParent) << std::endl;
}

// The parent may end while the sandbox is still starting; then nothing would stop it.
bool FollowParent() {
    // Read before the signal is requested and compared afterwards: a parent that ends in between
    // sends no signal, but the process then has a new parent, so the IDs differ. Also false when
    // prctl fails.
    const pid_t parent = ::getppid();
    return ::prctl(PR_SET_PDEATHSIG, SIGTERM) == 0 && ::getppid() == parent;
}

void ReportBindFailure(int port, std::error_code error) {
    std::cerr << "zibsms-sandbox: ";
    if (error == std::errc::address_in_use) {
        std::cerr << sandbox::LoopbackHost << ":" << port
                  << " is already in use; stop what listens there or give another port\n";
    } else {
        std::cerr << "cannot listen on " << sandbox::LoopbackHost << ":" << port << ": "
                  << error.message() << "\n";
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const std::optional<Options> options = ParseOptions(argc, argv);
    if (!options) {
        return Usage();
    }
    // Done before anything is bound, so a sandbox whose parent is gone never takes the port.
    if (options->exitWithParent && !FollowParent()) {
        std::cerr << "zibsms-sandbox: the program that started it has already ended\n";
        return 1;
    }
    // Declared before the server, which is given a reference to it, and so destroyed after it.
    sandbox::SandboxGateway gateway;
    sandbox::SandboxServer server(gateway);
    // An error code converts to true when it holds an error, so this branch is the failure.
    if (const std::error_code error = server.bind(options->port)) {
        ReportBindFailure(options->port, error);
        return 1;
    }
    PrintBanner(server.port(), options->exitWithParent);
    // Blocks while requests are served; a server that could not run gives exit code 1, apart from
    // the 2 of a wrong command line.
    return server.listen() ? 0 : 1;
}
