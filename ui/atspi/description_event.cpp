#include "description_event.h"

#include "bridge_address.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>
#include <QWidget>

namespace ui {
namespace {

// Sent on the bridge's own connection so that it comes from the control's application.
bool SendDescription(QAccessibleInterface* control, const QString& description) {
    QDBusConnection bridge(AtSpiBridgeConnection());
    if (!bridge.isConnected()) {
        return false;
    }
    QDBusMessage event = QDBusMessage::createSignal(AtSpiPathOf(control),
                                                    QStringLiteral("org.a11y.atspi.Event.Object"),
                                                    QStringLiteral("PropertyChange"));
    event << QStringLiteral("accessible-description") << 0 << 0
          << QVariant::fromValue(QDBusVariant(description)) << QVariantMap();
    return bridge.send(event);
}

} // namespace

// A second event gives clients back the control's own description; an empty one is not spoken.
bool SayAsAtSpiDescription(QWidget* control, const QString& text) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
    if (accessible == nullptr || !SendDescription(accessible, text)) {
        return false;
    }
    return SendDescription(accessible, accessible->text(QAccessible::Description));
}

} // namespace ui
