#pragma once

#include <QColor>

#include <QList>

class QLabel;
class QObject;
class QWidget;

namespace ui {

// The contrast ratio of two colours by WCAG 2.x, from 1 to 21.
double ContrastRatio(const QColor& first, const QColor& second);

// The colour as painted over an opaque background: a translucent one lets it show through.
QColor ComposedOver(const QColor& colour, const QColor& background);

// The tint with its hue kept, darkened or lightened only as far as it takes to be read on the
// background as drawn: a contrast of at least 4.5 to 1, what WCAG AA asks of text this size, for
// the text's darkest pixels, which antialiasing paints with only `coverage` (0 to 1] of the tint.
QColor ReadableTint(const QColor& tint, const QColor& background, double coverage = 1.0);

// The colour a widget is drawn on: its parent's own painting where the widget sits, over the
// window's background.
QColor ColourBehind(const QWidget& widget);

// How much of its colour the label's most covered text pixel takes, as the label draws its text
// at 1x, where glyphs are smallest.
double GlyphCoverage(const QLabel& label);

} // namespace ui
