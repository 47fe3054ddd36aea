#include "window_support.h"

#include "layout/screen_fit.h"

#include <zibsms/gateway_address.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionGroupBox>
#include <QWindow>
#include <QtTest>

#include <qpa/qwindowsysteminterface.h>

#include <atomic>
#include <limits>
#include <string>

namespace {

using testsupport::LoopbackServer;
using testsupport::MisbehavingServer;
using testsupport::RefusingPort;
using namespace windowtest;

// The default recipient and content, and the content in the hex form the gateway expects.
const QString DefaultRecipient = QStringLiteral("85299887766,85299887765\r\n");
const QString DefaultContent = QStringLiteral("Quillmere SMS Testing 123, 藍柚測試");
const char* const DefaultContentHex =
    "005100750069006C006C006D00650072006500200053004D0053002000540065007300740069006E0067002000"
    "3100320033002C002085CD67DA6E2C8A66";

// A caption and the field it names, with the field's default text and where the two sit in
// their frame. In pixels: twips / 15, except that each label ends where its box starts (x 80),
// since the table lets the boxes cover the labels' right ends. Drawn for the 9 pt system font
// and anything smaller, at which every caption fits its column.
struct CaptionedField {
    const char* label;
    const char* caption;
    const char* field;
    QString defaultText;
    const char* frame;
    int top;
    int fieldWidth;

