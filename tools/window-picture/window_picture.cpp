// Draws the window as it first shows, built against this build's gateway address, on Qt's
// offscreen platform at scale 1, and writes it as a PNG: the README's picture.
// Usage: zibsms-window-picture OUTPUT.png
#include "application.h"
#include "gateway/gateway_client.h"
#include "main_window.h"

#include <zibsms/gateway_address.h>

#include <QApplication>
#include <QImage>
#include <QString>

#include <iostream>
#include <string>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::cerr << "usage: zibsms-window-picture OUTPUT.png\n";
        return 2;
    }
    // The same picture on every machine: no display of the caller's, no scaling of its own.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_SCALE_FACTOR");
    QApplication application(argc, argv);
    ui::SetUpApplication();
    ui::frmMain window(gateway::GatewayClient{std::string(GatewayBaseUrl)});
    window.show();
    QApplication::processEvents();

    QImage picture(window.size(), QImage::Format_RGB32);
    window.render(&picture);
    const QString output = QString::fromLocal8Bit(argv[1]);
    if (!picture.save(output, "PNG")) {
        std::cerr << "zibsms-window-picture: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
