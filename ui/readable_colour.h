#pragma once

#include <QColor>

namespace ui {

// The contrast ratio of two colours by WCAG 2.x, from 1 to 21.
double ContrastRatio(const QColor& first, const QColor& second);

// The tint with its hue kept, darkened or lightened only as far as it takes to be read on the
// background: a contrast of at least 4.5 to 1, what WCAG AA asks of text this size.
QColor ReadableTint(const QColor& tint, const QColor& background);

} // namespace ui
