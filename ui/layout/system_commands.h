#pragma once

class QByteArray;

namespace ui {

// Whether an event of the window system is its command to maximize a window or to size it by
// the keyboard. Windows carries out such a command (WM_SYSCOMMAND SC_MAXIMIZE or SC_SIZE) itself,
// whatever the window's style says, unless the window takes it; another program, or a window
// manager under Wine, may send it. Elsewhere the window manager alone resizes windows, and what
// it may do is told by the window's size limits.
bool IsResizeCommand(const QByteArray& eventType, const void* message);

} // namespace ui