    QRect labelGeometry() const { return {16, top, 80 - 16, 17}; }
    QRect fieldGeometry() const { return {80, top, fieldWidth, 19}; }
};

const CaptionedField CaptionedFields[] = {
    {"Label1", "username:", "txtUsername", QString(), "Frame1", 24, 153},
    {"Label2", "password:", "txtPassword", QString(), "Frame1", 48, 153},
    {"Label5", "recipient:", "txtRecipient", DefaultRecipient, "Frame2", 24, 137},
    {"Label4", "content:", "txtContent", DefaultContent, "Frame2", 48, 137},
    {"Label6", "langeng:", "txtLangeng", QStringLiteral("0"), "Frame2", 72, 137},
    {"Label7", "dos:", "txtDOS", QStringLiteral("now"), "Frame2", 96, 137},
    {"Label8", "senderid:", "txtSenderID", QStringLiteral("quillmere"), "Frame2", 120, 137},
    {"Label9", "smsdid:", "txtSMSDID", QStringLiteral("120000"), "Frame3", 24, 137},
};

// On Windows, Qt's offscreen platform measures with FreeType unhinted, which makes "username:"
// and "password:" one pixel wider at 8 pt than Linux's hinted measure: the account frame's label
// column is one pixel wider there, so its labels are, and its boxes start one pixel later and
// keep their right edges. Exactly that much is allowed, and only in that frame.
#ifdef Q_OS_WIN
constexpr int AccountLabelColumnSlack = 1;
#else
constexpr int AccountLabelColumnSlack = 0;
#endif

// The geometry drawn for the control, or, in the account frame, the one its label column's
// slack gives.
bool PlacedAsDrawn(const QWidget& control, QRect drawn) {
    const QRect actual = control.geometry();
    if (actual == drawn) {
        return true;
    }
    if (control.parentWidget()->objectName() != QLatin1String("Frame1")) {
        return false;
    }
    const auto* label = qobject_cast<const QLabel*>(&control);
    if (label != nullptr && !label->text().isEmpty()) {
        return actual == drawn.adjusted(0, 0, AccountLabelColumnSlack, 0);
    }
    return qobject_cast<const QLineEdit*>(&control) != nullptr &&
           actual == drawn.adjusted(AccountLabelColumnSlack, 0, 0, 0);
}

QRect ButtonGeometry(const Action& action) {
    return {16, action.top, 49, 25};
}

QRect ResultGeometry(const Action& action) {
    return {80, action.top, 137, 25};
}

// The point sizes a user's system font may have; up to 9 pt the window keeps its drawn layout.
constexpr int FontSizes[] = {8, 9, 10, 11, 12, 14, 24};
// From the default to fonts whose table is larger than any screen of these tests.
constexpr int ScreenFitSizes[] = {9, 14, 24, 48};

void AddScreenFitRows() {
    QTest::addColumn<int>("pointSize");
    for (const int pointSize : ScreenFitSizes) {
        QTest::addRow("%d pt", pointSize) << pointSize;
    }
}

// What the scroll bars leave of the window for the table.
QRect View(const QWidget& window) {
    QRect view = window.rect();
    for (const QScrollBar* bar : ShownScrollBars(window)) {
        const QPoint corner = bar->mapTo(&window, QPoint(0, 0));
        if (bar->orientation() == Qt::Horizontal) {
            view.setBottom(corner.y() - 1);
        } else {
            view.setRight(corner.x() - 1);
        }
    }
    return view;
}

// The frame a control sits on, or the window for one on the window's own table.
const QWidget* FrameOf(const QWidget& window, const QWidget* control) {
    const QWidget* parent = control->parentWidget();
    return parent == Table(window) ? &window : parent;
}

QRect InWindow(const QWidget& window, const QWidget* widget) {
    return {widget->mapTo(&window, QPoint(0, 0)), widget->size()};
}

// The frame as the platform reports it. Qt's frameGeometry() would do, but the offscreen
// platform puts the frame's corner where the client area's is.
QMargins FrameReported(const QWidget& window) {
    return window.windowHandle()->frameMargins();
}

// Whole on the screen; or, for a window that keeps room for its scroll bars and a little table
// and so is larger than a tiny screen, at its top left corner with its title bar.
bool OnTheScreen(const QRect& available, const QRect& framed) {
    const bool larger = framed.width() > available.width() || framed.height() > available.height();
    return available.contains(framed) || (larger && available.contains(framed.topLeft()));
}

// The window's own controls, named as they are; not the scroll area's parts, which Qt names.
bool IsTableControl(const QWidget* widget) {
    const QString name = widget->objectName();
    return !name.isEmpty() && !name.startsWith(QStringLiteral("qt_"));
}

bool SpanInView(int start, int length, int viewStart, int viewLength) {
    return start >= viewStart && (start + length <= viewStart + viewLength || length > viewLength);
}

// Whole, or from its top left corner on for a control larger than the view.
bool InView(const QRect& view, const QRect& shown) {
    return SpanInView(shown.left(), shown.width(), view.left(), view.width()) &&
           SpanInView(shown.top(), shown.height(), view.top(), view.height());
}

QString Where(const QWidget* widget) {
    return widget->objectName() + QStringLiteral(" (") +
           QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(")");
}

// A line edit draws its text inside its frame, one pixel in from top and bottom.
int LineEditTextHeight(const QLineEdit* box) {
    QStyleOptionFrame option;
    option.initFrom(box);
    option.rect = box->rect();
    option.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box);
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    constexpr int VerticalMargin = 1;
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &option, box).height() -
           2 * VerticalMargin;
}

// A button's caption keeps the style's margin from the button's edges on both sides.
QRect ButtonTextRoom(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.rect = button->rect();
    option.text = button->text();
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
    return button->style()
        ->subElementRect(QStyle::SE_PushButtonContents, &option, button)
        .adjusted(margin, 0, -margin, 0);
}

QRect GroupBoxTitle(const QGroupBox* frame) {
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.rect = frame->rect();
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.textAlignment = frame->alignment();
    return frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel,
                                          frame);
}

