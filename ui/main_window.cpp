#include "main_window.h"

#include "accessibility/accessibility.h"
#include "accessibility/announcer.h"
#include "accessibility/password_box.h"
#include "blocking_call/blocking_call.h"
#include "gateway/request_url.h"
#include "layout/twip_layout.h"
#include "layout/window_layout.h"
#include "look/caption.h"
#include "look/images.h"
#include "panels.h"
#include "replies/result_box.h"
#include "warning_box.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <limits>
#include <string_view>

namespace ui {
namespace {

using Fit = TwipLayout::Fit;

QString Utf8(const char* text) {
    return QString::fromUtf8(text);
}

void Describe(QWidget* widget, const char* name, const char* description) {
    widget->setAccessibleName(Utf8(name));
    widget->setAccessibleDescription(Utf8(description));
}

TwipLayout& AddFrame(TwipLayout& window, const QString& caption, const char* name,
                     const QRect& twips) {
    auto* frame = new QGroupBox(caption, window.parentWidget());
    frame->setObjectName(Utf8(name));
    QFont bold = frame->font();
    bold.setBold(true);
    frame->setFont(bold);
    window.addWidget(frame, twips);
    return *new TwipLayout(frame, twips.size());
}

// A frame passes its bold font on to what it holds, which keeps the regular weight.
template <typename Widget> Widget* Regular(Widget* widget) {
    QFont regular = widget->font();
    regular.setBold(false);
    widget->setFont(regular);
    return widget;
}

// The weight comes before the text, so that the text is laid out once.
QLineEdit* MakeTextBox(QWidget* frame, const Field& field) {
    auto* box = Regular(field.hidesText ? new PasswordBox(frame) : new QLineEdit(frame));
    box->setMaxLength(std::numeric_limits<int>::max());
    box->setText(Utf8(field.defaultText));
    box->setCursorPosition(0);
    return box;
}

template <typename Widget>
Widget* AddToFrame(TwipLayout& frame, Widget* widget, const QString& name, const QRect& twips,
                   Fit fit = Fit::Exact) {
    widget->setObjectName(name);
    frame.addWidget(widget, twips, fit);
    return widget;
}

QString HostText(const std::string& baseUrl) {
    const std::string_view host = gateway::HostOfBaseUrl(baseUrl);
    return QString::fromUtf8(host.data(), static_cast<qsizetype>(host.size()));
}

} // namespace

frmMain::frmMain(gateway::GatewayClient client, QWidget* parent)
    : QWidget(parent), client_(std::move(client)) {
    setUpWindow();
    auto* layout = new WindowLayout(this, ClientTwips);
    buildAccountPanel(*layout);
    for (const Panel& panel : Panels()) {
        buildFunctionPanel(*layout, panel);
    }
    buildAddressLabel(*layout);
    chainTabOrder();
    layout->activate();
    layout->centreOnScreen();
    inputs_.front().box->setFocus();
}

void frmMain::setUpWindow() {
    setObjectName(QLatin1String(WindowObjectName));
    setWindowTitle(QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"));
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setWindowIcon(WindowIcon());
}

void frmMain::addField(TwipLayout& frame, const Field& field) {
    QWidget* parent = frame.parentWidget();
    auto* caption = AddToFrame(frame, Regular(new Caption(Utf8(field.caption), parent)),
                               Utf8(field.labelName), LabelTwips(field), Fit::Caption);
    auto* box = AddToFrame(frame, MakeTextBox(parent, field), Utf8(field.boxName), field.box,
                           Fit::AfterCaptions);
    Describe(box, field.accessibleName, field.accessibleDescription);
    caption->setBuddy(box);
    inputs_.push_back({box, field.text});
}

void frmMain::buildAccountPanel(TwipLayout& window) {
    TwipLayout& frame = AddFrame(window, QStringLiteral("Account"), "Frame1", AccountFrameTwips);
    frame.parentWidget()->setAccessibleDescription(Utf8(AccountFrameDescription));
    for (const Field& field : AccountFields()) {
        addField(frame, field);
    }
    auto* picture = AddToFrame(frame, Regular(new PictureBox(frame.parentWidget())),
                               QStringLiteral("Picture1"), PictureTwips);
    Describe(picture, PictureAccessibleName, PictureDescription);
}

void frmMain::buildFunctionPanel(TwipLayout& window, const Panel& panel) {
    TwipLayout& frame = AddFrame(window, Utf8(panel.function), panel.frameName, panel.frame);
    frame.parentWidget()->setAccessibleDescription(Utf8(panel.frameDescription));
    for (const Field& field : panel.fields) {
        addField(frame, field);
    }
    auto* button =
        AddToFrame(frame, Regular(new QPushButton(Utf8(panel.buttonCaption), frame.parentWidget())),
                   ButtonName(panel), ButtonTwips(panel));
    button->setAccessibleName(Utf8(panel.buttonAccessibleName));
    auto* resultBox =
        AddToFrame(frame, Regular(new ResultBox(Utf8(panel.function), frame.parentWidget())),
                   ResultBoxName(panel), ResultBoxTwips(panel), Fit::AfterCaptions);
    resultBox->setAccessibleName(ResultBoxAccessibleName(panel));
    resultBox->setAccessibleDescription(Utf8(ResultBoxDescription));
    connect(button, &QPushButton::clicked, this,
            [this, &panel, resultBox] { run(panel, resultBox); });
}

void frmMain::buildAddressLabel(TwipLayout& window) {
    const QString host = HostText(client_.baseUrl());
    auto* address = new QLabel(host, this);
    address->setObjectName(QStringLiteral("Label3"));
    address->setAccessibleName(AddressAccessibleName(host));
    address->setAccessibleDescription(Utf8(AddressDescription));
    window.addWidget(address, AddressTwips, Fit::WholeText);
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

FieldTexts frmMain::fieldTexts() const {
    FieldTexts texts;
    for (const Input& input : inputs_) {
        texts.*input.text = input.box->text().toStdU16String();
    }
    return texts;
}

// The one path from an operation's outcome to the screen: the whole reply replaces the result
// box's text, and any failure leaves every field as it was and shows the function's warning.
void frmMain::run(const Panel& panel, ResultBox* resultBox) {
    const FieldTexts texts = fieldTexts();
    const gateway::GatewayResult reply = RunBlocking([&] { return panel.call(client_, texts); });
    if (!reply) {
        ShowWarning(this, WarningText(panel));
        return;
    }
    resultBox->showReply(QString::fromStdU16String(*reply));
    AnnounceReply(resultBox, resultBox->text());
}

} // namespace ui
