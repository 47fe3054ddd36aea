#pragma once

#include <QAccessibleWidget>

namespace ui {

// The program's window as accessibility clients meet it: a window named by its caption (Qt
// exposes a plain QWidget as a bare client area, "filler" to a screen reader). Its panels and
// address sit in a scroll area, which is no part of the window to a user: the window has them as
// its own children, and they have the window as their parent (see LiftedAccessible).
class WindowAccessible : public QAccessibleWidget {
public:
    explicit WindowAccessible(QWidget* window);

    int childCount() const override;
    QAccessibleInterface* child(int index) const override;
    int indexOfChild(const QAccessibleInterface* child) const override;

    // The widget whose children the window has as its own: the one its scroll area scrolls.
    static QWidget* TableOf(const QWidget* window);

private:
    QList<QWidget*> lifted() const;
};

// A panel or the address, one of the window's own children to clients: a frame as a grouping
// named by its caption, a label as static text named by its text, as Qt's own interfaces have
// them.
class LiftedAccessible : public QAccessibleWidget {
public:
    explicit LiftedAccessible(QWidget* widget);

    QAccessibleInterface* parent() const override;
    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
};

} // namespace ui
