/*
 * Creates the QApplication first, because Qt widgets need one, then shows the window and runs the
 * event loop.
 */
#include "application.h"
#include "main_window.h"

#include <zibsms/gateway_address.h>

#include <QApplication>

#include <string>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::SetUpApplication();
    ui::frmMain window(gateway::GatewayClient{std::string(GatewayBaseUrl)});
    window.show();
    return QApplication::exec();
}
