/*
 * Takes no event for a resize command; neither argument is read.
 */
#include "system_commands.h"

namespace ui {

bool IsResizeCommand(const QByteArray&, const void*) {
    return false;
}

} // namespace ui