// Every text of the window that does not fit the room its widget gives it, and every widget that
// reaches out of its parent.
QStringList ClippedTexts(const QWidget& window) {
    QStringList clipped;
    const auto check = [&clipped](bool fits, const QWidget* widget, const char* what) {
        if (!fits) {
            clipped << Where(widget) + QStringLiteral(": ") + QLatin1String(what);
        }
    };
    for (const QWidget* widget : Table(window)->findChildren<QWidget*>()) {
        check(widget->parentWidget()->rect().contains(widget->geometry()), widget,
              "reaches out of its parent");
        const QFontMetrics metrics(widget->font());
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            const QSize needed = label->pixmap().isNull()
                                     ? label->sizeHint()
                                     : label->pixmap().deviceIndependentSize().toSize();
            check(needed.width() <= label->width(), label, "too narrow");
            check(needed.height() <= label->height(), label, "too low");
            if (label->buddy() != nullptr) {
                check(label->geometry().right() < label->buddy()->x(), label, "runs into its box");
            }
        } else if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
            check(metrics.height() <= LineEditTextHeight(box), box, "too low for a line of text");
        } else if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            const QRect room = ButtonTextRoom(button);
            check(metrics.horizontalAdvance(button->text()) <= room.width(), button,
                  "caption touches the edges");
            check(metrics.height() <= room.height(), button, "too low for its caption");
        } else if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
            const QRect title = GroupBoxTitle(frame);
            check(QFontMetrics(frame->font()).horizontalAdvance(frame->title()) <= title.width(),
                  frame, "caption cut off");
            for (const QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                check(!child->geometry().intersects(title), child, "covers its frame's caption");
            }
        }
    }
    return clipped;
}

void VerifyNothingClipped(const QWidget& window) {
    const QStringList clipped = ClippedTexts(window);
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral("; "))));
}

} // namespace

class MainWindowTest : public WindowTests {
    Q_OBJECT

private slots:
    void controlHasItsKindFrameTextPlaceAndWeight_data();
    void controlHasItsKindFrameTextPlaceAndWeight();
    void addressLabelIsPlainAndShowsTheGatewayHost();
    void passwordShowsEveryCharacterAsAsterisk();
    void windowHasItsCaptionFixedSizeNoMaximizeButtonAndIsCentred();
    void windowIconHasEverySizeWithSmoothEdges();
    void picture1Is56PixelsSquareIn24BitColourAtTheScreensScale();
    void everyTextFitsAtTheSystemFontSize_data();
    void everyTextFitsAtTheSystemFontSize();
    void windowGrowsWithTheFontWhileOpen();
    void windowStaysOnTheScreenWithItsTitleBar_data();
    void windowStaysOnTheScreenWithItsTitleBar();
    void tabBringsEveryControlIntoView_data();
    void tabBringsEveryControlIntoView();
    void scrollBarsReachTheWholeTable_data();
    void scrollBarsReachTheWholeTable();
    void wheelScrollsTheTableWhereverThePointerIs();
    void addressShowsWhole_data();
    void addressShowsWhole();
    void buttonSendsItsExactRequestAndTheReplyLands_data();
    void buttonSendsItsExactRequestAndTheReplyLands();
    void replyIsKeptWhole_data();
    void replyIsKeptWhole();
    void busyCursorShowsOnlyWhileTheCallRuns();
    void emptyEncodedContentWarnsWithoutRequestAndKeepsTheEarlierReply();
    void droppedConnectionWarnsAndChangesNoField_data();
    void droppedConnectionWarnsAndChangesNoField();
};

// Drawn at 8 pt, a font whose captions fit their column; larger fonts are the next tests'.
constexpr int TableFontSize = 8;

