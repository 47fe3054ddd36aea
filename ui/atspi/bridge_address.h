#pragma once

// Where Qt's own AT-SPI bridge lives on D-Bus, for the code that speaks beside it or stands in
// front of it: the connection Qt names "a11y", and the tree of paths its objects answer on, each
// path ending in the object's accessible id.

#include <QAccessible>
#include <QString>

namespace ui {

inline QString AtSpiBridgeConnection() {
    return QStringLiteral("a11y");
}

inline QString AtSpiObjectsPath() {
    return QStringLiteral("/org/a11y/atspi/accessible");
}

inline QString AtSpiPathOf(QAccessibleInterface* accessible) {
    return AtSpiObjectsPath() + u'/' + QString::number(QAccessible::uniqueId(accessible));
}

} // namespace ui
