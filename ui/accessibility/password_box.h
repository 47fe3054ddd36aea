#pragma once

#include <QLineEdit>

#include <optional>

class QAccessibleEvent;
class QAccessibleInterface;

namespace ui {

// The password box, and the one place of the rule that keeps a password inside it: the box shows
// every character as "*", accessibility clients read that mask and no character of the text, its
// text events carry the mask, and clients can neither copy nor cut it. The rule holds for any line
// edit that hides its text, so that no other box that does can give a password away.
class PasswordBox : public QLineEdit {
public:
    explicit PasswordBox(QWidget* parent);

    static bool HidesText(const QLineEdit& box);
    // What clients read of a box that hides its text; nothing for any other box.
    static std::optional<QString> TextForClients(const QLineEdit& box);
    // The event as clients may get it: a text event of a box that hides its text with the mask in
    // place of the text. Hands the event to `deliver`, the masked copy where it has one.
    static void Deliver(QAccessibleEvent* event, void (*deliver)(QAccessibleEvent*));
    // Ctrl+C and Ctrl+X copy and cut nothing of a password box, and nor do clients.
    static bool LetsClientsCopy(QAccessibleInterface* accessible);
};

} // namespace ui
