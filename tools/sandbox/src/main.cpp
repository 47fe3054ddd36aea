// zibsms-sandbox [PORT]: the gateway's four functions on 127.0.0.1, for trying the window.
#include "sandbox/sandbox_server.h"

#include <charconv>
#include <iostream>
#include <optional>
#include <string_view>

namespace {

constexpr int DefaultPort = 8808;
constexpr int HighestPort = 65535;
constexpr int UsageError = 2;

std::optional<int> ParsePort(std::string_view text) {
    int port = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    if (text.empty() || error != std::errc{} || end != text.data() + text.size() || port < 1 ||
        port > HighestPort) {
        return std::nullopt;
    }
    return port;
}

int Usage() {
    std::cerr << "usage: zibsms-sandbox [PORT]\n"
                 "Serves a stand-in SMS gateway on 127.0.0.1 at PORT (1 to 65535, default "
              << DefaultPort << ").\n";
    return UsageError;
}

void PrintBanner(int port) {
    std::cout << "zibsms-sandbox: gateway stand-in at http://" << sandbox::LoopbackHost << ":"
              << port << "\n"
              << "demo account: user name \"" << sandbox::SandboxGateway::DemoUsername
              << "\", password \"" << sandbox::SandboxGateway::DemoPassword << "\", "
              << sandbox::SandboxGateway::InitialCredit << " credits\n"
              << "Everything is kept in memory; stop with Ctrl+C." << std::endl;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc > 2) {
        return Usage();
    }
    const std::optional<int> port = argc == 2 ? ParsePort(argv[1]) : DefaultPort;
    if (!port) {
        return Usage();
    }
    sandbox::SandboxGateway gateway;
    sandbox::SandboxServer server(gateway);
    if (!server.bind(*port)) {
        std::cerr << "zibsms-sandbox: cannot listen on " << sandbox::LoopbackHost << ":" << *port
                  << " (is it in use?)\n";
        return 1;
    }
    PrintBanner(*port);
    return server.listen() ? 0 : 1;
}
