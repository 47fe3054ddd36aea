#pragma once

#include <QLabel>

namespace ui {

// A label that names a text box; its buddy is that box, so that accessibility clients know which
// box it labels. It takes the hue of an active title bar, which the palette calls Highlight, made
// as dark or light as it takes to be read as drawn: on the colour the style paints behind it, with
// the lighter edges its glyphs get from antialiasing. It follows the desktop's palette and font.
class Caption : public QLabel {
public:
    Caption(const QString& text, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;

private:
    void tint();

    // Reading the colour behind renders the frame, which delivers the label's own pending move.
    bool tinting_ = false;
};

} // namespace ui