void MainWindowTest::controlHasItsKindFrameTextPlaceAndWeight_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("geometry"); // in pixels: twips / 15
    QTest::addColumn<bool>("bold");

    auto row = [](const char* name, const char* kind, const char* frame, const QString& text,
                  QRect geometry, bool bold) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(kind)
                            << QString::fromLatin1(frame) << text << geometry << bold;
    };
    row("Frame1", "QGroupBox", "frmMain", QStringLiteral("Account"), {16, 16, 481, 81}, true);
    row("Frame2", "QGroupBox", "frmMain", QStringLiteral("f_sendsms"), {16, 112, 233, 233}, true);
    row("Frame3", "QGroupBox", "frmMain", QStringLiteral("f_getsmsdstatus"), {264, 112, 233, 89},
        true);
    row("Frame4", "QGroupBox", "frmMain", QStringLiteral("f_getusercredit"), {264, 208, 233, 65},
        true);
    row("Frame5", "QGroupBox", "frmMain", QStringLiteral("f_getserverqueue"), {264, 280, 233, 65},
        true);
    for (const CaptionedField& entry : CaptionedFields) {
        row(entry.label, "QLabel", entry.frame, QString::fromLatin1(entry.caption),
            entry.labelGeometry(), false);
        row(entry.field, "QLineEdit", entry.frame, entry.defaultText, entry.fieldGeometry(), false);
    }
    for (const Action& action : Actions) {
        row(action.button, "QPushButton", action.frame, QString::fromLatin1(action.caption),
            ButtonGeometry(action), false);
        row(action.resultBox, "QLineEdit", action.frame, QString(), ResultGeometry(action), false);
    }
    row("Picture1", "QLabel", "Frame1", QString(), {408, 16, 57, 57}, false);
    row("Label3", "QLabel", "frmMain", QStringLiteral("127.0.0.1"), {24, 352, 153, 17}, false);
}

void MainWindowTest::controlHasItsKindFrameTextPlaceAndWeight() {
    QFETCH(QString, name);
    QFETCH(QString, kind);
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, bold);
    const FontSize systemFont(TableFontSize);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QWidget* control = Find<QWidget>(window, name);

    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(FrameOf(window, control)->objectName(), frame);
    if (const auto* box = qobject_cast<const QLineEdit*>(control)) {
        QCOMPARE(box->text(), text);
        QCOMPARE(box->maxLength(), std::numeric_limits<int>::max());
    } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
        QCOMPARE(label->text(), text);
    } else if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        QCOMPARE(button->text(), text);
        QVERIFY(!button->isDefault());
        QVERIFY(!button->autoDefault());
    } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        QCOMPARE(group->title(), text);
    }
    QVERIFY2(PlacedAsDrawn(*control, geometry),
             qPrintable(QStringLiteral("placed at %1,%2 %3x%4, drawn at %5,%6 %7x%8")
                            .arg(control->x())
                            .arg(control->y())
                            .arg(control->width())
                            .arg(control->height())
                            .arg(geometry.x())
                            .arg(geometry.y())
                            .arg(geometry.width())
                            .arg(geometry.height())));
    QCOMPARE(control->font().bold(), bold);
}

void MainWindowTest::addressLabelIsPlainAndShowsTheGatewayHost() {
    const LoopbackServer server;
    const ui::frmMain window = WindowOn(server);
    const QLabel* address = Find<QLabel>(window, QStringLiteral("Label3"));
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(address->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::WindowText));
}

void MainWindowTest::passwordShowsEveryCharacterAsAsterisk() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QLineEdit* password = Box(window, QStringLiteral("txtPassword"));
    Retype(password, QStringLiteral("s3cr#t"));
    QCOMPARE(password->text(), QStringLiteral("s3cr#t"));
    QCOMPARE(password->displayText(), QStringLiteral("******"));
}

void MainWindowTest::windowHasItsCaptionFixedSizeNoMaximizeButtonAndIsCentred() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(),
             QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"));
    QCOMPARE(window.size(), QSize(512, 375));
    QCOMPARE(window.minimumSize(), QSize(512, 375));
    QCOMPARE(window.maximumSize(), QSize(512, 375));
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    // Odd free space splits unevenly, so the centres may differ by one pixel.
    const QPoint offset =
        window.geometry().center() - window.screen()->availableGeometry().center();
    QVERIFY2(offset.manhattanLength() <= 1, "the window is off the screen's centre");
}

