#pragma once

#include <QIcon>
#include <QLabel>

namespace ui {

// The window icon, at every size the program ships.
QIcon WindowIcon();

// The account panel's picture, 56 pixels square at the layout's own scale, drawn from its 1x or
// 2x image so that it stays sharp on a scaled screen and when it grows with the window's font.
class PictureBox : public QLabel {
public:
    explicit PictureBox(QWidget* parent);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void draw();
};

} // namespace ui
