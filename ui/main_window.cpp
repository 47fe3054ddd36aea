#include "main_window.h"

#include <zibsms/version.h>

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <string_view>
#include <tuple>
#include <utility>

namespace ui {
namespace {

// The layout was drawn in twips; at 96 dpi a device-independent pixel is 15 of them.
constexpr int TwipsPerPixel = 15;
constexpr QSize ClientSize{7680 / TwipsPerPixel, 5625 / TwipsPerPixel};

QRect Twips(int left, int top, int width, int height) {
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
            height / TwipsPerPixel};
}

// In every panel the labels start at the panel's left margin and the boxes at one column.
constexpr int LabelLeft = 240;
constexpr int BoxLeft = 1200;
// Pixels between a caption's text and its box once the caption pushes the boxes right.
constexpr int CaptionGap = 4;

// Keeps the override cursor for exactly the lifetime of one synchronous call.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};

template <typename Widget> Widget* Place(Widget* widget, const char* name, const QRect& geometry) {
    widget->setObjectName(QString::fromLatin1(name));
    widget->setGeometry(geometry);
    return widget;
}

QGroupBox* AddFrame(QWidget* window, const char* name, const QString& caption,
                    const QRect& geometry) {
    return Place(new QGroupBox(caption, window), name, geometry);
}

// Bold for the frame's caption only: its children keep the regular weight and their own fonts.
void MakeCaptionBold(QGroupBox* frame) {
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    for (QWidget* child : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        QFont regular = child->font();
        regular.setBold(false);
        child->setFont(regular);
    }
}

QLabel* AddLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry) {
    return Place(new QLabel(caption, parent), name, geometry);
}

// Labels take the colour of an active title bar, which the palette calls Highlight.
void TintLikeTitleBar(QLabel* label) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::Active, QPalette::Highlight));
    label->setPalette(palette);
}

QLineEdit* AddTextBox(QWidget* parent, const char* name, const QString& text,
                      const QRect& geometry) {
    auto* box = Place(new QLineEdit(parent), name, geometry);
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setText(text);
    box->setCursorPosition(0);
    return box;
}

// A line edit lays out and measures its whole text on every change and every paint, so a reply
// of a megabyte costs two full passes of text shaping. Scripts that need shaping to be legible
// are still shaped; for the rest Qt then only maps characters to glyphs, about twice as fast.
void PreferNoShaping(QWidget* widget) {
    QFont font = widget->font();
    font.setStyleStrategy(QFont::PreferNoShaping);
    widget->setFont(font);
}

// Read-only but selectable, so a reply can be copied; reachable by the mouse, not by Tab.
QLineEdit* AddResultBox(QWidget* parent, const char* name, const QRect& geometry) {
    auto* box = AddTextBox(parent, name, QString(), geometry);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    PreferNoShaping(box);
    return box;
}

// A frame's labels end where its boxes start. A caption wider than the labels' column moves the
// frame's boxes right; they keep their right edge and at least half their width.
void FitLabelColumn(QWidget* frame) {
    QList<QLabel*> captions = frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    captions.removeIf([](const QLabel* label) { return label->buddy() == nullptr; });
    int boxLeft = BoxLeft / TwipsPerPixel;
    for (const QLabel* caption : captions) {
        boxLeft = std::max(boxLeft, caption->x() + caption->sizeHint().width() + CaptionGap);
    }
    for (QLineEdit* box : frame->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
        QRect geometry = box->geometry();
        geometry.setLeft(std::min(boxLeft, geometry.center().x()));
        box->setGeometry(geometry);
    }
    for (QLabel* caption : captions) {
        QRect geometry = caption->geometry();
        geometry.setRight(caption->buddy()->x() - 1);
        geometry.setHeight(std::max(geometry.height(), caption->sizeHint().height()));
        caption->setGeometry(geometry);
    }
}

void FinishFrame(QGroupBox* frame) {
    MakeCaptionBold(frame);
    FitLabelColumn(frame);
}

// The width of every box in the four function panels.
constexpr int PanelBoxWidth = 2055;

using ActionRow = std::pair<QPushButton*, QLineEdit*>;

// A panel's button and, beside it, the box its reply lands in: "cmd" and "txt" before the
// function's name.
ActionRow AddActionRow(QWidget* frame, const QString& function, const QString& caption, int top) {
    auto* button = new QPushButton(caption, frame);
    button->setObjectName(QStringLiteral("cmd") + function);
    button->setGeometry(Twips(LabelLeft, top, 735, 375));
    const QByteArray resultName = (QStringLiteral("txt") + function).toLatin1();
    return {button,
            AddResultBox(frame, resultName.constData(), Twips(BoxLeft, top, PanelBoxWidth, 375))};
}

struct FieldRow {
    const char* labelName;
    QString caption;
    const char* boxName;
    QString text;
    int top;
};

