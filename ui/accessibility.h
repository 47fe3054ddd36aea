#pragma once

namespace ui {

// What the window adds to Qt's accessibility: frmMain is exposed as a window (not as a bare
// client area), its text boxes answer every query safely, and no event or query carries a
// character of a password box to accessibility clients.
// Calling it again puts the masking back in front of any update handler installed meanwhile.
void InstallAccessibility();

} // namespace ui
