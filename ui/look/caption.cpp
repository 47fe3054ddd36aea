#include "caption.h"

#include "readable_colour.h"

#include <QEvent>

namespace ui {

Caption::Caption(const QString& text, QWidget* parent) : QLabel(text, parent) {
    tint();
}

// A label hears of a palette or font change once its frame has taken it on, so the colour behind
// it is the new one. Setting the tint changes the palette once more; a palette equal to the
// label's own changes nothing, so Qt stops there.
void Caption::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange) {
        tint();
    }
}

// What lies behind the label depends on where on its frame it sits.
void Caption::moveEvent(QMoveEvent* event) {
    QLabel::moveEvent(event);
    tint();
}

void Caption::tint() {
    if (tinting_) {
        return;
    }
    tinting_ = true;
    const QColor background = ColourBehind(*this);
    const QColor highlight = palette().color(QPalette::Active, QPalette::Highlight);
    QPalette tinted = palette();
    tinted.setColor(QPalette::WindowText, ReadableTint(ComposedOver(highlight, background),
                                                       background, GlyphCoverage(*this)));
    setPalette(tinted);
    tinting_ = false;
}

} // namespace ui
