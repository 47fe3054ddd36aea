#include "readable_colour.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

constexpr double ReadableContrast = 4.5;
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

bool Readable(const QColor& colour, const QColor& background) {
    return ContrastRatio(colour, background) >= ReadableContrast;
}

// Searches the lightnesses between the tint's own and the extreme for the one nearest the tint
// that is still readable.
QColor NearestReadable(const QColor& tint, const QColor& background, double extreme) {
    double near = tint.toHsl().lightnessF();
    double far = extreme;
    for (int step = 0; step < SearchSteps; ++step) {
        const double middle = (near + far) / 2;
        (Readable(WithLightness(tint, middle), background) ? far : near) = middle;
    }
    return WithLightness(tint, far);
}

} // namespace

double ContrastRatio(const QColor& first, const QColor& second) {
    const auto [darker, lighter] =
        std::minmax({RelativeLuminance(first), RelativeLuminance(second)});
    return (lighter + 0.05) / (darker + 0.05);
}

QColor ReadableTint(const QColor& tint, const QColor& background) {
    if (Readable(tint, background)) {
        return tint;
    }
    const bool darkOnLight = RelativeLuminance(tint) <= RelativeLuminance(background);
    const QColor first = NearestReadable(tint, background, darkOnLight ? 0.0 : 1.0);
    if (Readable(first, background)) {
        return first;
    }
    // On a mid-tone background only the other side may reach the contrast.
    const QColor second = NearestReadable(tint, background, darkOnLight ? 1.0 : 0.0);
    return ContrastRatio(second, background) > ContrastRatio(first, background) ? second : first;
}

} // namespace ui
