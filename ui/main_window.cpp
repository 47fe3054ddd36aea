#include "main_window.h"

#include "accessibility.h"
#include "blocking_call.h"
#include "gateway/request_url.h"
#include "panels.h"
#include "readable_colour.h"
#include "result_box.h"
#include "twip_grid.h"

#include <zibsms/icon_sizes.h>
#include <zibsms/version.h>

#include <QEvent>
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
#include <limits>
#include <string_view>

namespace ui {
namespace {

// Pixels between a caption's text and its box once the caption pushes the boxes right.
constexpr int CaptionGap = 4;
constexpr QSize PictureSize{56, 56};

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

// A frame's caption is bold; the frame passes its font on to what it holds, which keeps the
// regular weight. Set before a text box takes its text, so that the text is laid out once.
void KeepRegularWeight(QWidget* widget) {
    QFont regular = widget->font();
    regular.setBold(false);
    widget->setFont(regular);
}

QGroupBox* MakeFrame(const QString& caption, QWidget* window) {
    auto* frame = new QGroupBox(caption, window);
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    return frame;
}

void Describe(QWidget* widget, const char* name, const char* description) {
    widget->setAccessibleName(Utf8(name));
    widget->setAccessibleDescription(Utf8(description));
}

QLineEdit* MakeTextBox(QWidget* parent, const QString& text) {
    auto* box = new QLineEdit(parent);
    KeepRegularWeight(box);
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setText(text);
    box->setCursorPosition(0);
    return box;
}

// The labels that name a box, as opposed to the picture and the address.
QList<QLabel*> Captions(const QWidget* parent, Qt::FindChildOptions options) {
    QList<QLabel*> captions = parent->findChildren<QLabel*>(options);
    captions.removeIf([](const QLabel* label) { return label->buddy() == nullptr; });
    return captions;
}

// A frame's labels end where its boxes start. A caption wider than the labels' column moves the
// frame's boxes right; they keep their right edge and at least half their width.
void FitLabelColumn(QWidget* frame) {
    const QList<QLabel*> captions = Captions(frame, Qt::FindDirectChildrenOnly);
    if (captions.isEmpty()) {
        return;
    }
    int boxLeft = 0;
    for (const QLabel* caption : captions) {
        boxLeft = std::max({boxLeft, caption->buddy()->x(),
                            caption->x() + caption->sizeHint().width() + CaptionGap});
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

// A longer host than the table allows for may take the window's width, less a margin each side.
void FitAddress(QLabel* address, int windowWidth) {
    QRect geometry = address->geometry();
    const QSize needed = address->sizeHint();
    geometry.setWidth(
        std::clamp(needed.width(), geometry.width(), windowWidth - 2 * geometry.left()));
    geometry.setHeight(std::max(geometry.height(), needed.height()));
    address->setGeometry(geometry);
}

// The images are ours and all PNG: naming the format spares probing every image plugin.
QPixmap Png(const QString& resource) {
    return QPixmap(resource, "PNG");
}

QIcon WindowIcon() {
    QIcon icon;
    for (const int size : zibsms::IconSizes) {
        icon.addPixmap(Png(QStringLiteral(":/icons/zibsms-%1.png").arg(size)));
    }
    return icon;
}

// Drawn at 1x and 2x, so that it stays sharp on a scaled screen and when it grows with the font.
QPixmap Picture(const QSize& size, qreal devicePixelRatio) {
    const QSize pixels = size * devicePixelRatio;
    QPixmap picture =
        Png(pixels.width() > PictureSize.width() ? QStringLiteral(":/picture/picture1@2x.png")
                                                 : QStringLiteral(":/picture/picture1.png"));
    if (picture.size() != pixels) {
        picture = picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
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

void ShowWarning(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::Warning, QStringLiteral(ZIBSMS_APPLICATION_TITLE), text,
                    QMessageBox::Ok, parent);
    WidenForTitle(box);
    box.exec();
}

} // namespace

frmMain::frmMain(gateway::GatewayClient client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
    InstallAccessibility();
    setUpWindow();
    buildAccountPanel();
    for (const Panel& panel : Panels()) {
        buildFunctionPanel(panel);
    }
    buildAddressLabel();
    chainTabOrder();
    layOut();
    tintLabels();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                    screen()->availableGeometry()));
    findChild<QLineEdit*>(QStringLiteral("txtUsername"))->setFocus();
}

void frmMain::setUpWindow() {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(WindowIcon());
}

template <typename Widget>
Widget* frmMain::place(Widget* widget, const QString& name, const QRect& twips) {
    if (qobject_cast<QGroupBox*>(widget->parentWidget()) != nullptr) {
        KeepRegularWeight(widget);
    }
    widget->setObjectName(name);
    placed_.emplace_back(widget, twips);
    return widget;
}

// A caption and its text box on one row; the label is the box's buddy, so that accessibility
// clients know which box it labels.
void frmMain::addField(QWidget* frame, const Field& field) {
    auto* label =
        place(new QLabel(Utf8(field.caption), frame), Utf8(field.labelName), LabelTwips(field));
    QLineEdit* box =
        place(MakeTextBox(frame, Utf8(field.defaultText)), Utf8(field.boxName), field.box);
    Describe(box, field.accessibleName, field.accessibleDescription);
    label->setBuddy(box);
}

void frmMain::buildAccountPanel() {
    auto* frame = place(MakeFrame(QStringLiteral("Account"), this), QStringLiteral("Frame1"),
                        AccountFrameTwips);
    frame->setAccessibleDescription(
        QStringLiteral("The account's username and password, sent with every request"));
    for (const Field& field : AccountFields()) {
        addField(frame, field);
    }
    auto* password = findChild<QLineEdit*>(QStringLiteral("txtPassword"));
    password->setEchoMode(QLineEdit::Password);
    // Every character as "*", not the style's own bullet.
    password->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
    picture_ = place(new QLabel(frame), QStringLiteral("Picture1"), PictureTwips);
    picture_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Describe(picture_, "Picture", "A mobile phone sending a text message");
}

void frmMain::buildFunctionPanel(const Panel& panel) {
    auto* frame = place(MakeFrame(Utf8(panel.function), this), Utf8(panel.frameName), panel.frame);
    frame->setAccessibleDescription(Utf8(panel.frameDescription));
    for (const Field& field : panel.fields) {
        addField(frame, field);
    }
    auto* button = place(new QPushButton(Utf8(panel.buttonCaption), frame), ButtonName(panel),
                         ButtonTwips(panel));
    button->setAccessibleName(Utf8(panel.buttonAccessibleName));
    auto* resultBox = place(new ResultBox(Utf8(panel.function), frame), ResultBoxName(panel),
                            ResultBoxTwips(panel));
    resultBox->setAccessibleName(QStringLiteral("Reply to ") + Utf8(panel.buttonAccessibleName));
    resultBox->setAccessibleDescription(QStringLiteral("The gateway's last reply, whole"));
    connect(button, &QPushButton::clicked, this,
            [this, &panel, resultBox] { run(panel, resultBox); });
}

void frmMain::buildAddressLabel() {
    const QString host = HostText(client_.baseUrl());
    address_ = place(new QLabel(host, this), QStringLiteral("Label3"), AddressTwips);
    address_->setAccessibleName(QStringLiteral("Gateway address: ") + host);
    address_->setAccessibleDescription(
        QStringLiteral("The SMS gateway that every request goes to"));
}

// Tab walks what takes the focus in the order it was built: the fields in their order, each
// panel's button, then the box its reply lands in.
void frmMain::chainTabOrder() {
    QList<QWidget*> chain = findChildren<QWidget*>();
    chain.removeIf([](const QWidget* widget) { return !(widget->focusPolicy() & Qt::TabFocus); });
    for (qsizetype next = 1; next < chain.size(); ++next) {
        setTabOrder(chain[next - 1], chain[next]);
    }
}

void frmMain::layOut() {
    const TwipGrid grid(font());
    setFixedSize(grid.pixels(ClientTwips));
    for (const auto& [widget, twips] : placed_) {
        widget->setGeometry(grid.pixels(twips));
    }
    for (QGroupBox* frame : findChildren<QGroupBox*>(Qt::FindDirectChildrenOnly)) {
        FitLabelColumn(frame);
    }
    FitAddress(address_, width());
    picture_->setPixmap(Picture(PictureSize * grid.scale(), devicePixelRatio()));
}

// Labels take the hue of an active title bar, which the palette calls Highlight, made as dark
// or light as it takes to be read as drawn: on the colour the style paints behind each one, with
// the lighter edges its glyphs get from antialiasing. They follow the desktop's palette.
void frmMain::tintLabels() {
    KeepTintedReadably(Captions(this, Qt::FindChildrenRecursively), this);
}

// The desktop may change its font while the window is open.
void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        layOut();
    }
    QWidget::changeEvent(event);
}

std::vector<std::u16string> frmMain::inputTexts(const Panel& panel) const {
    std::vector<std::u16string> texts;
    for (const char* name : panel.inputs) {
        texts.push_back(findChild<QLineEdit*>(QLatin1String(name))->text().toStdU16String());
    }
    return texts;
}

// The one path from an operation's outcome to the screen: the whole reply replaces the result
// box's text, and any failure leaves every field as it was and shows the function's warning.
void frmMain::run(const Panel& panel, ResultBox* resultBox) {
    const std::vector<std::u16string> values = inputTexts(panel);
    const gateway::GatewayResult reply = RunBlocking([&] { return panel.call(client_, values); });
    if (!reply) {
        ShowWarning(this, WarningText(panel));
        return;
    }
    resultBox->showReply(QString::fromStdU16String(*reply));
}

} // namespace ui
