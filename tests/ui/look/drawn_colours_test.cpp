// What the window draws under any palette, measured on a grab of the real window: the captions'
// contrast (the darkest pixel of each caption's glyphs against the pixel behind it) and the
// picture's background, under the style's own light palette, a dark palette and qt6ct's "darker"
// scheme, with opaque and translucent title-bar colours.
#include "window_support.h"

#include "look/readable_colour.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QtTest>

namespace {

using namespace windowtest;
using testsupport::RefusingPort;

constexpr double Readable = 4.5;
// What antialiasing and 8-bit rounding may add on top, no more: the tint goes no further from the
// title bar's colour than reading it takes.
constexpr double NoFurtherThan = 5.5;

// qt6ct's "darker" colour scheme, as it sets the application palette.
QPalette Qt6ctDarkerPalette() {
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::Button, QColor(0x2e, 0x2b, 0x2b));
    palette.setColor(QPalette::Light, QColor(0x4b, 0x47, 0x47));
    palette.setColor(QPalette::Midlight, QColor(0x3c, 0x39, 0x39));
    palette.setColor(QPalette::Dark, QColor(0x11, 0x10, 0x10));
    palette.setColor(QPalette::Mid, QColor(0x1f, 0x1d, 0x1d));
    palette.setColor(QPalette::Text, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ButtonText, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::Base, QColor(0x1a, 0x18, 0x18));
    palette.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x1b, 0x8a, 0xc5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

QPalette WithHighlightAlpha(QPalette palette, int alpha) {
    QColor highlight = palette.color(QPalette::Highlight);
    highlight.setAlpha(alpha);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

QList<QLabel*> CaptionsOf(const QWidget& window) {
    QList<QLabel*> captions = window.findChildren<QLabel*>();
    captions.removeIf([](const QLabel* label) { return label->buddy() == nullptr; });
    return captions;
}

// The label's pixels in the grab, which is at the window's device pixel ratio.
QRect PixelsOf(const QLabel& label, const QWidget& window, qreal ratio) {
    const QRectF logical(label.mapTo(&window, QPoint(0, 0)), label.size());
    return QRectF(logical.topLeft() * ratio, logical.size() * ratio).toAlignedRect();
}

// The label's background is what most of its pixels show.
QRgb MostCommon(const QImage& image, const QRect& area) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            ++counts[image.pixel(x, y)];
        }
    }
    return std::max_element(counts.keyValueBegin(), counts.keyValueEnd(),
                            [](auto a, auto b) { return a.second < b.second; })
        ->first;
}

struct Measured {
    QColor glyph;
    QColor background;
    double contrast;
};

// The glyph pixel that stands out most from the background.
Measured DarkestGlyphPixel(const QImage& image, const QRect& area) {
    const QColor background = QColor::fromRgb(MostCommon(image, area));
    Measured measured{background, background, 1.0};
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            const double contrast = ui::ContrastRatio(pixel, background);
            if (contrast > measured.contrast) {
                measured = {pixel, background, contrast};
            }
        }
    }
    return measured;
}

// The style's own light palette, a dark one and qt6ct's "darker" scheme; the first two also with
// a translucent title-bar colour.
void AddPaletteRows() {
    QTest::addColumn<QPalette>("palette");
    const QPalette light = QApplication::palette();
    QTest::newRow("Fusion light") << light;
    QTest::newRow("dark") << DarkPalette();
    QTest::newRow("qt6ct darker") << Qt6ctDarkerPalette();
    QTest::newRow("light, Highlight alpha 0") << WithHighlightAlpha(light, 0);
    QTest::newRow("light, Highlight alpha 40") << WithHighlightAlpha(light, 40);
    QTest::newRow("dark, Highlight alpha 40") << WithHighlightAlpha(DarkPalette(), 40);
}

// The window, shown under a desktop palette with 9 pt text for the lifetime of this object.
struct WindowUnder {
    explicit WindowUnder(const QPalette& palette) : desktop(palette) { ShowAndActivate(window); }

    FontSize font{9};
    DesktopPalette desktop;
    RefusingPort port;
    ui::frmMain window = WindowOn(port);
};

} // namespace

class DrawnColoursTest : public WindowTests {
    Q_OBJECT

private slots:
    void captionsReadAsDrawn_data();
    void captionsReadAsDrawn();
    void pictureHasNoTileOfItsOwn_data();
    void pictureHasNoTileOfItsOwn();
};

void DrawnColoursTest::captionsReadAsDrawn_data() {
    AddPaletteRows();
}

void DrawnColoursTest::captionsReadAsDrawn() {
    QFETCH(QPalette, palette);
    WindowUnder under(palette);
    ui::frmMain& window = under.window;
    const QImage grab = window.grab().toImage();
    const qreal ratio = grab.devicePixelRatio();
    const QColor highlight = palette.color(QPalette::Active, QPalette::Highlight);

    for (const QLabel* caption : CaptionsOf(window)) {
        const Measured drawn = DarkestGlyphPixel(grab, PixelsOf(*caption, window, ratio));
        const QString seen =
            QStringLiteral("%1: darkest %2 on %3, %4 to 1")
                .arg(caption->objectName(), drawn.glyph.name(), drawn.background.name())
                .arg(drawn.contrast);
        QVERIFY2(drawn.contrast >= Readable, qPrintable(seen));
        if (highlight.alpha() == 255) {
            QVERIFY2(drawn.contrast <= NoFurtherThan, qPrintable(seen));
            const QColor tint = caption->palette().color(QPalette::Active, QPalette::WindowText);
            QVERIFY2(std::abs(tint.hslHue() - highlight.hslHue()) <= 1, qPrintable(seen));
        }
        qDebug("%s", qPrintable(seen));
    }
}

void DrawnColoursTest::pictureHasNoTileOfItsOwn_data() {
    AddPaletteRows();
}

// Where the picture draws nothing, the window shows what it shows without the picture: the
// frame's colour under any palette, no tile of the picture's own.
void DrawnColoursTest::pictureHasNoTileOfItsOwn() {
    QFETCH(QPalette, palette);
    WindowUnder under(palette);
    ui::frmMain& window = under.window;
    auto* picture = Find<QLabel>(window, QStringLiteral("Picture1"));
    const QImage shown = window.grab().toImage();
    picture->hide();
    const QImage without = window.grab().toImage();
    const QImage image = picture->pixmap().toImage();
    const QPoint origin = PixelsOf(*picture, window, shown.devicePixelRatio()).topLeft();

    int clear = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) == 0) {
                const QPoint at = origin + QPoint(x, y);
                QCOMPARE(shown.pixelColor(at).name(), without.pixelColor(at).name());
                ++clear;
            }
        }
    }
    QVERIFY2(clear > image.width() * image.height() / 4, "the picture leaves its corners clear");
}

QTEST_MAIN(DrawnColoursTest)
#include "drawn_colours_test.moc"
