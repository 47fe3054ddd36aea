/*
 * Answers accessibility queries about a push button from its live state and turns a client's press
 * into an animated click. Names and states start from QAccessibleWidget and are adjusted here,
 * while doAction first asks whether a blocking call is running and drops the request if so.
 */
#include "button_accessible.h"

#include "blocking_call/blocking_call.h"

#include <QPushButton>

namespace ui {
namespace {

// The caption as a person reads it, without the mnemonic's marker; "&&" stands for "&".
QString WithoutMnemonic(const QString& caption) {
    QString read;
    for (qsizetype at = 0; at < caption.size(); ++at) {
        // Skips the marker and keeps what follows: "Save && E&xit" reads "Save & Exit". An
        // ampersand at the very end has nothing to mark and stays.
        if (caption[at] == u'&' && at + 1 < caption.size()) {
            ++at;
        }
        read += caption[at];
    }
    return read;
}

} // namespace

ButtonAccessible::ButtonAccessible(QPushButton* button)
    : QAccessibleWidget(button, QAccessible::Button) {
    addControllingSignal(QStringLiteral("clicked()"));
}

bool ButtonAccessible::Covers(const QPushButton* button) {
    return !button->isCheckable() && button->menu() == nullptr && !button->autoDefault();
}

QPushButton* ButtonAccessible::button() const {
    return static_cast<QPushButton*>(widget());
}

QString ButtonAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Name && button()->accessibleName().isEmpty()) {
        return WithoutMnemonic(button()->text());
    }
    return QAccessibleWidget::text(t);
}

QAccessible::State ButtonAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.pressed = button()->isDown();
    return state;
}

QStringList ButtonAccessible::actionNames() const {
    QStringList names = QAccessibleWidget::actionNames();
    if (button()->isEnabled()) {
        // A disabled button offers no press.
        names.prepend(pressAction());
    }
    return names;
}

void ButtonAccessible::doAction(const QString& actionName) {
    if (BlockingCallRunning()) {
        return;
    }
    if (actionName == pressAction()) {
        // Returns at once and clicks later by timer, so the client's request does not wait for the
        // click's handlers.
        button()->animateClick();
        return;
    }
    QAccessibleWidget::doAction(actionName);
}

} // namespace ui
