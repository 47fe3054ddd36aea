#include "application.h"
#include "main_window.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication application(argc, argv);
    ui::SetUpApplication();
    ui::frmMain window;
    window.show();
    return QApplication::exec();
}
