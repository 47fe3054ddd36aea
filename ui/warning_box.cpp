#include "warning_box.h"

#include <zibsms/version.h>

#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QSpacerItem>

namespace ui {
namespace {

// A guess at the room a window manager's title bar takes for its menu and buttons.
constexpr int TitleBarControlsWidth = 120;

// The box's text is short, and a window manager elides a title wider than its window.
void WidenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarControlsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

} // namespace

void ShowWarning(QWidget* parent, const QString& text, const QString& spoken,
                 const QString& cause) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral(ZIBSMS_APPLICATION_TITLE), text,
                    QMessageBox::Ok, parent);
    box.setInformativeText(cause);
    // The cause names a host, which is text, never markup or a link.
    if (auto* causeLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
        causeLabel->setTextFormat(Qt::PlainText);
    }
    WidenForTitle(box);
    if (auto* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        label->setAccessibleName(spoken);
    }
    box.exec();
}

} // namespace ui
