// Where a window goes on its screen as a rule of its own: areas and a frame in, a place out.
#include "layout/screen_fit.h"

#include <QtTest>

namespace {

// Feeds fixed rectangles to ClientRoom, KeptOn and PlacedBeside and compares the results exactly,
// with no real window or screen involved. The first two deal in client areas and are given Frame
// to allow for around them, while PlacedBeside takes no frame and works on the rectangles as they
// are. Each test function reads its rows from its _data partner.
const QRect Screen(0, 0, 800, 600);
const QMargins Frame(4, 30, 4, 4);

// A main window centred on a 1280 x 1024 screen, frame included, its title bar, and its lower
// right panel, where a reply comes from.
const QRect Large(0, 0, 1280, 1024);
// These edges leave 361 pixels free on the left, 362 on the right, 277 above and 311 below, so a
// window of 488 x 366 fits whole on no side.
const QRect Main(361, 277, 557, 436);
const QRect TitleBar(361, 277, 557, 30);
const QRect Panel(629, 515, 233, 65);
// The first size is what the window gets where there is room. No place expected below is narrower
// than 248 or lower than 170, the second size.
const ui::Opening Reply{QSize(488, 366), QSize(248, 170)};

using Rects = std::vector<QRect>;

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void roomIsTheAvailableAreaLessTheFrame_data();
    void roomIsTheAvailableAreaLessTheFrame();
    void windowMovesJustOntoTheScreenTitleBarFirst_data();
    void windowMovesJustOntoTheScreenTitleBarFirst();
    void windowOpensBesideTheOtherOne_data();
    void windowOpensBesideTheOtherOne();
};

void ScreenFitTest::roomIsTheAvailableAreaLessTheFrame_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("room");
    // 800 - 4 - 4 = 792 wide and 600 - 30 - 4 = 566 high. Where the frame alone is larger, the
    // room stops at 0 instead of going negative.
    QTest::newRow("a whole screen") << Screen << QSize(792, 566);
    QTest::newRow("beside a panel") << QRect(48, 0, 752, 600) << QSize(744, 566);
    QTest::newRow("smaller than the frame") << QRect(0, 0, 6, 20) << QSize(0, 0);
}

void ScreenFitTest::roomIsTheAvailableAreaLessTheFrame() {
    QFETCH(QRect, available);
    QFETCH(QSize, room);
    QCOMPARE(ui::ClientRoom(available, Frame), room);
}

void ScreenFitTest::windowMovesJustOntoTheScreenTitleBarFirst_data() {
    QTest::addColumn<QRect>("client");
    QTest::addColumn<QRect>("kept");
    QTest::newRow("on the screen stays") << QRect(144, 112, 512, 375) << QRect(144, 112, 512, 375);
    QTest::newRow("title bar above the top")
        << QRect(144, 10, 512, 375) << QRect(144, 30, 512, 375);
    // The client's right edge may reach 800 - 4 = 796, so its left goes to 796 - 512 = 284.
    QTest::newRow("past the right edge") << QRect(400, 112, 512, 375) << QRect(284, 112, 512, 375);
    QTest::newRow("past the bottom edge") << QRect(144, 400, 512, 375) << QRect(144, 221, 512, 375);
    QTest::newRow("exactly the room") << QRect(0, 0, 792, 566) << QRect(4, 30, 792, 566);
    QTest::newRow("larger than the screen keeps its corner on it")
        << QRect(-300, -100, 1390, 1018) << QRect(4, 30, 1390, 1018);
}

void ScreenFitTest::windowMovesJustOntoTheScreenTitleBarFirst() {
    QFETCH(QRect, client);
    QFETCH(QRect, kept);
    QCOMPARE(ui::KeptOn(Screen, client, Frame), kept);
}

void ScreenFitTest::windowOpensBesideTheOtherOne_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("other");
    QTest::addColumn<Rects>("inView");
    QTest::addColumn<QRect>("placed");
    QTest::newRow("room on the right: beside it, level with its top")
        << Large << QRect(100, 300, 557, 436) << Rects{QRect(368, 538, 233, 65)}
        << QRect(657, 300, 488, 366);
    QTest::newRow("room only on the left")
        << Large << QRect(700, 300, 557, 436) << Rects{QRect(968, 538, 233, 65)}
        << QRect(212, 300, 488, 366);
    // Below it holds more of the window than on its right.
    QTest::newRow("too little room for the whole size: shrunk to the roomiest side")
        << Large << Main << Rects{Panel, TitleBar} << QRect(629, 713, 488, 311);
    // The free strips beside the other window are at most 122 pixels wide or 82 high, too little
    // for 248 x 170. The result ends at x = 389, where the panel starts, and sits on the bottom
    // edge: 234 + 366 = 600.
    QTest::newRow("no room beside it: over its other side, narrowed to clear the panel")
        << Screen << QRect(121, 82, 557, 436)
        << Rects{QRect(389, 320, 233, 65), QRect(121, 82, 557, 30)} << QRect(0, 234, 389, 366);
    QTest::newRow("a screen it fills: narrowed to clear the panel, below the title bar")
        << QRect(0, 0, 560, 440) << QRect(0, 0, 560, 440)
        << Rects{QRect(268, 238, 233, 65), QRect(0, 0, 560, 30)} << QRect(0, 74, 268, 366);
    // The panel leaves 100 pixels on either side, less than 248, so it gets covered; starting at y
    // = 30 still clears the title bar and leaves 200 - 30 = 170.
    QTest::newRow("too small a screen to clear both: as little of them hidden as may be")
        << QRect(0, 0, 300, 200) << QRect(0, 0, 300, 200)
        << Rects{QRect(100, 100, 100, 40), QRect(0, 0, 300, 30)} << QRect(0, 30, 300, 170);
    QTest::newRow("larger than the screen: the screen")
        << QRect(0, 0, 400, 300) << QRect(0, 0, 200, 150) << Rects{} << QRect(0, 0, 400, 300);
}

void ScreenFitTest::windowOpensBesideTheOtherOne() {
    QFETCH(QRect, available);
    QFETCH(QRect, other);
    QFETCH(Rects, inView);
    QFETCH(QRect, placed);
    QCOMPARE(ui::PlacedBeside(available, Reply, other, inView), placed);
}

QTEST_APPLESS_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
