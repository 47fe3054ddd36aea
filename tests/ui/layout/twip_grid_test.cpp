// The twip grid's rounding as a rule of its own: a line height and twips in, pixels out.
#include "layout/twip_layout.h"

#include <QtTest>

class TwipGridTest : public QObject {
    Q_OBJECT

private slots:
    void gridGrowsOnlyWithATallerFont_data();
    void gridGrowsOnlyWithATallerFont();
    void twipsRoundToThePixelEdgeByEdge_data();
    void twipsRoundToThePixelEdgeByEdge();
};

void TwipGridTest::gridGrowsOnlyWithATallerFont_data() {
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<double>("scale");
    QTest::newRow("the 9 pt font the layout was drawn for") << 14 << 1.0;
    QTest::newRow("a smaller font keeps the layout") << 11 << 1.0;
    QTest::newRow("half as tall again") << 21 << 1.5;
    QTest::newRow("twice as tall") << 28 << 2.0;
}

void TwipGridTest::gridGrowsOnlyWithATallerFont() {
    QFETCH(int, lineHeight);
    QFETCH(double, scale);
    QCOMPARE(ui::TwipGrid::ForLineHeight(lineHeight).scale(), scale);
}

void TwipGridTest::twipsRoundToThePixelEdgeByEdge_data() {
    QTest::addColumn<int>("lineHeight");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QRect>("pixels");
    QTest::newRow("15 twips a pixel")
        << 14 << QRect(240, 240, 7215, 1215) << QRect(16, 16, 481, 81);
    QTest::newRow("the client area at 9 pt")
        << 14 << QRect(0, 0, 7680, 5625) << QRect(0, 0, 512, 375);
    QTest::newRow("the client area at 14 pt")
        << 22 << QRect(0, 0, 7680, 5625) << QRect(0, 0, 805, 589);
    // 7 twips are under half a pixel, 8 over, and so are 14 and 16 under and over one and a half.
    QTest::newRow("under half a pixel down, over half up")
        << 14 << QRect(7, 8, 7, 8) << QRect(0, 1, 1, 0);
    // At 1.5 pixels a 15 twips, 5 twips are exactly half a pixel.
    QTest::newRow("half a pixel rounds away from zero")
        << 21 << QRect(5, 5, 15, 15) << QRect(1, 1, 1, 1);
    // Two boxes side by side, [0, 5) and [5, 10) twips, still meet: the first ends where the
    // second starts, though each alone would round to a pixel of its own.
    QTest::newRow("left of a meeting pair") << 21 << QRect(0, 0, 5, 5) << QRect(0, 0, 1, 1);
    QTest::newRow("right of a meeting pair") << 21 << QRect(5, 0, 5, 5) << QRect(1, 0, 0, 1);
}

void TwipGridTest::twipsRoundToThePixelEdgeByEdge() {
    QFETCH(int, lineHeight);
    QFETCH(QRect, twips);
    QFETCH(QRect, pixels);
    const ui::TwipGrid grid = ui::TwipGrid::ForLineHeight(lineHeight);
    QCOMPARE(grid.pixels(twips), pixels);
}

QTEST_APPLESS_MAIN(TwipGridTest)
#include "twip_grid_test.moc"
