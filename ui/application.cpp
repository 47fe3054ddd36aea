#include "application.h"

#include "accessibility/accessibility.h"
#include "look/readable_colour.h"
#include "replies/reply_window_accessible.h"

#include <zibsms/version.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>
#include <QToolTip>
#include <QWidget>

namespace ui {
namespace {

// The tool tips' colours, with the text readable on their background in every group a tip is
// drawn in: its window is never the active one.
QPalette ReadableToolTipPalette() {
    QPalette palette = QToolTip::palette();
    const QColor base = palette.color(QPalette::Active, QPalette::ToolTipBase);
    const QColor text = ReadableTint(palette.color(QPalette::Active, QPalette::ToolTipText), base);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::ToolTipText, text);
    }
    return palette;
}

// Windows' style gives each tool tip the text colour of the desktop theme's tips, whatever the
// palette says; Wine's theme has a grey that reads at 2.4 to 1 on the tip's white. A tip takes
// the readable palette as it shows, once the style is done with it.
class ReadableToolTips : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->inherits("QTipLabel")) {
            static_cast<QWidget*>(watched)->setPalette(ReadableToolTipPalette());
        }
        return false;
    }
};

} // namespace

// Only the name, not an explicit display name: Qt would append an explicit one to every window
// caption. applicationDisplayName() still answers the title, falling back on the name.
void SetUpApplication() {
    QGuiApplication::setApplicationName(QStringLiteral(ZIBSMS_APPLICATION_TITLE));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZIBSMS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIBSMS_APP_ID));
    InstallAccessibility();
    static const bool installed = [] {
        // A reply window is read by the reply's own lines (see ReplyWindowAccessible).
        QAccessible::installFactory(&ReplyWindowAccessible::Of);
        QCoreApplication::instance()->installEventFilter(
            new ReadableToolTips(QCoreApplication::instance()));
        return true;
    }();
    static_cast<void>(installed);
}

} // namespace ui
