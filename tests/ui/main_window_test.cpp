// httplib comes first: Qt's keyword macros (emit, slots) must not reach its header.
#include "loopback_server.h"

#include "main_window.h"

#include <zibsms/version.h>

#include <QAbstractButton>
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
#include <string>
#include <utility>

namespace {

using testsupport::LoopbackServer;
using testsupport::MisbehavingServer;
// Field name to the text typed over it (or, for a snapshot, the text it holds).
using Edits = QMap<QString, QString>;

// The default recipient and content, and the content in the hex form the gateway expects.
const QString DefaultRecipient = QStringLiteral("85299887766,85299887765\r\n");
const QString DefaultContent = QStringLiteral("Quillmere SMS Testing 123, 藍柚測試");
const char* const DefaultContentHex =
    "005100750069006C006C006D00650072006500200053004D0053002000540065007300740069006E0067002000"
    "3100320033002C002085CD67DA6E2C8A66";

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
};

// Clicks a button; a modal box that opens in its handler is recorded and closed by a zero-time
// timer, which only fires once the box's own event loop runs.
WarningSeen ClickAndCloseWarning(QPushButton* button) {
    WarningSeen seen;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&seen] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr) {
            return;
        }
        seen = {true,
                box->isModal(),
                box->text(),
                box->windowTitle(),
                box->icon(),
                box->standardButtons(),
                box->buttons().size(),
                box->width(),
                BoldAdvance(*box, box->windowTitle())};
        box->done(QMessageBox::Ok);
    });
    closer.start(0);
    QTest::mouseClick(button, Qt::LeftButton);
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
    // In pixels: twips / 15, except that each label ends where its box starts (x 80), since the
    // table lets the boxes cover the labels' right ends. Drawn for an 8 pt font, at which every
    // caption fits its column; larger fonts are the next test's.
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("bold");

    const QString none;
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
    row("Label1", "QLabel", "Frame1", QStringLiteral("username:"), {16, 24, 80 - 16, 17}, false);
    row("txtUsername", "QLineEdit", "Frame1", none, {80, 24, 153, 19}, false);
    row("Label2", "QLabel", "Frame1", QStringLiteral("password:"), {16, 48, 80 - 16, 17}, false);
    row("txtPassword", "QLineEdit", "Frame1", none, {80, 48, 153, 19}, false);
    row("Picture1", "QLabel", "Frame1", none, {408, 16, 57, 57}, false);
    row("Label5", "QLabel", "Frame2", QStringLiteral("recipient:"), {16, 24, 80 - 16, 17}, false);
    row("txtRecipient", "QLineEdit", "Frame2", DefaultRecipient, {80, 24, 137, 19}, false);
    row("Label4", "QLabel", "Frame2", QStringLiteral("content:"), {16, 48, 80 - 16, 17}, false);
    row("txtContent", "QLineEdit", "Frame2", DefaultContent, {80, 48, 137, 19}, false);
    row("Label6", "QLabel", "Frame2", QStringLiteral("langeng:"), {16, 72, 80 - 16, 17}, false);
    row("txtLangeng", "QLineEdit", "Frame2", QStringLiteral("0"), {80, 72, 137, 19}, false);
    row("Label7", "QLabel", "Frame2", QStringLiteral("dos:"), {16, 96, 80 - 16, 17}, false);
    row("txtDOS", "QLineEdit", "Frame2", QStringLiteral("now"), {80, 96, 137, 19}, false);
    row("Label8", "QLabel", "Frame2", QStringLiteral("senderid:"), {16, 120, 80 - 16, 17}, false);
    row("txtSenderID", "QLineEdit", "Frame2", QStringLiteral("quillmere"), {80, 120, 137, 19},
        false);
    row("cmdf_sendsms", "QPushButton", "Frame2", QStringLiteral("Send"), {16, 144, 49, 25}, false);
    row("txtf_sendsms", "QLineEdit", "Frame2", none, {80, 144, 137, 25}, false);
    row("Label9", "QLabel", "Frame3", QStringLiteral("smsdid:"), {16, 24, 80 - 16, 17}, false);
    row("txtSMSDID", "QLineEdit", "Frame3", QStringLiteral("120000"), {80, 24, 137, 19}, false);
    row("cmdf_getsmsdstatus", "QPushButton", "Frame3", QStringLiteral("Get"), {16, 48, 49, 25},
        false);
    row("txtf_getsmsdstatus", "QLineEdit", "Frame3", none, {80, 48, 137, 25}, false);
    row("cmdf_getusercredit", "QPushButton", "Frame4", QStringLiteral("Get"), {16, 24, 49, 25},
        false);
    row("txtf_getusercredit", "QLineEdit", "Frame4", none, {80, 24, 137, 25}, false);
    row("cmdf_getserverqueue", "QPushButton", "Frame5", QStringLiteral("Get"), {16, 24, 49, 25},
        false);
    row("txtf_getserverqueue", "QLineEdit", "Frame5", none, {80, 24, 137, 25}, false);
    row("Label3", "QLabel", "frmMain", QStringLiteral("gateway.example.org"), {24, 352, 153, 17},
        false);
}

