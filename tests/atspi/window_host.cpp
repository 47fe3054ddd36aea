// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "main_window.h"

#include <zibsms/version.h>

#include <QApplication>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

namespace {

constexpr auto HoldLimit = std::chrono::seconds{20};
constexpr auto HoldPoll = std::chrono::milliseconds{10};

// A send is held, so that a check can act while the call runs: its arrival is marked by the file
// "send-arrived" in the folder, and it is answered once the check makes the file "send-release"
// there (or after a time limit, so that a check that fails cannot hold the window for good).
void HoldSends(testsupport::LoopbackServer& server, const std::filesystem::path& folder,
               std::string reply) {
    server.setHandler([folder, reply = std::move(reply)](const httplib::Request& request,
                                                         httplib::Response& response) {
        if (request.path.find("f_sendsms") != std::string::npos) {
            std::ofstream(folder / "send-arrived").put('\n');
            const auto giveUp = std::chrono::steady_clock::now() + HoldLimit;
            while (!std::filesystem::exists(folder / "send-release") &&
                   std::chrono::steady_clock::now() < giveUp) {
                std::this_thread::sleep_for(HoldPoll);
            }
        }
        response.set_content(reply, "text/plain");
    });
}

} // namespace

// The program's window as app/main.cpp shows it, but talking to a loopback server that answers
// every request with the reply given as the one argument (after Qt's own, such as -platform).
// With ZIBSMS_HOLD_FOLDER set, sends are held as HoldSends says.
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " [Qt options] REPLY\n";
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral(ZIBSMS_APPLICATION_TITLE));
    QApplication::setApplicationVersion(QStringLiteral(ZIBSMS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIBSMS_APP_ID));
    testsupport::LoopbackServer server;
    server.setReply({.body = argv[1]});
    if (const char* folder = std::getenv("ZIBSMS_HOLD_FOLDER")) {
        HoldSends(server, folder, argv[1]);
    }
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    window.show();
    return QApplication::exec();
}
