#include "images.h"

#include "layout/twip_layout.h"

#include <zibsms/icon_sizes.h>

#include <QEvent>
#include <QPixmap>

namespace ui {
namespace {

constexpr QSize PictureSize{56, 56};

// The images are ours and all PNG: naming the format spares probing every image plugin.
QPixmap Png(const QString& resource) {
    return QPixmap(resource, "PNG");
}

} // namespace

QIcon AtBothScales(const QString& name) {
    QIcon image;
    image.addPixmap(Png(QStringLiteral(":/%1.png").arg(name)));
    image.addPixmap(Png(QStringLiteral(":/%1@2x.png").arg(name)));
    return image;
}

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : zibsms::IconSizes) {
        icon.addPixmap(Png(QStringLiteral(":/icons/zibsms-%1.png").arg(size)));
    }
    return icon;
}

PictureBox::PictureBox(QWidget* parent) : QLabel(parent) {
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    draw();
}

// The font sets the layout's scale; the box's size follows it, but may not change with it.
void PictureBox::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        draw();
    }
}

void PictureBox::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    draw();
}

void PictureBox::draw() {
    const QSize size = PictureSize * TwipGrid::ForFont(window()->font()).scale();
    if (pixmap().deviceIndependentSize().toSize() != size ||
        pixmap().devicePixelRatio() != devicePixelRatio()) {
        setPixmap(
            AtBothScales(QStringLiteral("picture/picture1")).pixmap(size, devicePixelRatio()));
    }
}

} // namespace ui
