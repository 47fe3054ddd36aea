#include "application.h"

#include "accessibility/accessibility.h"

#include <zibsms/version.h>

#include <QGuiApplication>

namespace ui {

// Only the name, not an explicit display name: Qt would append an explicit one to every window
// caption. applicationDisplayName() still answers the title, falling back on the name.
void SetUpApplication() {
    QGuiApplication::setApplicationName(QStringLiteral(ZIBSMS_APPLICATION_TITLE));
    QGuiApplication::setApplicationVersion(QStringLiteral(ZIBSMS_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral(ZIBSMS_APP_ID));
    InstallAccessibility();
}

} // namespace ui
