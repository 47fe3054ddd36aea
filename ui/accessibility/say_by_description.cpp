#include "say.h"

#include <QAccessible>
#include <QString>
#include <QWidget>

#ifdef ZIBSMS_ATSPI_DESCRIPTION_EVENT
#include "atspi/description_event.h"
#endif

namespace ui {

// Qt before 6.8 has no announcement event. A screen reader speaks a new description of the
// focused control (Orca does for any application), so the description changes for the moment of
// its event, through the AT-SPI bus where there is one.
void Say(QWidget* speaker, const QString& text) {
#ifdef ZIBSMS_ATSPI_DESCRIPTION_EVENT
    if (SayAsAtSpiDescription(speaker, text)) {
        return;
    }
#endif
    const QString own = speaker->accessibleDescription();
    if (own == text) {
        QAccessibleEvent said(speaker, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&said);
        return;
    }
    speaker->setAccessibleDescription(text);
    speaker->setAccessibleDescription(own);
}

} // namespace ui
