#include "main_window.h"

#include <zibsms/version.h>

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    // Only the name, not an explicit display name: Qt would append an explicit one to every
    // window caption. applicationDisplayName() still answers the title, falling back on the name.
    QApplication::setApplicationName(QStringLiteral(ZIBSMS_APPLICATION_TITLE));
    QApplication::setApplicationVersion(QStringLiteral(ZIBSMS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIBSMS_APP_ID));
    ui::frmMain window;
    window.show();
    return QApplication::exec();
}
