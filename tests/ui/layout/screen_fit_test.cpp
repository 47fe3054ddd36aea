// Where a window goes on its screen as a rule of its own: areas and a frame in, a place out.
#include "layout/screen_fit.h"

#include <QtTest>

namespace {

const QRect Screen(0, 0, 800, 600);
const QMargins Frame(4, 30, 4, 4);

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT

private slots:
    void roomIsTheAvailableAreaLessTheFrame_data();
    void roomIsTheAvailableAreaLessTheFrame();
    void windowMovesJustOntoTheScreenTitleBarFirst_data();
    void windowMovesJustOntoTheScreenTitleBarFirst();
};

void ScreenFitTest::roomIsTheAvailableAreaLessTheFrame_data() {
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("room");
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

QTEST_APPLESS_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
