// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "main_window.h"

#include <gateway/http_get.h>
#include <zibsms/version.h>

#include <QApplication>

#include <cstddef>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

namespace {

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

} // namespace

// The program's window as app/main.cpp shows it, but talking to a loopback server that answers
// the requests in turn with the replies given as arguments (after Qt's own, such as -platform).
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: " << argv[0] << " [Qt options] REPLY...\n";
        return 2;
    }
    QApplication::setApplicationName(QStringLiteral(ZIBSMS_APPLICATION_TITLE));
    QApplication::setApplicationVersion(QStringLiteral(ZIBSMS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIBSMS_APP_ID));
    RepliesInTurn replies({argv + 1, argv + argc});
    testsupport::LoopbackServer server;
    server.setHandler([&replies](const httplib::Request&, httplib::Response& response) {
        replies.answer(response);
    });
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    window.show();
    return QApplication::exec();
}
