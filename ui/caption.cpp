#include "caption.h"

#include "readable_colour.h"

#include <QEvent>

namespace ui {

Caption::Caption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    tint();
}

// Setting the tint changes the palette once more; the second tint is the same, and Qt stops
// there.
void Caption::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        tint();
    }
}

void Caption::tint() {
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText,
                    ReadableTint(tinted.color(QPalette::Active, QPalette::Highlight),
                                 tinted.color(QPalette::Active, QPalette::Window)));
    setPalette(tinted);
}

} // namespace ui