// Smooth edges: each size carries 8-bit alpha, and its rim holds partly transparent pixels.
void MainWindowTest::windowIconHasEverySizeWithSmoothEdges() {
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QList<QSize> expected = {{16, 16}, {24, 24},   {32, 32},  {48, 48},
                                   {64, 64}, {128, 128}, {256, 256}};
    QCOMPARE(window.windowIcon().availableSizes(), expected);
    for (const QSize& size : expected) {
        const QImage image(QStringLiteral(":/icons/zibsms-%1.png").arg(size.width()));
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_ARGB32);
        bool partlyTransparent = false;
        for (int y = 0; y < image.height() && !partlyTransparent; ++y) {
            for (int x = 0; x < image.width() && !partlyTransparent; ++x) {
                const int alpha = qAlpha(image.pixel(x, y));
                partlyTransparent = alpha > 0 && alpha < 255;
            }
        }
        QVERIFY2(partlyTransparent, qPrintable(QStringLiteral("%1 px").arg(size.width())));
    }
}

// Sharp on a scaled screen: the picture comes at 1x and 2x, and the window takes the one that
// matches its screen (QT_SCALE_FACTOR=2 in the second run of these tests).
void MainWindowTest::picture1Is56PixelsSquareIn24BitColourAtTheScreensScale() {
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QLabel* picture = Find<QLabel>(window, QStringLiteral("Picture1"));
    const QPixmap pixmap = picture->pixmap();
    QCOMPARE(pixmap.deviceIndependentSize(), QSizeF(56, 56));
    QCOMPARE(pixmap.devicePixelRatio(), window.devicePixelRatio());
    QCOMPARE(pixmap.size(), QSize(56, 56) * window.devicePixelRatio());
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
    QVERIFY(!picture->autoFillBackground());
    for (const auto& [file, size] :
         {std::pair{":/picture/picture1.png", 56}, std::pair{":/picture/picture1@2x.png", 112}}) {
        const QImage image(QString::fromLatin1(file));
        QCOMPARE(image.size(), QSize(size, size));
        QCOMPARE(image.format(), QImage::Format_ARGB32);
    }
}

void MainWindowTest::everyTextFitsAtTheSystemFontSize_data() {
    QTest::addColumn<int>("pointSize");
    for (const int pointSize : FontSizes) {
        QTest::addRow("%d pt", pointSize) << pointSize;
    }
}

// Up to 9 pt the window keeps its drawn 512 x 375; a larger font grows the whole table with it,
// so that no caption, box text or button caption is cut, whether or not the screen shows the
// table whole.
void MainWindowTest::everyTextFitsAtTheSystemFontSize() {
    QFETCH(int, pointSize);
    const FontSize systemFont(pointSize);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    VerifyNothingClipped(window);
    const QSize table = TableSize(window);
    if (pointSize <= 9) {
        QCOMPARE(window.size(), QSize(512, 375));
        QCOMPARE(table, QSize(512, 375));
    } else {
        QVERIFY(table.width() > 512);
        QVERIFY(qAbs(table.height() - table.width() * 375.0 / 512.0) <= 1.0);
    }
}

void MainWindowTest::windowGrowsWithTheFontWhileOpen() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    const FontSize larger(14);
    // The font reaches the window as a posted event, which posts the layout's request in turn.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(&window, QEvent::LayoutRequest);
    QVERIFY(window.width() > 512);
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.screen()->availableGeometry().contains(
        window.geometry().marginsAdded(FrameReported(window))));
    VerifyNothingClipped(window);
}

void MainWindowTest::windowStaysOnTheScreenWithItsTitleBar_data() {
    AddScreenFitRows();
}

// Before the window system reports the frame, the window leaves room for a guessed one; once
// shown, for the one it reports.
void MainWindowTest::windowStaysOnTheScreenWithItsTitleBar() {
    QFETCH(int, pointSize);
    const FontSize systemFont(pointSize);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    const QRect available = window.screen()->availableGeometry();
    QVERIFY(OnTheScreen(available, window.geometry().marginsAdded(ui::FrameMargins(window))));
    ShowAndActivate(window);
    QVERIFY(OnTheScreen(available, window.geometry().marginsAdded(FrameReported(window))));
    QCOMPARE(window.minimumSize(), window.maximumSize());
    QVERIFY(window.width() > 0 && window.height() > 0);
}

