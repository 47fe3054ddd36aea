// What the window draws under any palette, measured on a grab of the real window: the captions'
// contrast (the darkest pixel of each caption's glyphs against the pixel behind it) and the
// picture's background, under the style's own light palette, a dark palette and qt6ct's "darker"
// scheme, with opaque and translucent title-bar colours.
#include "window_support.h"

#include "look/readable_colour.h"
#include "test_palettes.h"

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QStyleOption>
#include <QToolTip>
#include <QtTest>

namespace {

using namespace windowtest;
using testsupport::Qt6ctDarkerPalette;
using testsupport::RefusingPort;

constexpr double Readable = 4.5;
// What antialiasing and 8-bit rounding may add on top, no more: the tint goes no further from the
// title bar's colour than reading it takes.
constexpr double NoFurtherThan = 5.5;

QPalette WithHighlightAlpha(QPalette palette, int alpha) {
    QColor highlight = palette.color(QPalette::Highlight);
    highlight.setAlpha(alpha);
    palette.setColor(QPalette::Highlight, highlight);
    return palette;
}

// The state of the last line edit frame a style was asked to draw.
class FrameStates : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_PanelLineEdit) {
            last = option->state;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    mutable QStyle::State last = QStyle::State_None;
};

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
    void focusedResultBoxIsDrawnFocused();
    void toolTipTextReadsInEveryGroup();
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

// Windows' style draws a read-only frame without a focus mark; a result box with the focus asks
// for a focused box's frame, and for a read-only one without.
void DrawnColoursTest::focusedResultBoxIsDrawnFocused() {
    FrameStates style; // outlives the window, whose box draws with it
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* box = Box(window, QStringLiteral("txtf_getusercredit"));
    box->setStyle(&style);
    Box(window, QStringLiteral("txtUsername"))->setFocus();
    box->repaint();
    QVERIFY(style.last & QStyle::State_ReadOnly);
    QVERIFY(!(style.last & QStyle::State_HasFocus));
    box->setFocus();
    box->repaint();
    QVERIFY(!(style.last & QStyle::State_ReadOnly));
    QVERIFY(style.last & QStyle::State_HasFocus);
    QVERIFY(box->isReadOnly());
}

// A tip's window is never active, and a style may give it a text colour of its own: as it shows,
// its text reads on its background in the groups it is drawn in, even from a grey that does not.
void DrawnColoursTest::toolTipTextReadsInEveryGroup() {
    const QPalette before = QToolTip::palette();
    QPalette grey = before;
    grey.setColor(QPalette::ToolTipBase, Qt::white);
    grey.setColor(QPalette::ToolTipText, QColor(0xa6, 0xa6, 0xa6));
    QToolTip::setPalette(grey);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QToolTip::showText(window.mapToGlobal(QPoint(10, 10)), QStringLiteral("credit: 100"), &window);
    QLabel* tip = nullptr;
    QTRY_VERIFY((tip = ShownToolTip()) != nullptr);
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        const double contrast =
            ui::ContrastRatio(tip->palette().color(group, QPalette::ToolTipText),
                              tip->palette().color(group, QPalette::ToolTipBase));
        QVERIFY2(contrast >= Readable, qPrintable(QString::number(contrast)));
    }
    QToolTip::hideText();
    QToolTip::setPalette(before);
}

QTEST_MAIN(DrawnColoursTest)
#include "drawn_colours_test.moc"
