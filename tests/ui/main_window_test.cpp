// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "main_window.h"

#include <QAccessible>
#include <QApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <limits>
#include <string>

namespace {

using testsupport::LoopbackServer;
using testsupport::MisbehavingServer;
using testsupport::RefusingPort;
// Field name to the text typed over it (or, for a snapshot, the text it holds).
using Edits = QMap<QString, QString>;

// The default recipient and content, and the content in the hex form the gateway expects.
const QString DefaultRecipient = QStringLiteral("85299887766,85299887765\r\n");
const QString DefaultContent = QStringLiteral("Quillmere SMS Testing 123, 藍柚測試");
const char* const DefaultContentHex =
    "005100750069006C006C006D00650072006500200053004D0053002000540065007300740069006E0067002000"
    "3100320033002C002085CD67DA6E2C8A66";

// A caption and the field it names, with the field's default text and where the two sit in
// their frame. In pixels: twips / 15, except that each label ends where its box starts (x 80),
// since the table lets the boxes cover the labels' right ends. Drawn for an 8 pt font, at which
// every caption fits its column.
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

// A gateway function's button and the box its reply lands in, side by side in their frame.
struct Action {
    const char* function;
    const char* button;
    const char* caption;
    const char* resultBox;
    const char* frame;
    int top;

    QRect buttonGeometry() const { return {16, top, 49, 25}; }
    QRect resultGeometry() const { return {80, top, 137, 25}; }
};

const Action Actions[] = {
    {"f_sendsms", "cmdf_sendsms", "Send", "txtf_sendsms", "Frame2", 144},
    {"f_getsmsdstatus", "cmdf_getsmsdstatus", "Get", "txtf_getsmsdstatus", "Frame3", 48},
    {"f_getusercredit", "cmdf_getusercredit", "Get", "txtf_getusercredit", "Frame4", 24},
    {"f_getserverqueue", "cmdf_getserverqueue", "Get", "txtf_getserverqueue", "Frame5", 24},
};

const Action& ActionOf(const QString& function) {
    for (const Action& action : Actions) {
        if (function == QLatin1String(action.function)) {
            return action;
        }
    }
    qFatal("no gateway function named %s", qPrintable(function));
}

// A window whose client talks to a port on this machine (a server, or one that refuses), so
// that no click of a test can send traffic anywhere else.
template <typename Loopback> ui::frmMain WindowOn(const Loopback& loopback) {
    return ui::frmMain(gateway::GatewayClient(loopback.baseUrl()));
}

template <typename Widget> Widget* Find(const QWidget& window, const QString& name) {
    auto* widget = window.findChild<Widget*>(name);
    if (widget == nullptr) {
        qFatal("no widget named %s", qPrintable(name));
    }
    return widget;
}

QLineEdit* Box(const QWidget& window, const QString& name) {
    return Find<QLineEdit>(window, name);
}

QPushButton* Button(const QWidget& window, const QString& name) {
    return Find<QPushButton>(window, name);
}

// Replaces a field's text the way a user does: select everything, then type over it.
void Retype(QLineEdit* box, const QString& text) {
    box->setFocus();
    box->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(box, Qt::Key_Backspace);
    } else {
        QTest::keyClicks(box, text);
    }
}

void ShowAndActivate(QWidget& window) {
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
}

int BoldAdvance(const QWidget& widget, const QString& text) {
    QFont bold = widget.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(text);
}

// Room a title bar needs beside its title: the window menu and three buttons.
constexpr int TitleBarControls = 100;

// What the warning box looked like when the test closed it.
struct WarningSeen {
    bool shown = false;
    bool modal = false;
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
    int width = 0;
    int titleAdvance = 0; // the title's width in bold, as title bars draw it
    bool closerGaveUp = false;
};

WarningSeen Record(const QMessageBox& box) {
    return {true,
            box.isModal(),
            box.text(),
            box.windowTitle(),
            box.icon(),
            box.standardButtons(),
            box.buttons().size(),
            box.width(),
            BoldAdvance(box, box.windowTitle())};
}

// The closer looks for the box every 10 ms, for up to 5 s.
constexpr int CloserIntervalMs = 10;
constexpr int CloserTries = 500;

