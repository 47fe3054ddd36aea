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

QPixmap Picture(const QSize& size, qreal devicePixelRatio) {
    const QSize pixels = size * devicePixelRatio;
    QPixmap picture =
        Png(pixels.width() > PictureSize.width() ? QStringLiteral(":/picture/picture1@2x.png")
                                                 : QStringLiteral(":/picture/picture1.png"));
    if (picture.size() != pixels) {
        picture = picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
}

} // namespace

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
        setPixmap(Picture(size, devicePixelRatio()));
    }
}

} // namespace ui
