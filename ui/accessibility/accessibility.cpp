#include "accessibility.h"

#include "button_accessible.h"
#include "line_edit_accessible.h"
#include "password_box.h"
#include "window_accessible.h"

#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
#include "atspi/bridge_guard.h"
#endif
#ifdef ZIBSMS_ATSPI_KEY_RELAY
#include "atspi/key_relay.h"
#endif

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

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

bool IsCaretOrSelection(QAccessibleEvent* event) {
    return event->type() == QAccessible::TextCaretMoved ||
           event->type() == QAccessible::TextSelectionChanged;
}

// Tab into a line edit selects its text while the box takes the focus, before Qt tells clients
// of the focus: a screen reader would read the text as a selection first, then the box with its
// selection again. What a box does as the focus arrives is no news of its own; the focus, which a
// client reads the box's state with, is. Qt sends the focus in the same call, so the arrival
// ends with it, or at the latest when that call is done.
QPointer<QObject> focusArriving;

class FocusArrival : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && qobject_cast<QLineEdit*>(watched) != nullptr) {
            focusArriving = watched;
            QTimer::singleShot(0, [] { focusArriving = nullptr; });
        }
        return false;
    }
};

bool IsNewsOfArrivingFocus(QAccessibleEvent* event) {
    if (event->object() == nullptr || event->object() != focusArriving) {
        return false;
    }
    if (event->type() == QAccessible::Focus) {
        focusArriving = nullptr;
        return false;
    }
    return IsCaretOrSelection(event);
}

// See QuietCaret.
QPointer<QObject> quietCaretOf;

bool IsQuietCaret(QAccessibleEvent* event) {
    return event->object() != nullptr && event->object() == quietCaretOf &&
           IsCaretOrSelection(event);
}

void ForClients(QAccessibleEvent* event) {
    if (!IsSelectionDroppedOnLeaving(event) && !IsNewsOfArrivingFocus(event) &&
        !IsQuietCaret(event)) {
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

QuietCaret::QuietCaret(QObject* object) : before_(quietCaretOf) {
    quietCaretOf = object;
}

QuietCaret::~QuietCaret() {
    quietCaretOf = before_;
}

void InstallAccessibility() {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(&WindowAndTextBoxes);
        QCoreApplication::instance()->installEventFilter(
            new FocusArrival(QCoreApplication::instance()));
        return true;
    }();
    static_cast<void>(factoryInstalled);
#ifdef ZIBSMS_ATSPI_BRIDGE_GUARD
    GuardAtSpiBridge();
#endif
#ifdef ZIBSMS_ATSPI_KEY_RELAY
    RelayKeysToAtSpi();
#endif
    const QAccessible::UpdateHandler previous = QAccessible::installUpdateHandler(&ForClients);
    if (previous != &ForClients) {
        nextHandler = previous;
    }
}

} // namespace ui