// Clicks a button; a modal box that opens in its handler is recorded and closed by a timer, which
// only fires once the box's own event loop runs. The box may not be the active modal widget yet
// when it first fires, so it keeps looking; when it gives up, it closes whatever is modal so that
// the test goes on, and fails it.
WarningSeen ClickAndCloseWarning(QPushButton* button) {
    WarningSeen seen;
    int triesLeft = CloserTries;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&seen, &triesLeft, &closer] {
        --triesLeft;
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            closer.stop();
            seen = Record(*box);
            box->done(QMessageBox::Ok);
        } else if (triesLeft == 0) {
            closer.stop();
            seen.closerGaveUp = true;
            if (QWidget* modal = QApplication::activeModalWidget()) {
                modal->close();
            }
        }
    });
    closer.start(CloserIntervalMs);
    QTest::mouseClick(button, Qt::LeftButton);
    if (seen.closerGaveUp) {
        QTest::qFail("an event loop ran for 5 s after the click without a warning box as the "
                     "active modal widget; the test closed any modal widget",
                     __FILE__, __LINE__);
    }
    return seen;
}

void VerifyWarning(const WarningSeen& seen, const QString& function) {
    QVERIFY(seen.shown);
    QVERIFY(seen.modal);
    QCOMPARE(seen.text, function + QStringLiteral(" error"));
    QCOMPARE(seen.title, QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample"));
    QCOMPARE(seen.icon, QMessageBox::Warning);
    QCOMPARE(seen.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(seen.buttonCount, 1);
    QVERIFY2(seen.width >= seen.titleAdvance + TitleBarControls,
             "the box is too narrow for its whole title");
}

Edits AllFieldTexts(const QWidget& window) {
    Edits texts;
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        texts.insert(box->objectName(), box->text());
    }
    return texts;
}

Edits ResultTexts(const QWidget& window) {
    Edits texts;
    for (const Action& action : Actions) {
        texts.insert(QString::fromLatin1(action.resultBox), Box(window, action.resultBox)->text());
    }
    return texts;
}

std::string Utf8(const QString& text) {
    return text.toStdString();
}

// The application font at another size for the lifetime of this object, as a user's system
// font setting gives it to windows made meanwhile.
class FontSize {
public:
    explicit FontSize(int pointSize) : saved_(QApplication::font()) {
        QFont font = saved_;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~FontSize() { QApplication::setFont(saved_); }
    FontSize(const FontSize&) = delete;
    FontSize& operator=(const FontSize&) = delete;

private:
    QFont saved_;
};

// A run under a Qt scale factor names its pictures after it, so that runs do not overwrite each
// other's.
QString PictureName(const QString& name) {
    const QString factor = qEnvironmentVariable("QT_SCALE_FACTOR");
    return factor.isEmpty() ? name : name + QStringLiteral("-qt-scale-factor-") + factor;
}

} // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlHasItsKindFrameTextPlaceAndWeight_data();
    void controlHasItsKindFrameTextPlaceAndWeight();
    void labelTakesTheTitleBarColour_data();
    void labelTakesTheTitleBarColour();
    void addressLabelIsPlainAndShowsTheGatewayHost();
    void labelNamesItsField_data();
    void labelNamesItsField();
    void focusStartsInUsernameAndTabWalksTheTabIndexes();
    void passwordShowsEveryCharacterAsAsterisk();
    void windowHasItsCaptionFixedSizeNoMaximizeButtonAndIsCentred();
    void windowIconHasFiveSizesIn256Colours();
    void picture1Is56PixelsSquareIn24BitColour();
    void captionShowsWholeBesideItsBox_data();
    void captionShowsWholeBesideItsBox();
    void addressShowsWhole_data();
    void addressShowsWhole();
    void resultBoxIsReadOnlySelectableAndNoTabStop_data();
    void resultBoxIsReadOnlySelectableAndNoTabStop();
    void buttonSendsItsExactRequestAndTheReplyLands_data();
    void buttonSendsItsExactRequestAndTheReplyLands();
    void replyIsKeptWholeWithLineBreaks();
    void busyCursorShowsOnlyWhileTheCallRuns();
    void emptyEncodedContentWarnsWithoutRequestAndKeepsTheEarlierReply();
    void droppedConnectionWarnsAndChangesNoField_data();
    void droppedConnectionWarnsAndChangesNoField();
    void windowRendersToPicture_data();
    void windowRendersToPicture();
};