void MainWindowTest::tabBringsEveryControlIntoView_data() {
    AddScreenFitRows();
}

void MainWindowTest::tabBringsEveryControlIntoView() {
    QFETCH(int, pointSize);
    const FontSize systemFont(pointSize);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QList<QWidget*> stops = window.findChildren<QWidget*>();
    stops.removeIf([](const QWidget* widget) { return !(widget->focusPolicy() & Qt::TabFocus); });
    for (qsizetype step = 0; step < stops.size(); ++step) {
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(InView(View(window), InWindow(window, focused)),
                 qPrintable(focused->objectName()));
        QTest::keyClick(focused, Qt::Key_Tab);
    }
}

void MainWindowTest::scrollBarsReachTheWholeTable_data() {
    AddScreenFitRows();
}

// A window as large as its table needs no scroll bar; a smaller one has one for each direction it
// is short in, reaching the table's far edge, so that the mouse reaches every control.
void MainWindowTest::scrollBarsReachTheWholeTable() {
    QFETCH(int, pointSize);
    const FontSize systemFont(pointSize);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    const QSize table = TableSize(window);
    const QRect view = View(window);
    const auto bars = ShownScrollBars(window);
    QCOMPARE(bars.isEmpty(), window.size() == table);
    for (QScrollBar* bar : bars) {
        QVERIFY(window.rect().contains(InWindow(window, bar)));
        const bool across = bar->orientation() == Qt::Horizontal;
        QCOMPARE(bar->maximum() + bar->pageStep(), across ? table.width() : table.height());
        QCOMPARE(bar->pageStep(), across ? view.width() : view.height());
        bar->setValue(bar->maximum());
    }
    // Every control's far edge is in view: no control reaches past the table.
    for (const QWidget* control : window.findChildren<QWidget*>()) {
        if (!control->isVisible() || !IsTableControl(control)) {
            continue;
        }
        const QRect shown = InWindow(window, control);
        QVERIFY2(view.right() >= shown.right() && view.bottom() >= shown.bottom(),
                 qPrintable(Where(control) + QStringLiteral(" ends at %1,%2, the view at %3,%4")
                                                 .arg(shown.right())
                                                 .arg(shown.bottom())
                                                 .arg(view.right())
                                                 .arg(view.bottom())));
    }
}

// The largest font of these tests gives a table taller than any of their screens.
void MainWindowTest::wheelScrollsTheTableWhereverThePointerIs() {
    const FontSize systemFont(ScreenFitSizes[std::size(ScreenFitSizes) - 1]);
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    const auto bars = ShownScrollBars(window);
    const auto vertical = std::find_if(bars.begin(), bars.end(), [](const QScrollBar* bar) {
        return bar->orientation() == Qt::Vertical;
    });
    QVERIFY(vertical != bars.end());
    const QWidget* box = Box(window, QStringLiteral("txtUsername"));
    const QPointF point = box->mapTo(&window, QRectF(box->rect()).center());
    const int before = (*vertical)->value();
    // As the window system delivers it: only such a wheel event goes on to the box's parents.
    QWindowSystemInterface::handleWheelEvent(window.windowHandle(), point,
                                             window.mapToGlobal(point), QPoint(), QPoint(0, -120));
    QWindowSystemInterface::flushWindowSystemEvents();
    QVERIFY((*vertical)->value() > before);
}

void MainWindowTest::addressShowsWhole_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<std::string>("baseUrl");
    // The build's own address, and a longer one a packager might choose. The longer one is a
    // name under "localhost", which stays on this machine.
    const std::string baseUrls[] = {std::string(GatewayBaseUrl),
                                    "https://sms-gateway.package-maintainer.localhost"};
    for (const int pointSize : FontSizes) {
        for (const std::string& baseUrl : baseUrls) {
            QTest::addRow("%d pt %s", pointSize, baseUrl.c_str()) << pointSize << baseUrl;
        }
    }
}

