#pragma once

#include <QPointer>

class QObject;

namespace ui {

// The object name by which accessibility knows the program's window.
inline constexpr char WindowObjectName[] = "frmMain";

// What the window adds to Qt's accessibility: the program's window is exposed as a window (not as
// a bare client area), its text boxes answer every query safely, and no event or query carries a
// character of a password box to accessibility clients; where Qt's AT-SPI bridge answers a call
// wrongly itself, the call is answered in front of it (see GuardAtSpiBridge).
// Calling it again puts the masking back in front of any update handler installed meanwhile.
void InstallAccessibility();

// While one lives, clients hear nothing of the object's caret and selection: they move as it takes
// a new text that is announced on its own (see AnnounceReply), and a screen reader would read the
// line at the new caret too, as if the user had moved there.
class QuietCaret {
public:
    explicit QuietCaret(QObject* object);
    ~QuietCaret();
    QuietCaret(const QuietCaret&) = delete;
    QuietCaret& operator=(const QuietCaret&) = delete;

private:
    QPointer<QObject> before_;
};

} // namespace ui
