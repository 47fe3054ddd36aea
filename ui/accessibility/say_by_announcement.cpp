/*
 * Wraps the text in Qt's announcement event, raised with the speaker as its source.
 */
#include "say.h"

#include <QAccessible>
#include <QWidget>

namespace ui {

void Say(QWidget* speaker, const QString& text) {
    QAccessibleAnnouncementEvent said(speaker, text);
    QAccessible::updateAccessibility(&said);
}

} // namespace ui
