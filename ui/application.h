#pragma once

namespace ui {

// What the process needs before its window: the application's name, version and desktop file,
// which the window system and accessibility clients read, and the window's accessibility
// handlers. Called once, right after the QApplication is made.
void SetUpApplication();

} // namespace ui