// A caption and its text box on one row; the label is the box's buddy, so it names the box.
QLineEdit* AddField(QWidget* frame, const FieldRow& row, int boxWidth) {
    QLabel* label = AddLabel(frame, row.labelName, row.caption,
                             Twips(LabelLeft, row.top, BoxLeft - LabelLeft, 255));
    TintLikeTitleBar(label);
    QLineEdit* box =
        AddTextBox(frame, row.boxName, row.text, Twips(BoxLeft, row.top, boxWidth, 285));
    label->setBuddy(box);
    return box;
}

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128}) {
        icon.addFile(QStringLiteral(":/icons/zibsms-%1.png").arg(size), QSize(size, size));
    }
    return icon;
}

QString HostText(const std::string& baseUrl) {
    const std::string_view host = gateway::HostOfBaseUrl(baseUrl);
    return QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
}

// A guess at the room a window manager's title bar takes for its menu and buttons.
constexpr int TitleBarControlsWidth = 120;

// The box's text is short, and a window manager elides a title wider than its window.
void WidenForTitle(QMessageBox& box) {
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (grid == nullptr) {
        return;
    }
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const int width =
        QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + TitleBarControlsWidth;
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
}

void ShowWarning(QWidget* parent, const QString& function) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral(ZIBSMS_APPLICATION_TITLE),
                    function + QStringLiteral(" error"), QMessageBox::Ok, parent);
    WidenForTitle(box);
    box.exec();
}

std::u16string TextOf(const QLineEdit* box) {
    return box->text().toStdU16String();
}

} // namespace

frmMain::frmMain(gateway::GatewayClient client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
    setUpWindow();
    buildAccountPanel();
    buildSendPanel();
    buildStatusPanel();
    buildCreditPanel();
    buildQueuePanel();
    buildAddressLabel();
    chainTabOrder();
    connectButtons();
    txtUsername_->setFocus();
}

void frmMain::setUpWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(WindowIcon());
    setFixedSize(ClientSize);
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, ClientSize,
                                    screen()->availableGeometry()));
}

void frmMain::buildAccountPanel() {
    QGroupBox* frame =
        AddFrame(this, "Frame1", QStringLiteral("Account"), Twips(240, 240, 7215, 1215));
    constexpr int AccountBoxWidth = 2295;
    txtUsername_ = AddField(frame, {"Label1", QStringLiteral("username:"), "txtUsername", {}, 360},
                            AccountBoxWidth);
    txtPassword_ = AddField(frame, {"Label2", QStringLiteral("password:"), "txtPassword", {}, 720},
                            AccountBoxWidth);
    txtPassword_->setEchoMode(QLineEdit::Password);
    // Every character as "*", not the style's own bullet.
    txtPassword_->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    QLabel* picture = AddLabel(frame, "Picture1", {}, Twips(6120, 240, 855, 855));
    picture->setPixmap(QPixmap(QStringLiteral(":/picture/picture1.png")));
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FinishFrame(frame);
}

void frmMain::buildSendPanel() {
    QGroupBox* frame =
        AddFrame(this, "Frame2", QStringLiteral("f_sendsms"), Twips(240, 1680, 3495, 3495));
    txtRecipient_ = AddField(frame,
                             {"Label5", QStringLiteral("recipient:"), "txtRecipient",
                              QStringLiteral("85299887766,85299887765\r\n"), 360},
                             PanelBoxWidth);
    txtContent_ = AddField(frame,
                           {"Label4", QStringLiteral("content:"), "txtContent",
                            QStringLiteral("Quillmere SMS Testing 123, 藍柚測試"), 720},
                           PanelBoxWidth);
    txtLangeng_ = AddField(
        frame, {"Label6", QStringLiteral("langeng:"), "txtLangeng", QStringLiteral("0"), 1080},
        PanelBoxWidth);
    txtDOS_ =
        AddField(frame, {"Label7", QStringLiteral("dos:"), "txtDOS", QStringLiteral("now"), 1440},
                 PanelBoxWidth);
    txtSenderID_ = AddField(
        frame,
        {"Label8", QStringLiteral("senderid:"), "txtSenderID", QStringLiteral("quillmere"), 1800},
        PanelBoxWidth);
    std::tie(cmdf_sendsms_, txtf_sendsms_) =
        AddActionRow(frame, QStringLiteral("f_sendsms"), QStringLiteral("Send"), 2160);
    FinishFrame(frame);
}

