#pragma once

class QString;
class QWidget;

namespace ui {

// Has a listening screen reader speak the text, as said by the speaker, a control of the window,
// without moving the focus. Built from the file that suits the Qt it is built with.
void Say(QWidget* speaker, const QString& text);

} // namespace ui
