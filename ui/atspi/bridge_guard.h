#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

class QAccessibleInterface;

namespace ui {

// Answers, in front of Qt's AT-SPI bridge, the few calls that the bridge itself gets wrong
// before any accessible interface sees them (see bridge_guard.cpp), and passes every other call
// on to it. The bridge comes up only once a client is on the bus, so this takes its place then,
// or at once if it is already there. Calling it again changes nothing. Built only for a Qt whose
// bridge needs the guard.
void GuardAtSpiBridge();

// What the guard answers to an AT-SPI call ("Text", "GetRangeExtents") on an object, as the
// values of its reply; none where it leaves the call to the bridge. For measuring and checking
// the answers without a bus.
std::optional<QList<QVariant>> GuardAnswer(QAccessibleInterface* object,
                                           const QString& atSpiInterface, const QString& call,
                                           const QList<QVariant>& arguments);

} // namespace ui