void MainWindowTest::controlHasItsKindFrameTextPlaceAndWeight_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QString>("text");
    // In pixels: twips / 15, for an 8 pt font; larger fonts are the next tests'.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("bold");

    auto row = [](const char* name, const char* kind, const char* frame, const QString& text,
                  QRect geometry, bool bold) {
        QTest::newRow(name) << QString::fromLatin1(kind) << QString::fromLatin1(frame) << text
                            << geometry << bold;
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
            action.buttonGeometry(), false);
        row(action.resultBox, "QLineEdit", action.frame, QString(), action.resultGeometry(), false);
    }
    row("Picture1", "QLabel", "Frame1", QString(), {408, 16, 57, 57}, false);
    row("Label3", "QLabel", "frmMain", QStringLiteral("127.0.0.1"), {24, 352, 153, 17}, false);
}

void MainWindowTest::controlHasItsKindFrameTextPlaceAndWeight() {
    QFETCH(QString, kind);
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, bold);
    const FontSize tableFont(8);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QWidget* control = Find<QWidget>(window, QString::fromLatin1(QTest::currentDataTag()));

    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), kind);
    QCOMPARE(control->parentWidget()->objectName(), frame);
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
    QCOMPARE(control->geometry(), geometry);
    QCOMPARE(control->font().bold(), bold);
}

void MainWindowTest::labelTakesTheTitleBarColour_data() {
    QTest::addColumn<QString>("label");
    for (const CaptionedField& entry : CaptionedFields) {
        QTest::newRow(entry.label) << QString::fromLatin1(entry.label);
    }
}

void MainWindowTest::labelTakesTheTitleBarColour() {
    QFETCH(QString, label);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QLabel* caption = Find<QLabel>(window, label);
    QCOMPARE(caption->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::Active, QPalette::Highlight));
}

void MainWindowTest::addressLabelIsPlainAndShowsTheGatewayHost() {
    const LoopbackServer server;
    const ui::frmMain window = WindowOn(server);
    const QLabel* address = Find<QLabel>(window, QStringLiteral("Label3"));
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(address->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::WindowText));
}

void MainWindowTest::labelNamesItsField_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    for (const CaptionedField& entry : CaptionedFields) {
        QTest::newRow(entry.label)
            << QString::fromLatin1(entry.label) << QString::fromLatin1(entry.field)
            << QString::fromLatin1(entry.caption);
    }
}

void MainWindowTest::labelNamesItsField() {
    QFETCH(QString, label);
    QFETCH(QString, field);
    QFETCH(QString, caption);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    QLineEdit* box = Box(window, field);
    QCOMPARE(Find<QLabel>(window, label)->buddy(), box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), caption);
}

void MainWindowTest::focusStartsInUsernameAndTabWalksTheTabIndexes() {
    const RefusingPort port;
    ui::frmMain window = WindowOn(port);
    ShowAndActivate(window);
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("txtUsername"));

    const QStringList expected = {"txtPassword",
                                  "txtRecipient",
                                  "txtContent",
                                  "txtLangeng",
                                  "txtDOS",
                                  "txtSenderID",
                                  "cmdf_sendsms",
                                  "txtSMSDID",
                                  "cmdf_getsmsdstatus",
                                  "cmdf_getusercredit",
                                  "cmdf_getserverqueue",
                                  "txtUsername"};
    QStringList walked;
    for (qsizetype step = 0; step < expected.size(); ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(walked, expected);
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

void MainWindowTest::windowIconHasFiveSizesIn256Colours() {
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QList<QSize> expected = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    QCOMPARE(window.windowIcon().availableSizes(), expected);
    for (const QSize& size : expected) {
        const QImage image(QStringLiteral(":/icons/zibsms-%1.png").arg(size.width()));
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
    }
}

void MainWindowTest::picture1Is56PixelsSquareIn24BitColour() {
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QLabel* picture = Find<QLabel>(window, QStringLiteral("Picture1"));
    QCOMPARE(picture->pixmap().size(), QSize(56, 56));
    QCOMPARE(picture->frameShape(), QFrame::NoFrame);
    QVERIFY(!picture->autoFillBackground());
    const QImage image(QStringLiteral(":/picture/picture1.png"));
    QCOMPARE(image.format(), QImage::Format_RGB32);
}

void MainWindowTest::captionShowsWholeBesideItsBox_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("boxRight"); // where the panel's boxes end in the table
    for (const int pointSize : {9, 10, 11}) {
        for (const CaptionedField& entry : CaptionedFields) {
            QTest::addRow("%d pt %s", pointSize, entry.label)
                << pointSize << QString::fromLatin1(entry.label) << entry.fieldGeometry().right();
        }
    }
}

