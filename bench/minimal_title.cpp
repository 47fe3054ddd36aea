/*
 * Supplies the plain title, a fixed string that needs no libcurl.
 */
#include "minimal_window.h"

QString MinimalWindowTitle() {
    return QStringLiteral("Minimal window");
}
