#pragma once

class QString;
class QWidget;

namespace ui {

// Has a listening screen reader speak the text as the control's new description, through the
// event as AT-SPI defines it. Qt before 6.8 has no announcement event, and its AT-SPI bridge
// sends the object instead of the text in a description event, which Orca cannot speak. False
// when the bridge is not on the bus.
bool SayAsAtSpiDescription(QWidget* control, const QString& text);

} // namespace ui
