// The layout's fitting rules on a bare widget: where a caption, its box and a text end up when a
// text needs more room than its table gives it.
#include "layout/twip_layout.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

namespace {

using Fit = ui::TwipLayout::Fit;

// Where the rows below put the box, in pixels, when its caption fits.
const QRect TableBox(80, 0, 137, 19);

// A caption and its box on one row of a frame, as the send panel has them. At the offscreen
// platform's default font a pixel is 15 twips.
struct Row {
    QWidget frame;
    QLabel* caption;
    QLineEdit* box;

    explicit Row(const QString& text) : caption(new QLabel(text)), box(new QLineEdit) {
        auto* layout = new ui::TwipLayout(&frame, {3495, 600});
        layout->addWidget(caption, {240, 0, 960, 255}, Fit::Caption);
        layout->addWidget(box, {1200, 0, 2055, 285}, Fit::AfterCaptions);
        caption->setBuddy(box);
        layout->activate();
    }
};

} // namespace

class TwipLayoutTest : public QObject {
    Q_OBJECT

private slots:
    void captionThatFitsKeepsTheTable();
    void widerCaptionPushesItsBoxRight();
    void boxKeepsAtLeastHalfItsWidth();
    void wholeTextTakesTheRoomItsParentLeaves();
    void wholeTextKeepsTheTableInANarrowParent();
};

void TwipLayoutTest::captionThatFitsKeepsTheTable() {
    const Row row(QStringLiteral("dos:"));
    QCOMPARE(row.caption->geometry(), QRect(16, 0, 64, 17));
    QCOMPARE(row.box->geometry(), TableBox);
}

void TwipLayoutTest::widerCaptionPushesItsBoxRight() {
    const Row row(QStringLiteral("a wider caption:"));
    const int boxLeft = 16 + row.caption->sizeHint().width() + 4;
    QVERIFY(boxLeft > TableBox.left() && boxLeft < TableBox.center().x());
    QCOMPARE(row.box->geometry(), QRect(QPoint(boxLeft, 0), TableBox.bottomRight()));
    QCOMPARE(row.caption->geometry().right(), boxLeft - 1);
}

void TwipLayoutTest::boxKeepsAtLeastHalfItsWidth() {
    const Row row(QString(200, QLatin1Char('w')));
    QCOMPARE(row.box->geometry(), QRect(QPoint(TableBox.center().x(), 0), TableBox.bottomRight()));
    QCOMPARE(row.caption->geometry().right(), TableBox.center().x() - 1);
}

void TwipLayoutTest::wholeTextTakesTheRoomItsParentLeaves() {
    QWidget parent;
    auto* text = new QLabel(QStringLiteral("sms-gateway.package-maintainer.localhost"));
    auto* layout = new ui::TwipLayout(&parent, {7680, 600});
    layout->addWidget(text, {360, 0, 600, 255}, Fit::WholeText);
    layout->activate();
    QCOMPARE(text->geometry(), QRect(QPoint(24, 0), text->sizeHint().expandedTo({40, 17})));
}

// Narrower than the text's place and its margins: the place as the table gives it.
void TwipLayoutTest::wholeTextKeepsTheTableInANarrowParent() {
    QWidget parent;
    auto* text = new QLabel(QStringLiteral("sms-gateway.package-maintainer.localhost"));
    auto* layout = new ui::TwipLayout(&parent, {600, 600});
    layout->addWidget(text, {240, 0, 300, 255}, Fit::WholeText);
    layout->activate();
    QCOMPARE(text->geometry(), QRect(16, 0, 20, std::max(17, text->sizeHint().height())));
}

QTEST_MAIN(TwipLayoutTest)
#include "twip_layout_test.moc"
