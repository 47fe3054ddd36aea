#pragma once

#include <QIcon>
#include <QLabel>

namespace ui {

// The window icon, at every size the program ships.
QIcon WindowIcon();

// One of the program's images, from its 1x and 2x files (":/NAME.png", ":/NAME@2x.png"): drawn
// at any size from the smaller one that is large enough, so that it stays sharp on a scaled
// screen.
QIcon AtBothScales(const QString& name);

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
