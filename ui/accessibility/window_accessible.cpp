/*
 * Joins the window directly to the widgets inside its scroll area, leaving out the layers between.
 * The window lists the scrolled widget's direct children afresh for every query, and counts,
 * fetches and finds them in that one order, so indices agree while the widgets stay the same. A
 * lifted widget names the window as its parent, so a client walking up meets the tree it walked
 * down.
 */
#include "window_accessible.h"

#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>

namespace ui {
namespace {

QAccessible::Role RoleOf(const QWidget* widget) {
    if (qobject_cast<const QGroupBox*>(widget) != nullptr) {
        return QAccessible::Grouping;
    }
    if (qobject_cast<const QLabel*>(widget) != nullptr) {
        return QAccessible::StaticText;
    }
    return QAccessible::Client;
}

// The caption or text as a person reads it, without a mnemonic's marker.
QString Shown(const QWidget* widget) {
    QString shown;
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        shown = frame->title();
    } else if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        shown = label->text();
    }
    return shown.remove(QLatin1Char('&'));
}

} // namespace

WindowAccessible::WindowAccessible(QWidget* window)
    : QAccessibleWidget(window, QAccessible::Window) {}

// Takes a direct child only, so a scroll area nested deeper is never picked. Null when there is no
// such area or it scrolls nothing; lifted() then gives an empty list.
QWidget* WindowAccessible::TableOf(const QWidget* window) {
    const auto* area = window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    return area == nullptr ? nullptr : area->widget();
}

QList<QWidget*> WindowAccessible::lifted() const {
    const QWidget* table = TableOf(widget());
    return table == nullptr ? QList<QWidget*>()
                            : table->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

int WindowAccessible::childCount() const {
    return static_cast<int>(lifted().size());
}

QAccessibleInterface* WindowAccessible::child(int index) const {
    const QList<QWidget*> children = lifted();
    return index >= 0 && index < children.size()
               ? QAccessible::queryAccessibleInterface(children.at(index))
               : nullptr;
}

// A null child and one not in the list both give -1.
int WindowAccessible::indexOfChild(const QAccessibleInterface* child) const {
    return child == nullptr ? -1 : static_cast<int>(lifted().indexOf(child->object()));
}

LiftedAccessible::LiftedAccessible(QWidget* widget) : QAccessibleWidget(widget, RoleOf(widget)) {}

// The widget's Qt parent is the scrolled one, which the window's child list leaves out.
QAccessibleInterface* LiftedAccessible::parent() const {
    return QAccessible::queryAccessibleInterface(widget()->window());
}

QString LiftedAccessible::text(QAccessible::Text t) const {
    // A name set on the widget wins over its caption.
    if (t == QAccessible::Name && widget()->accessibleName().isEmpty()) {
        return Shown(widget());
    }
    return QAccessibleWidget::text(t);
}

// Static text is read, not edited.
QAccessible::State LiftedAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = role() == QAccessible::StaticText;
    return state;
}

} // namespace ui
