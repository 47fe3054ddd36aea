#pragma once

#include <QString>

class QWidget;

namespace ui {

// The modal warning a failed call shows: its text, the exclamation icon, one OK button, titled
// with the application's title; beneath the text, one short line that says why. A screen reader
// reads the text as `spoken`, which holds it.
void ShowWarning(QWidget* parent, const QString& text, const QString& spoken, const QString& cause);

} // namespace ui
