#pragma once

#include <QAccessibleWidget>

class QPushButton;

namespace ui {

// What an accessibility client meets of a plain push button, as Qt's own interface gives it (a
// button named by its accessible name or caption, pressed while down, with a press action),
// except that no action is taken while a blocking call runs. Qt's press action clicks a tenth of
// a second later, by a timer, so a press made during a call would click once the call returned
// and send its request again.
class ButtonAccessible : public QAccessibleWidget {
public:
    explicit ButtonAccessible(QPushButton* button);

    QString text(QAccessible::Text t) const override;
    QAccessible::State state() const override;
    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;

    // Not checkable, no menu and outside a dialog (so no default button): Qt's own interface adds
    // nothing else for such a button.
    static bool Covers(const QPushButton* button);

private:
    QPushButton* button() const;
};

} // namespace ui
