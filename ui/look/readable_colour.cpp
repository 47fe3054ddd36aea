#include "readable_colour.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double ReadableContrast = 4.5;
// Kept above the threshold for the rounding of blended 8-bit channels.
constexpr double ContrastMargin = 0.05;
// Halving the lightness range this often is finer than an 8-bit channel can tell.
constexpr int SearchSteps = 16;

double LinearChannel(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double RelativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * LinearChannel(rgb.redF()) + 0.7152 * LinearChannel(rgb.greenF()) +
           0.0722 * LinearChannel(rgb.blueF());
}

// In 8-bit channels, as the label is painted, so that the contrast is checked on what shows.
QColor WithLightness(const QColor& tint, double lightness) {
    const QColor hsl = tint.toHsl();
    return QColor(
        QColor::fromHslF(hsl.hslHueF(), hsl.hslSaturationF(), static_cast<float>(lightness)).rgb());
}

int Blend(int over, int under, double weight) {
    return static_cast<int>(std::lround(under + weight * (over - under)));
}

// The colour an antialiased pixel takes that the glyph covers by `coverage`.
QColor Mixed(const QColor& colour, const QColor& background, double coverage) {
    return QColor(Blend(colour.red(), background.red(), coverage),
                  Blend(colour.green(), background.green(), coverage),
                  Blend(colour.blue(), background.blue(), coverage));
}

double DrawnContrast(const QColor& colour, const QColor& background, double coverage) {
    return ContrastRatio(Mixed(colour, background, coverage), background);
}

bool Readable(const QColor& colour, const QColor& background, double coverage) {
    return DrawnContrast(colour, background, coverage) >= ReadableContrast + ContrastMargin;
}

// Searches the lightnesses between the tint's own and the extreme for the one nearest the tint
// that is still readable.
QColor NearestReadable(const QColor& tint, const QColor& background, double coverage,
                       double extreme) {
    double near = tint.toHsl().lightnessF();
    double far = extreme;
    for (int step = 0; step < SearchSteps; ++step) {
        const double middle = (near + far) / 2;
        (Readable(WithLightness(tint, middle), background, coverage) ? far : near) = middle;
    }
    return WithLightness(tint, far);
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const auto [darker, lighter] =
        std::minmax({RelativeLuminance(first), RelativeLuminance(second)});
    return (lighter + 0.05) / (darker + 0.05);
}

QColor ComposedOver(const QColor& colour, const QColor& background) {
    const QColor rgb = colour.toRgb();
    return Mixed(QColor(rgb.red(), rgb.green(), rgb.blue()), background.toRgb(), rgb.alphaF());
}

QColor ReadableTint(const QColor& tint, const QColor& background, double coverage) {
    if (Readable(tint, background, coverage)) {
        return tint;
    }
    const bool darkOnLight = RelativeLuminance(tint) <= RelativeLuminance(background);
    const QColor first = NearestReadable(tint, background, coverage, darkOnLight ? 0.0 : 1.0);
    if (Readable(first, background, coverage)) {
        return first;
    }
    // On a mid-tone background only the other side may reach the contrast.
    const QColor second = NearestReadable(tint, background, coverage, darkOnLight ? 1.0 : 0.0);
    return DrawnContrast(second, background, coverage) > DrawnContrast(first, background, coverage)
               ? second
               : first;
}

QColor ColourBehind(const QWidget& widget) {
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(widget.window()->palette().color(QPalette::Window));
    if (QWidget* parent = widget.parentWidget()) {
        const QRect spot(widget.geometry().center(), QSize(1, 1));
        parent->render(&pixel, QPoint(), QRegion(spot), QWidget::RenderFlags());
    }
    return pixel.pixelColor(0, 0);
}

// Black text on white, so that a pixel's darkness is the glyph's coverage of it.
double GlyphCoverage(const QLabel& label) {
    QImage image(label.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(label.font());
    painter.setPen(Qt::black);
    const Qt::Alignment alignment =
        QStyle::visualAlignment(label.layoutDirection(), label.alignment());
    painter.drawText(label.contentsRect(), static_cast<int>(alignment.toInt()), label.text());
    painter.end();
    int darkest = 255;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            darkest = std::min(darkest, qGray(line[x]));
        }
    }
    return darkest == 255 ? 1.0 : 1.0 - darkest / 255.0;
}

} // namespace ui