void MainWindowTest::addressShowsWhole() {
    QFETCH(int, pointSize);
    QFETCH(std::string, baseUrl);
    const FontSize font(pointSize);
    const ui::frmMain window(gateway::GatewayClient{baseUrl});
    const QLabel* address = Find<QLabel>(window, QStringLiteral("Label3"));

    QVERIFY(address->sizeHint().width() <= address->width());
    QVERIFY(address->sizeHint().height() <= address->height());
    // Within the window, with as much room on the right as on the left.
    QVERIFY(address->geometry().right() < TableSize(window).width() - address->x());
    QVERIFY(address->geometry().bottom() < TableSize(window).height());
}

void MainWindowTest::buttonSendsItsExactRequestAndTheReplyLands_data() {
    QTest::addColumn<QString>("function");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query"); // decoded by the server, in the order sent

    const QStringList credentials = {"username=alice", "password=p@ss&=x"};
    const Edits typedCredentials = {{"txtUsername", "alice"}, {"txtPassword", "p@ss&=x"}};
    QTest::newRow("f_sendsms with the defaults")
        << "f_sendsms" << typedCredentials << "/zibweb/f_sendsms.aspx"
        << credentials + QStringList{QStringLiteral("content=") + DefaultContentHex, "langeng=0",
                                     "recipient=" + DefaultRecipient, "dos=now",
                                     "senderid=quillmere"};
    QTest::newRow("f_sendsms as typed")
        << "f_sendsms" << Edits{{"txtUsername", "alice"},
                                {"txtPassword", "p@ss&=x"},
                                {"txtRecipient", "85291234567"},
                                {"txtContent", "Hello"},
                                {"txtLangeng", "1"},
                                {"txtDOS", "2030-01-02 03:04:05"},
                                {"txtSenderID", "shop"}}
        << "/zibweb/f_sendsms.aspx"
        << credentials + QStringList{"content=Hello", "langeng=1", "recipient=85291234567",
                                     "dos=2030-01-02 03:04:05", "senderid=shop"};
    QTest::newRow("f_getsmsdstatus")
        << "f_getsmsdstatus"
        << Edits{{"txtUsername", "alice"}, {"txtPassword", "p@ss&=x"}, {"txtSMSDID", "120001"}}
        << "/zibweb/f_getsmsdstatus.aspx" << credentials + QStringList{"smsdid=120001"};
    QTest::newRow("f_getusercredit")
        << "f_getusercredit" << typedCredentials << "/zibweb/f_getusercredit.aspx" << credentials;
    QTest::newRow("f_getserverqueue with empty credentials")
        << "f_getserverqueue" << Edits{} << "/zibweb/f_getserverqueue.aspx"
        << QStringList{"username=", "password="};
}

void MainWindowTest::buttonSendsItsExactRequestAndTheReplyLands() {
    QFETCH(QString, function);
    QFETCH(Edits, edits);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    const Action& action = ActionOf(function);
    LoopbackServer server;
    server.setReply({200, "Reply 藍 42"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit) {
        Retype(Box(window, edit.key()), edit.value());
    }
    // Every result box holds an earlier reply; only the button's own box may change.
    for (const Action& other : Actions) {
        Box(window, other.resultBox)->setText(QStringLiteral("earlier ") + other.function);
    }
    Edits expectedResults = ResultTexts(window);
    expectedResults.insert(QString::fromLatin1(action.resultBox), QStringLiteral("Reply 藍 42"));

    QVERIFY(!ClickAndCloseWarning(Button(window, action.button)).shown);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1U);
    QCOMPARE(requests.front().method, std::string("GET"));
    QCOMPARE(QString::fromStdString(requests.front().path), path);
    QStringList received;
    for (const auto& [key, value] : requests.front().query) {
        received << QString::fromStdString(key + "=" + value);
    }
    QCOMPARE(received, query);
    QCOMPARE(ResultTexts(window), expectedResults);
}

