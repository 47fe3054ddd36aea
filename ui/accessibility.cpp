#include "accessibility.h"

#include "atspi_guard.h"
#include "button_accessible.h"
#include "line_edit_accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLineEdit>
#include <QPushButton>

namespace ui {
namespace {

// Qt's line edit reports every typed or deleted character in its text events, password or not,
// and the platform bridge passes them to every client on the accessibility bus. The text
// queries of a password box answer with "*" (see LineEditAccessible), so the events are what is
// left. An update handler is the one public place where every event passes before it leaves;
// an accessible interface could not stop them, since the events carry the text themselves.
QAccessible::UpdateHandler nextHandler = nullptr;

bool IsPasswordBox(QAccessibleInterface* accessible) {
    return accessible != nullptr && accessible->state().passwordEdit;
}

QString Masked(const QString& text) {
    return QString(text.size(), QLatin1Char('*'));
}

void Deliver(QAccessibleEvent* event);

void MaskPasswordText(QAccessibleEvent* event) {
    QAccessibleInterface* accessible = event->accessibleInterface();
    if (!IsPasswordBox(accessible)) {
        Deliver(event);
        return;
    }
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto* inserted = static_cast<QAccessibleTextInsertEvent*>(event);
        QAccessibleTextInsertEvent masked(accessible, inserted->changePosition(),
                                          Masked(inserted->textInserted()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextRemoved: {
        const auto* removed = static_cast<QAccessibleTextRemoveEvent*>(event);
        QAccessibleTextRemoveEvent masked(accessible, removed->changePosition(),
                                          Masked(removed->textRemoved()));
        Deliver(&masked);
        return;
    }
    case QAccessible::TextUpdated: {
        const auto* updated = static_cast<QAccessibleTextUpdateEvent*>(event);
        QAccessibleTextUpdateEvent masked(accessible, updated->changePosition(),
                                          Masked(updated->textRemoved()),
                                          Masked(updated->textInserted()));
        Deliver(&masked);
        return;
    }
    default:
        Deliver(event);
        return;
    }
}

// A line edit drops its selection when Tab leaves it, and a screen reader would say "Text
// unselected" at every Tab; the selection a user made and left behind is no news to them.
bool IsSelectionDroppedOnLeaving(QAccessibleEvent* event) {
    auto* box = qobject_cast<QLineEdit*>(event->object());
    return event->type() == QAccessible::TextSelectionChanged && box != nullptr &&
           !box->hasFocus() && !box->hasSelectedText();
}

void ForClients(QAccessibleEvent* event) {
    if (!IsSelectionDroppedOnLeaving(event)) {
        MaskPasswordText(event);
    }
}

// Without a handler of its own below this one, Qt hands an event to the platform bridge; this
// one steps aside for that one call.
void Deliver(QAccessibleEvent* event) {
    if (nextHandler != nullptr) {
        nextHandler(event);
        return;
    }
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&ForClients);
}

// Qt exposes a plain QWidget as a bare client area ("filler" to a screen reader); the program's
// window is a window to the user, named by its caption. Its text boxes get an interface that
// answers every query a screen reader makes, and its buttons one that takes no action during a
// call.
QAccessibleInterface* WindowAndTextBoxes(const QString&, QObject* object) {
    if (object->isWidgetType() && object->objectName() == QLatin1String(WindowObjectName)) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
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
    GuardAtSpiBridge();
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&ForClients);
    if (previous != &ForClients) {
        nextHandler = previous;
    }
}

} // namespace ui
