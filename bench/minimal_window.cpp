// The start-up reference: about the least a Qt Widgets window with a dozen line edits costs.
#include "minimal_window.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QWidget>

int main(int argc, char* argv[]) {
    constexpr int LineEdits = 12;
    QApplication application(argc, argv);
    QWidget window;
    window.setWindowTitle(MinimalWindowTitle());
    auto* layout = new QFormLayout(&window);
    for (int i = 0; i < LineEdits; ++i) {
        layout->addRow(QStringLiteral("field %1:").arg(i + 1),
                       new QLineEdit(QStringLiteral("text %1").arg(i + 1)));
    }
    window.show();
    return QApplication::exec();
}