void MainWindowTest::controlHasItsKindFrameTextPlaceAndWeight() {
    QFETCH(QString, kind);
    QFETCH(QString, frame);
    QFETCH(QString, text);
    QFETCH(QRect, geometry);
    QFETCH(bool, bold);
    const FontSize tableFont(8);
    const ui::frmMain window(gateway::GatewayClient("https://gateway.example.org:8443"));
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
    QTest::addColumn<int>("unused");
    for (const char* name :
         {"Label1", "Label2", "Label4", "Label5", "Label6", "Label7", "Label8", "Label9"}) {
        QTest::newRow(name) << 0;
    }
}

void MainWindowTest::labelTakesTheTitleBarColour() {
    const ui::frmMain window;
    const QLabel* label = Find<QLabel>(window, QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(label->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::Active, QPalette::Highlight));
}

void MainWindowTest::addressLabelIsPlainAndShowsTheGatewayHost() {
    const LoopbackServer server;
    const ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    const QLabel* address = Find<QLabel>(window, QStringLiteral("Label3"));
    QCOMPARE(address->text(), QStringLiteral("127.0.0.1"));
    QCOMPARE(address->palette().color(QPalette::WindowText),
             window.palette().color(QPalette::WindowText));
}

void MainWindowTest::labelNamesItsField_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "txtUsername"
                            << "username:";
    QTest::newRow("Label2") << "txtPassword"
                            << "password:";
    QTest::newRow("Label5") << "txtRecipient"
                            << "recipient:";
    QTest::newRow("Label4") << "txtContent"
                            << "content:";
    QTest::newRow("Label6") << "txtLangeng"
                            << "langeng:";
    QTest::newRow("Label7") << "txtDOS"
                            << "dos:";
    QTest::newRow("Label8") << "txtSenderID"
                            << "senderid:";
    QTest::newRow("Label9") << "txtSMSDID"
                            << "smsdid:";
}

void MainWindowTest::labelNamesItsField() {
    QFETCH(QString, field);
    QFETCH(QString, caption);
    const ui::frmMain window;
    const QLabel* label = Find<QLabel>(window, QString::fromLatin1(QTest::currentDataTag()));
    QLineEdit* box = Box(window, field);
    QCOMPARE(label->buddy(), box);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible != nullptr);
    QCOMPARE(accessible->text(QAccessible::Name), caption);
}

void MainWindowTest::focusStartsInUsernameAndTabWalksTheTabIndexes() {
    ui::frmMain window;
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
    ui::frmMain window;
    ShowAndActivate(window);
    QLineEdit* password = Box(window, QStringLiteral("txtPassword"));
    Retype(password, QStringLiteral("s3cr#t"));
    QCOMPARE(password->text(), QStringLiteral("s3cr#t"));
    QCOMPARE(password->displayText(), QStringLiteral("******"));
}

