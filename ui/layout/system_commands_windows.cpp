#include "system_commands.h"

#include <QByteArray>

#include <windows.h>

namespace ui {

bool IsResizeCommand(const QByteArray& eventType, const void* message) {
    if (eventType != "windows_generic_MSG") {
        return false;
    }
    const auto* event = static_cast<const MSG*>(message);
    // The low four bits of the command are the system's own.
    const WPARAM command = event->wParam & 0xFFF0;
    return event->message == WM_SYSCOMMAND && (command == SC_MAXIMIZE || command == SC_SIZE);
}

} // namespace ui
