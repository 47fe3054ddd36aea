#include "accessibility.h"

#include "button_accessible.h"
#include "line_edit_accessible.h"
#include "password_box.h"
#include "window_accessible.h"

#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
#include "atspi/bridge_guard.h"
#endif

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPushButton>

namespace ui {
namespace {

QAccessible::UpdateHandler nextHandler = nullptr;

void Deliver(QAccessibleEvent* event);

// A line edit drops its selection when Tab leaves it, and a screen reader would say "Text
// unselected" at every Tab; the selection a user made and left behind is no news to them.
bool IsSelectionDroppedOnLeaving(QAccessibleEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(event->object());
    return event->type() == QAccessible::TextSelectionChanged && box != nullptr &&
           !box->hasFocus() && !box->hasSelectedText();
}

void ForClients(QAccessibleEvent* event) {
    if (!IsSelectionDroppedOnLeaving(event)) {
        PasswordBox::Deliver(event, &Deliver);
    }
}

// An update handler is the one public place where every event passes before it leaves. Without a
// handler of its own below this one, Qt hands an event to the platform bridge; this one steps
// aside for that one call.
void Deliver(QAccessibleEvent* event) {
    if (nextHandler != nullptr) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&ForClients);
}

bool IsProgramWindow(const QWidget* widget) {
    return widget->isWindow() && widget->objectName() == QLatin1String(WindowObjectName);
}

bool IsLifted(const QWidget* widget) {
    const QWidget* window = widget->window();
    return window != widget && IsProgramWindow(window) &&
           widget->parentWidget() == WindowAccessible::TableOf(window);
}

// The program's window and what it holds directly, as WindowAccessible says. Its text boxes get
// an interface that answers every query a screen reader makes, and its buttons one that takes no
// action during a call.
QAccessibleInterface* WindowAndTextBoxes(const QString&, QObject* object) {
    if (!object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    if (IsProgramWindow(widget)) {
        return new WindowAccessible(widget);
    }
    if (IsLifted(widget)) {
        return new LiftedAccessible(widget);
    }
    if (auto* button = qobject_cast<QPushButton*>(object);
        button && ButtonAccessible::Covers(button)) {
        return new ButtonAccessible(button);
    }
    auto* box = qobject_cast<QLineEdit*>(object);
    // A spin box's own line edit is its spin box's business, as in Qt.
    if (box == nullptr || box->objectName() == QLatin1String("qt_spinbox_lineedit")) {
        return nullptr;
    }
    return new LineEditAccessible(box);
}

} // namespace

void InstallAccessibility() {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&WindowAndTextBoxes);
        return true;
    }();
    static_cast<void>(factoryInstalled);
#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
    GuardAtSpiBridge();
#endif
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&ForClients);
    if (previous != &ForClients) {
        nextHandler = previous;
    }
}

} // namespace ui