void MainWindowTest::windowHasItsCaptionFixedSizeNoMaximizeButtonAndIsCentred() {
    ui::frmMain window;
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
    const ui::frmMain window;
    const QList<QSize> expected = {{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}};
    QCOMPARE(window.windowIcon().availableSizes(), expected);
    for (const QSize& size : expected) {
        const QImage image(QStringLiteral(":/icons/zibsms-%1.png").arg(size.width()));
        QCOMPARE(image.size(), size);
        QCOMPARE(image.format(), QImage::Format_Indexed8);
        QVERIFY(image.colorCount() <= 256);
    }
}

void MainWindowTest::picture1Is56PixelsSquareIn24BitColour() {
    const ui::frmMain window;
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
    const std::pair<const char*, int> labels[] = {{"Label1", 232}, {"Label2", 232}, {"Label5", 216},
                                                  {"Label4", 216}, {"Label6", 216}, {"Label7", 216},
                                                  {"Label8", 216}, {"Label9", 216}};
    for (const int pointSize : {9, 10, 11}) {
        for (const auto& [label, boxRight] : labels) {
            QTest::addRow("%d pt %s", pointSize, label)
                << pointSize << QString::fromLatin1(label) << boxRight;
        }
    }
}

void MainWindowTest::captionShowsWholeBesideItsBox() {
    QFETCH(int, pointSize);
    QFETCH(QString, label);
    QFETCH(int, boxRight);
    const FontSize font(pointSize);
    const ui::frmMain window;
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
    for (const int pointSize : {9, 10, 11}) {
        for (const char* baseUrl :
             {"https://www.quillmere.example", "https://sms-gateway.packager.example.net"}) {
            QTest::addRow("%d pt %s", pointSize, baseUrl) << pointSize << std::string(baseUrl);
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
    QTest::addColumn<QString>("button");
    QTest::newRow("txtf_sendsms") << "cmdf_sendsms";
    QTest::newRow("txtf_getsmsdstatus") << "cmdf_getsmsdstatus";
    QTest::newRow("txtf_getusercredit") << "cmdf_getusercredit";
    QTest::newRow("txtf_getserverqueue") << "cmdf_getserverqueue";
}

void MainWindowTest::resultBoxIsReadOnlySelectableAndNoTabStop() {
    QFETCH(QString, button);
    LoopbackServer server;
    server.setReply({200, "OK 120001"});
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    ShowAndActivate(window);
    QLineEdit* result = Box(window, QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(!ClickAndCloseWarning(Button(window, button)).shown);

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
    QTest::addColumn<QString>("button");
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("query"); // decoded by the server, in the order sent
    QTest::addColumn<QString>("resultBox");

    const QStringList credentials = {"username=alice", "password=p@ss&=x"};
    const Edits typedCredentials = {{"txtUsername", "alice"}, {"txtPassword", "p@ss&=x"}};
    QTest::newRow("f_sendsms with the defaults")
        << "cmdf_sendsms" << typedCredentials << "/zibweb/f_sendsms.aspx"
        << credentials + QStringList{QStringLiteral("content=") + DefaultContentHex, "langeng=0",
                                     "recipient=" + DefaultRecipient, "dos=now",
                                     "senderid=quillmere"}
        << "txtf_sendsms";
    QTest::newRow("f_sendsms as typed")
        << "cmdf_sendsms" << Edits{{"txtUsername", "alice"},
                                   {"txtPassword", "p@ss&=x"},
                                   {"txtRecipient", "85291234567"},
                                   {"txtContent", "Hello"},
                                   {"txtLangeng", "1"},
                                   {"txtDOS", "2030-01-02 03:04:05"},
                                   {"txtSenderID", "shop"}}
        << "/zibweb/f_sendsms.aspx"
        << credentials + QStringList{"content=Hello", "langeng=1", "recipient=85291234567",
                                     "dos=2030-01-02 03:04:05", "senderid=shop"}
        << "txtf_sendsms";
    QTest::newRow("f_getsmsdstatus")
        << "cmdf_getsmsdstatus"
        << Edits{{"txtUsername", "alice"}, {"txtPassword", "p@ss&=x"}, {"txtSMSDID", "120001"}}
        << "/zibweb/f_getsmsdstatus.aspx" << credentials + QStringList{"smsdid=120001"}
        << "txtf_getsmsdstatus";
    QTest::newRow("f_getusercredit")
        << "cmdf_getusercredit" << typedCredentials << "/zibweb/f_getusercredit.aspx" << credentials
        << "txtf_getusercredit";
    QTest::newRow("f_getserverqueue with empty credentials")
        << "cmdf_getserverqueue" << Edits{} << "/zibweb/f_getserverqueue.aspx"
        << QStringList{"username=", "password="} << "txtf_getserverqueue";
}

void MainWindowTest::buttonSendsItsExactRequestAndTheReplyLands() {
    QFETCH(QString, button);
    QFETCH(Edits, edits);
    QFETCH(QString, path);
    QFETCH(QStringList, query);
    QFETCH(QString, resultBox);
    LoopbackServer server;
    server.setReply({200, "Reply 藍 42"});
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    ShowAndActivate(window);
    for (auto edit = edits.cbegin(); edit != edits.cend(); ++edit) {
        Retype(Box(window, edit.key()), edit.value());
    }

    QVERIFY(!ClickAndCloseWarning(Button(window, button)).shown);

    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1U);
    QCOMPARE(requests.front().method, std::string("GET"));
    QCOMPARE(QString::fromStdString(requests.front().path), path);
    QStringList received;
    for (const auto& [key, value] : requests.front().query) {
        received << QString::fromStdString(key + "=" + value);
    }
    QCOMPARE(received, query);
    QCOMPARE(Box(window, resultBox)->text(), QStringLiteral("Reply 藍 42"));
}

void MainWindowTest::replyIsKeptWholeWithLineBreaks() {
    const QString reply = QStringLiteral("line 1\r\nline 2\n") + QString(40000, QLatin1Char('x')) +
                          QStringLiteral("\r\n");
    LoopbackServer server;
    server.setReply({200, Utf8(reply)});
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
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
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    ShowAndActivate(window);
    QVERIFY(!ClickAndCloseWarning(Button(window, QStringLiteral("cmdf_getusercredit"))).shown);
    QCOMPARE(shapeDuringCall.load(), int(Qt::WaitCursor));
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);
}

void MainWindowTest::emptyEncodedContentWarnsWithoutRequestAndKeepsTheEarlierReply() {
    LoopbackServer server;
    server.setReply({200, "OK 120001"});
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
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
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("resultBox");
    QTest::newRow("f_sendsms") << "cmdf_sendsms"
                               << "txtf_sendsms";
    QTest::newRow("f_getsmsdstatus") << "cmdf_getsmsdstatus"
                                     << "txtf_getsmsdstatus";
    QTest::newRow("f_getusercredit") << "cmdf_getusercredit"
                                     << "txtf_getusercredit";
    QTest::newRow("f_getserverqueue") << "cmdf_getserverqueue"
                                      << "txtf_getserverqueue";
}

void MainWindowTest::droppedConnectionWarnsAndChangesNoField() {
    QFETCH(QString, button);
    QFETCH(QString, resultBox);
    MisbehavingServer server(MisbehavingServer::Mode::CloseWithoutReply);
    ui::frmMain window(gateway::GatewayClient(server.baseUrl()));
    ShowAndActivate(window);
    Retype(Box(window, QStringLiteral("txtUsername")), QStringLiteral("alice"));
    Box(window, resultBox)->setText(QStringLiteral("earlier reply"));
    const Edits before = AllFieldTexts(window);

    VerifyWarning(ClickAndCloseWarning(Button(window, button)),
                  QString::fromLatin1(QTest::currentDataTag()));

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
    ui::frmMain window;
    ShowAndActivate(window);
    QPixmap picture(window.size() * scale);
    picture.setDevicePixelRatio(scale);
    window.render(&picture);
    const QString path = QStringLiteral(ZIBSMS_RENDER_DIR "/%1.png").arg(name);
    QFile::remove(path);
    QVERIFY(picture.save(path));
    QCOMPARE(QImage(path).size(), QSize(512, 375) * scale);
}

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