void MainWindowTest::replyIsKeptWhole_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reply");
    const QString lines = QStringLiteral("line 1\r\nline 2\n") + QString(40000, QLatin1Char('x')) +
                          QStringLiteral("\r\n");
    QTest::newRow("line breaks and a long line") << QByteArray::fromStdString(Utf8(lines)) << lines;
    // Characters a conversion could take for a byte-order mark of the text: the reply's own.
    QTest::newRow("opens with U+FFFE")
        << QByteArray("\xEF\xBF\xBEok 42") << QStringLiteral("\uFFFEok 42");
    QTest::newRow("opens with U+FEFF after the body's mark")
        << QByteArray("\xEF\xBB\xBF\xEF\xBB\xBFok 42") << QStringLiteral("\uFEFFok 42");
}

void MainWindowTest::replyIsKeptWhole() {
    QFETCH(QByteArray, body);
    QFETCH(QString, reply);
    LoopbackServer server;
    server.setReply({200, body.toStdString()});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getserverqueue"))).shown);
    QCOMPARE(Box(window, QStringLiteral("txtf_getserverqueue"))->text(), reply);
}

void MainWindowTest::busyCursorShowsOnlyWhileTheCallRuns() {
    LoopbackServer server;
    std::atomic<int> shapeDuringCall{-1};
    server.setHandler([&shapeDuringCall](const httplib::Request&, httplib::Response& response) {
        const QCursor* cursor = QGuiApplication::overrideCursor();
        shapeDuringCall = cursor == nullptr ? Qt::ArrowCursor : cursor->shape();
        response.set_content("1", "text/plain");
    });
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    QCOMPARE(shapeDuringCall.load(), int(Qt::WaitCursor));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void MainWindowTest::emptyEncodedContentWarnsWithoutRequestAndKeepsTheEarlierReply() {
    LoopbackServer server;
    server.setReply({200, "OK 120001"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QPushButton* send = Button(window, QStringLiteral("cmdf_sendsms"));
    QVERIFY(!ClickAndCloseWarning(send).shown);
    Retype(Box(window, QStringLiteral("txtContent")), QString());
    const Edits before = AllFieldTexts(window);

    VerifyWarning(ClickAndCloseWarning(send), QStringLiteral("f_sendsms"),
                  QStringLiteral("There is no content to send."));

    QCOMPARE(server.requests().size(), 1U);
    QCOMPARE(AllFieldTexts(window), before);
    QCOMPARE(Box(window, QStringLiteral("txtf_sendsms"))->text(), QStringLiteral("OK 120001"));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void MainWindowTest::droppedConnectionWarnsAndChangesNoField_data() {
    QTest::addColumn<QString>("function");
    for (const Action& action : Actions) {
        QTest::newRow(action.function) << QString::fromLatin1(action.function);
    }
}

void MainWindowTest::droppedConnectionWarnsAndChangesNoField() {
    QFETCH(QString, function);
    const Action& action = ActionOf(function);
    MisbehavingServer server(MisbehavingServer::Mode::CloseWithoutReply);
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    Retype(Box(window, QStringLiteral("txtUsername")), QStringLiteral("alice"));
    Box(window, action.resultBox)->setText(QStringLiteral("earlier reply"));
    Box(window, action.resultBox)->setToolTip(QStringLiteral("earlier reply's tip"));
    const Edits before = AllFieldTexts(window);
    const Edits tipsBefore = ResultToolTips(window);

    VerifyWarning(ClickAndCloseWarning(Button(window, action.button)), function,
                  QStringLiteral("127.0.0.1 closed the connection without a reply."));

    QCOMPARE(server.connectionsAccepted(), 1);
    QCOMPARE(AllFieldTexts(window), before);
    QCOMPARE(ResultToolTips(window), tipsBefore);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