void MainWindowTest::captionShowsWholeBesideItsBox() {
    QFETCH(int, pointSize);
    QFETCH(QString, label);
    QFETCH(int, boxRight);
    const FontSize font(pointSize);
    const RefusingPort port;
    const ui::frmMain window = WindowOn(port);
    const QLabel* caption = Find<QLabel>(window, label);
    const QWidget* box = caption->buddy();
    QVERIFY(box != nullptr);

    QVERIFY(caption->sizeHint().width() <= caption->width());
    QVERIFY(caption->sizeHint().height() <= caption->height());
    QVERIFY(caption->geometry().right() < box->geometry().left());
    QCOMPARE(box->geometry().right(), boxRight);
}

void MainWindowTest::addressShowsWhole_data() {
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<std::string>("baseUrl");
    // The build's own address, and a longer one a packager might choose. The longer one is a
    // name under "localhost", which stays on this machine.
    const std::string baseUrls[] = {std::string(gateway::GatewayBaseUrl),
                                    "https://sms-gateway.package-maintainer.localhost"};
    for (const int pointSize : {9, 10, 11}) {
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
    QVERIFY(address->geometry().right() < window.width() - address->x());
    QVERIFY(address->geometry().bottom() < window.height());
}

void MainWindowTest::resultBoxIsReadOnlySelectableAndNoTabStop_data() {
    QTest::addColumn<QString>("function");
    for (const Action& action : Actions) {
        QTest::newRow(action.resultBox) << QString::fromLatin1(action.function);
    }
}

void MainWindowTest::resultBoxIsReadOnlySelectableAndNoTabStop() {
    QFETCH(QString, function);
    const Action& action = ActionOf(function);
    LoopbackServer server;
    server.setReply({200, "OK 120001"});
    ui::frmMain window = WindowOn(server);
    ShowAndActivate(window);
    QLineEdit* result = Box(window, action.resultBox);
    QVERIFY(!ClickAndCloseWarning(Button(window, action.button)).shown);

    QVERIFY(result->isReadOnly());
    QCOMPARE(result->focusPolicy(), Qt::ClickFocus);
    QTest::mouseClick(result, Qt::LeftButton);
    QCOMPARE(QApplication::focusWidget(), result);
    QTest::keyClick(result, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(result->selectedText(), QStringLiteral("OK 120001"));
    QTest::keyClicks(result, QStringLiteral("typed"));
    QCOMPARE(result->text(), QStringLiteral("OK 120001"));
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

void MainWindowTest::replyIsKeptWholeWithLineBreaks() {
    const QString reply = QStringLiteral("line 1\r\nline 2\n") + QString(40000, QLatin1Char('x')) +
                          QStringLiteral("\r\n");
    LoopbackServer server;
    server.setReply({200, Utf8(reply)});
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

    VerifyWarning(ClickAndCloseWarning(send), QStringLiteral("f_sendsms"));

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
    const Edits before = AllFieldTexts(window);

    VerifyWarning(ClickAndCloseWarning(Button(window, action.button)), function);

    QCOMPARE(server.connectionsAccepted(), 1);
    QCOMPARE(AllFieldTexts(window), before);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void MainWindowTest::windowRendersToPicture_data() {
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("pointSize");
    QTest::addColumn<QString>("name");
    const int systemSize = QApplication::font().pointSize();
    QTest::newRow("scale 1") << 1 << systemSize << "window-scale1";
    QTest::newRow("scale 2") << 2 << systemSize << "window-scale2";
    QTest::newRow("scale 1, 10 pt") << 1 << 10 << "window-scale1-10pt";
    QTest::newRow("scale 1, 11 pt") << 1 << 11 << "window-scale1-11pt";
}

void MainWindowTest::windowRendersToPicture() {
    QFETCH(int, scale);
    QFETCH(int, pointSize);
    QFETCH(QString, name);
    const FontSize font(pointSize);
    // The build's own address, as people will see it; nothing is clicked.
    ui::frmMain window;
    ShowAndActivate(window);
    QPixmap picture(window.size() * scale);
    picture.setDevicePixelRatio(scale);
    window.render(&picture);
    const QString path = QStringLiteral(ZIBSMS_RENDER_DIR "/%1.png").arg(PictureName(name));
    QFile::remove(path);
    QVERIFY(picture.save(path));
    QCOMPARE(QImage(path).size(), QSize(512, 375) * scale);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