void frmMain::buildStatusPanel() {
    QGroupBox* frame =
        AddFrame(this, "Frame3", QStringLiteral("f_getsmsdstatus"), Twips(3960, 1680, 3495, 1335));
    txtSMSDID_ = AddField(
        frame, {"Label9", QStringLiteral("smsdid:"), "txtSMSDID", QStringLiteral("120000"), 360},
        PanelBoxWidth);
    std::tie(cmdf_getsmsdstatus_, txtf_getsmsdstatus_) =
        AddActionRow(frame, QStringLiteral("f_getsmsdstatus"), QStringLiteral("Get"), 720);
    FinishFrame(frame);
}

void frmMain::buildCreditPanel() {
    QGroupBox* frame =
        AddFrame(this, "Frame4", QStringLiteral("f_getusercredit"), Twips(3960, 3120, 3495, 975));
    std::tie(cmdf_getusercredit_, txtf_getusercredit_) =
        AddActionRow(frame, QStringLiteral("f_getusercredit"), QStringLiteral("Get"), 360);
    FinishFrame(frame);
}

void frmMain::buildQueuePanel() {
    QGroupBox* frame =
        AddFrame(this, "Frame5", QStringLiteral("f_getserverqueue"), Twips(3960, 4200, 3495, 975));
    std::tie(cmdf_getserverqueue_, txtf_getserverqueue_) =
        AddActionRow(frame, QStringLiteral("f_getserverqueue"), QStringLiteral("Get"), 360);
    FinishFrame(frame);
}

// A longer host than the table allows for may take the window's width, less a margin each side.
void frmMain::buildAddressLabel() {
    QLabel* address =
        AddLabel(this, "Label3", HostText(client_.baseUrl()), Twips(360, 5280, 2295, 255));
    QRect geometry = address->geometry();
    const QSize needed = address->sizeHint();
    geometry.setWidth(std::clamp(needed.width(), geometry.width(), width() - 2 * geometry.left()));
    geometry.setHeight(std::max(geometry.height(), needed.height()));
    address->setGeometry(geometry);
}

// Tab walks the fields and buttons in the order of their tab indexes.
void frmMain::chainTabOrder() {
    QWidget* const chain[] = {txtUsername_,        txtPassword_,        txtRecipient_,
                              txtContent_,         txtLangeng_,         txtDOS_,
                              txtSenderID_,        cmdf_sendsms_,       txtSMSDID_,
                              cmdf_getsmsdstatus_, cmdf_getusercredit_, cmdf_getserverqueue_};
    for (std::size_t next = 1; next < std::size(chain); ++next) {
        setTabOrder(chain[next - 1], chain[next]);
    }
}

void frmMain::connectButtons() {
    connect(cmdf_sendsms_, &QPushButton::clicked, this, &frmMain::onSendSmsClicked);
    connect(cmdf_getsmsdstatus_, &QPushButton::clicked, this, &frmMain::onGetSmsdStatusClicked);
    connect(cmdf_getusercredit_, &QPushButton::clicked, this, &frmMain::onGetUserCreditClicked);
    connect(cmdf_getserverqueue_, &QPushButton::clicked, this, &frmMain::onGetServerQueueClicked);
}

void frmMain::onSendSmsClicked() {
    showReplyOrWarning(txtf_sendsms_, QStringLiteral("f_sendsms"), [this] {
        return client_.f_sendsms(TextOf(txtUsername_), TextOf(txtPassword_), TextOf(txtContent_),
                                 TextOf(txtLangeng_), TextOf(txtRecipient_), TextOf(txtDOS_),
                                 TextOf(txtSenderID_));
    });
}

void frmMain::onGetSmsdStatusClicked() {
    showReplyOrWarning(txtf_getsmsdstatus_, QStringLiteral("f_getsmsdstatus"), [this] {
        return client_.f_getsmsdstatus(TextOf(txtUsername_), TextOf(txtPassword_),
                                       TextOf(txtSMSDID_));
    });
}

void frmMain::onGetUserCreditClicked() {
    showReplyOrWarning(txtf_getusercredit_, QStringLiteral("f_getusercredit"), [this] {
        return client_.f_getusercredit(TextOf(txtUsername_), TextOf(txtPassword_));
    });
}

void frmMain::onGetServerQueueClicked() {
    showReplyOrWarning(txtf_getserverqueue_, QStringLiteral("f_getserverqueue"), [this] {
        return client_.f_getserverqueue(TextOf(txtUsername_), TextOf(txtPassword_));
    });
}

// The one path from an operation's outcome to the screen: the whole reply replaces the result
// box's text, and any failure leaves every field as it was and shows the function's warning.
void frmMain::showReplyOrWarning(QLineEdit* resultBox, const QString& function,
                                 const Operation& operation) {
    gateway::GatewayResult reply;
    {
        const BusyCursor busy;
        reply = operation();
    }
    if (!reply) {
        ShowWarning(this, function);
        return;
    }
    resultBox->setText(QString::fromStdU16String(*reply));
    resultBox->setCursorPosition(0);
}

} // namespace ui
