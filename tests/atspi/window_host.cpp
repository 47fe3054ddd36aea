// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "application.h"
#include "main_window.h"

#include <QApplication>

#include <iostream>
#include <string>

// The program's window as app/main.cpp shows it, but talking to a loopback server that answers
// every request with the reply given as the one argument (after Qt's own, such as -platform).
int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " [Qt options] REPLY\n";
        return 2;
    }
    ui::SetUpApplication();
    testsupport::LoopbackServer server;
    server.setReply({.body = argv[1]});
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    window.show();
    return QApplication::exec();
}
