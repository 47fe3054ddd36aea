#pragma once

#include <QLabel>

namespace ui {

// A label that names a text box; its buddy is that box, so that accessibility clients know which
// box it labels. It takes the hue of an active title bar, which the palette calls Highlight, made
// as dark or light as it takes to be read on the background, and follows the desktop's palette.
class Caption : public QLabel {
public:
    Caption(const QString& text, QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;

private:
    void tint();
};

} // namespace ui
