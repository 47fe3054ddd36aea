// The captions' colour as rules of their own: colours in, a ratio or a colour out, no window.
#include "look/readable_colour.h"

#include <QtTest>

#include <cmath>

// Checks two colour functions: one gives the contrast ratio of a pair, the other turns a tint into
// one that reads on a background. Qt Test runs each slot once per row of the slot with the same
// name plus _data, so the two must be renamed together. The ratio is pinned to known values first,
// because the hue test then relies on it to measure the tints it gets back. Exact results are
// expected for greys and an already readable tint; other tints are held to bounds on contrast, hue
// and side.
class ReadableColourTest : public QObject {
    Q_OBJECT

private slots:
    void contrastRatioMatchesPublishedPairs_data();
    void contrastRatioMatchesPublishedPairs();
    void tintIsTheNearestReadableColour_data();
    void tintIsTheNearestReadableColour();
    void tintKeepsItsHueAndGoesNoFurtherThanNeeded_data();
    void tintKeepsItsHueAndGoesNoFurtherThanNeeded();
};

// Ratios as WCAG checkers publish them, to two decimals.
void ReadableColourTest::contrastRatioMatchesPublishedPairs_data() {
    // Column names and types must match the QFETCH lines of the test, which look them up at run
    // time.
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("hundredths");
    const auto row = [](const char* foreground, const char* background, int hundredths) {
        QTest::addRow("%s on %s", foreground, background)
            << QColor(QLatin1String(foreground)) << QColor(QLatin1String(background)) << hundredths;
    };
    // The ratio is (lighter + 0.05) / (darker + 0.05) in relative luminance: 1.05 / 0.05 = 21,
    // stored as 2100. The swapped row below expects the same, as order must not matter.
    row("#000000", "#ffffff", 2100);
    row("#ffffff", "#000000", 2100);
    row("#ffffff", "#ffffff", 100);
    row("#777777", "#ffffff", 448);
    row("#767676", "#ffffff", 454);
    row("#ffffff", "#767676", 454);
    row("#595959", "#ffffff", 700);
    row("#0000ff", "#ffffff", 859);
    row("#ff0000", "#ffffff", 400);
    row("#008000", "#ffffff", 514);
    row("#ffff00", "#000000", 1956);
}

void ReadableColourTest::contrastRatioMatchesPublishedPairs() {
    QFETCH(QColor, foreground);
    QFETCH(QColor, background);
    QFETCH(int, hundredths);
    QCOMPARE(std::lround(ui::ContrastRatio(foreground, background) * 100), hundredths);
}

void ReadableColourTest::tintIsTheNearestReadableColour_data() {
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("readable");
    const auto row = [](const char* name, const char* tint, const char* background,
                        const char* readable) {
        QTest::newRow(name) << QColor(QLatin1String(tint)) << QColor(QLatin1String(background))
                            << QColor(QLatin1String(readable));
    };
    row("already readable", "#00008b", "#ffffff", "#00008b");
    row("black on white", "#000000", "#ffffff", "#000000");
    // #767676 is the lightest grey at 4.5 to 1 on white (4.54); the tint keeps a margin of 0.05
    // over 4.5 for the rounding of drawn pixels, which #767676 lacks and #757575 (4.61) has.
    row("light grey on white", "#aaaaaa", "#ffffff", "#757575");
    // On black the same grey is the nearest from the other side: #757575 gives 4.56, #747474 only
    // 4.49.
    row("dark grey on black", "#333333", "#000000", "#757575");
}

void ReadableColourTest::tintIsTheNearestReadableColour() {
    QFETCH(QColor, tint);
    QFETCH(QColor, background);
    QFETCH(QColor, readable);
    // Compared as #rrggbb text, since QColor's equality also looks at the colour model and alpha.
    QCOMPARE(ui::ReadableTint(tint, background).name(), readable.name());
}

void ReadableColourTest::tintKeepsItsHueAndGoesNoFurtherThanNeeded_data() {
    QTest::addColumn<QColor>("tint");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<bool>("darker"); // than the background
    const auto row = [](const char* name, const char* tint, const char* background, bool darker) {
        QTest::newRow(name) << QColor(QLatin1String(tint)) << QColor(QLatin1String(background))
                            << darker;
    };
    row("Fusion's light palette", "#308cc6", "#efefef", true);
    row("a dark palette", "#2a82da", "#353535", false);
    // Lighter than a mid-tone background, where no lighter colour reaches 4.5 to 1.
    row("only the other side reads", "#e08787", "#959595", true);
}

void ReadableColourTest::tintKeepsItsHueAndGoesNoFurtherThanNeeded() {
    QFETCH(QColor, tint);
    QFETCH(QColor, background);
    QFETCH(bool, darker);
    const QColor readable = ui::ReadableTint(tint, background);
    const double contrast = ui::ContrastRatio(readable, background);
    // The upper bound catches a tint moved further than it had to be.
    QVERIFY2(contrast >= 4.5 && contrast < 4.6, qPrintable(QString::number(contrast)));
    QVERIFY2(std::abs(readable.hslHue() - tint.hslHue()) <= 1, qPrintable(readable.name()));
    // White on #959595 reaches only about 3.0, so #e08787 has to cross to the darker side.
    QCOMPARE(readable.lightness() < background.lightness(), darker);
}

// No application object is created; QColor needs none.
QTEST_APPLESS_MAIN(ReadableColourTest)
#include "readable_colour_test.moc"
