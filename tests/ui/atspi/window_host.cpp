// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "application.h"
#include "main_window.h"
#include "test_palettes.h"

#include <gateway/http_get.h>

#include <QApplication>

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto HoldLimit = std::chrono::seconds{20};
constexpr auto HoldPoll = std::chrono::milliseconds{10};

// Answers the n-th request with the n-th reply. A request beyond them gets one byte more than
// a reply may hold, which the window shows as its warning box.
class RepliesInTurn {
public:
    explicit RepliesInTurn(std::vector<std::string> replies) : replies_(std::move(replies)) {}

    void answer(httplib::Response& response) {
        const std::lock_guard lock(mutex_);
        const std::string body = answered_ < replies_.size() ? replies_[answered_] : TooLongReply();
        ++answered_;
        response.set_content(body, "text/plain; charset=utf-8");
    }

private:
    static std::string TooLongReply() { return std::string(gateway::MaxReplyBytes + 1, 'x'); }

    std::mutex mutex_;
    std::vector<std::string> replies_;
    std::size_t answered_ = 0;
};

// A send is held, so that a check can act while the call runs: its arrival adds a line to the
// file "send-arrived" in the folder, and it is answered once the check makes the file
// "send-release" there (or after a time limit, so that a check that fails cannot hold the window
// for good).
void HoldSend(const httplib::Request& request, const std::filesystem::path& folder) {
    if (request.path.find("f_sendsms") == std::string::npos) {
        return;
    }
    std::ofstream(folder / "send-arrived", std::ios::app).put('\n');
    const auto giveUp = std::chrono::steady_clock::now() + HoldLimit;
    while (!std::filesystem::exists(folder / "send-release") &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(HoldPoll);
    }
}

// With ZIBSMS_PALETTE=darker the window is drawn under qt6ct's "darker" scheme, as a desktop
// that sets it would have it.
void SetPaletteAsAsked() {
    const char* palette = std::getenv("ZIBSMS_PALETTE");
    if (palette != nullptr && std::string(palette) == "darker") {
        QApplication::setPalette(testsupport::Qt6ctDarkerPalette());
    }
}

std::optional<std::filesystem::path> HoldFolder() {
    if (const char* folder = std::getenv("ZIBSMS_HOLD_FOLDER")) {
        return folder;
    }
    return std::nullopt;
}

} // namespace

// The program's window as app/main.cpp shows it, but talking to a loopback server that answers
// the requests in turn with the replies given as arguments (after Qt's own, such as -platform).
// With ZIBSMS_HOLD_FOLDER set, sends are held as HoldSend says; ZIBSMS_PALETTE chooses a palette
// (see SetPaletteAsAsked).
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " [Qt options] REPLY...\n";
        return 2;
    }
    ui::SetUpApplication();
    SetPaletteAsAsked();
    RepliesInTurn replies({argv + 1, argv + argc});
    const std::optional<std::filesystem::path> holdFolder = HoldFolder();
    testsupport::LoopbackServer server;
    server.setHandler(
        [&replies, &holdFolder](const httplib::Request& request, httplib::Response& response) {
            if (holdFolder) {
                HoldSend(request, *holdFolder);
            }
            replies.answer(response);
        });
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    window.show();
    return QApplication::exec();
}
