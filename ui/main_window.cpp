#include "main_window.h"

#include "accessibility/accessibility.h"
#include "accessibility/announcer.h"
#include "accessibility/password_box.h"
#include "blocking_call/blocking_call.h"
#include "gateway/request_url.h"
#include "gateway_text.h"
#include "layout/screen_fit.h"
#include "layout/system_commands.h"
#include "layout/twip_layout.h"
#include "look/caption.h"
#include "look/images.h"
#include "panels.h"
#include "replies/result_box.h"
#include "warning_box.h"

#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>
#include <string_view>

namespace ui {
namespace {

using Fit = TwipLayout::Fit;

// Room kept around a control that the focus scrolls into view.
constexpr int ViewMargin = 8;

// The room kept around a control, less where the view has no room for it.
int MarginWithin(int view, int control) {
    return std::clamp((view - control) / 2, 0, ViewMargin);
}

// Tab moves the focus as in any widget; the window brings what it reaches into view (see
// frmMain::bringIntoView), where QScrollArea's own Tab would follow a text box's caret.
class TableScrollArea : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    bool focusNextPrevChild(bool next) override { return QWidget::focusNextPrevChild(next); }
};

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
    : QWidget(parent), client_(std::move(client)), scrollArea_(new TableScrollArea(this)),
      table_(new QWidget), frame_(FrameMargins(*this)) {
    // The window's name and its table's place come first: accessibility knows each control by
    // them from the moment the control is made.
    setUpWindow();
    setUpScrollArea();
    auto* layout = new TwipLayout(table_, ClientTwips);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    buildAccountPanel(*layout);
    for (const Panel& panel : Panels()) {
        buildFunctionPanel(*layout, panel);
    }
    buildAddressLabel(*layout);
    chainTabOrder();
    layout->activate();
    fitOnScreen();
    centreOnScreen();
    inputs_.front().box->setFocus();
}

void frmMain::setUpWindow() {
    setObjectName(QLatin1String(WindowObjectName));
    setWindowTitle(QStringLiteral("Quillmere ZIBSMS API - HTTP Tarnel Sample v1.2"));
    // On Windows the sizing border (WS_THICKFRAME) is what lets the user and the window manager
    // resize or maximize a window; Qt draws a fixed dialog border instead only for this hint.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(WindowIcon());
}

// The table scrolls in the window when the screen leaves the window less room than it, and the
// focus brings what it reaches into view, so that no control is out of reach.
void frmMain::setUpScrollArea() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scrollArea_);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->setWidget(table_);
    table_->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (now != nullptr && table_->isAncestorOf(now)) {
            bringIntoView(*now);
        }
    });
}

// The whole control, or from its top left corner on when it is larger than the view: its far
// corner first, then its near one. ensureWidgetVisible would bring only a text box's caret into
// view.
// Less room is kept around it where the view has no room for that.
void frmMain::bringIntoView(const QWidget& focused) {
    const QPoint corner = focused.mapTo(table_, QPoint(0, 0));
    const QPoint farCorner = corner + QPoint(focused.width(), focused.height());
    const QSize view = scrollArea_->viewport()->size();
    const int across = MarginWithin(view.width(), focused.width());
    const int down = MarginWithin(view.height(), focused.height());
    scrollArea_->ensureVisible(farCorner.x(), farCorner.y(), across, down);
    scrollArea_->ensureVisible(corner.x(), corner.y(), across, down);
}

// The table grows with the font, so that every text keeps its room, but the window grows only as
// far as the screen's available area leaves room for it and its frame. A font change while the
// window is open may grow it past the screen's edge, and so may the frame that the window system
// reports when the window first shows.
// However small the screen, the window keeps room for its scroll bars and as much again of the
// table beside them: one that the screen cannot hold is kept with its title bar on the screen.
void frmMain::fitOnScreen() {
    const QRect available = screen()->availableGeometry();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const QSize smallest(3 * extent, 3 * extent);
    setFixedSize(table_->size().boundedTo(ClientRoom(available, frame_).expandedTo(smallest)));
    const QRect kept = KeptOn(available, geometry(), frame_);
    if (kept != geometry()) {
        setGeometry(kept);
    }
}

// At the centre of the screen's available area, or as near it as keeps the window, frame
// included, on the area.
void frmMain::centreOnScreen() {
    const QRect available = screen()->availableGeometry();
    setGeometry(KeptOn(available,
                       QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), available),
                       frame_));
}

// The window system's frame, once it reports one, replaces the guess; not before the window is
// active, since while a window manager frames the window, the place Qt reports for it passes
// through the frame's own corner. A window manager that shows the window full screen takes its
// frame away for a while: the window keeps the one it had, and so its place.
bool frmMain::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    if (MayReportTheFrame(event->type()) && isActiveWindow() && ReportsAFrame(*this) &&
        FrameMargins(*this) != frame_) {
        frame_ = FrameMargins(*this);
        fitOnScreen();
    }
    return handled;
}

// The table follows the window's font at once, and the window its table. A window manager may
// still make the window maximized or full screen, which moves it and, where the window system
// lets the size limits go, resizes it: it goes back to a normal window at once.
void frmMain::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    constexpr Qt::WindowStates Enlarged = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::FontChange) {
        table_->layout()->invalidate();
        table_->layout()->activate();
    } else if (event->type() == QEvent::WindowStateChange && (windowState() & Enlarged)) {
        setWindowState(windowState() & ~Enlarged);
    }
}

// The window keeps the size its table gives it: the font, not the window system, decides it.
bool frmMain::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    if (IsResizeCommand(eventType, message)) {
        *result = 0;
        return true;
    }
    return QWidget::nativeEvent(eventType, message, result);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::Resize) {
        fitOnScreen();
    }
    return QWidget::eventFilter(watched, event);
}

void frmMain::addField(TwipLayout& frame, const Field& field) {
    QWidget* parent = frame.parentWidget();
    auto* caption = AddToFrame(frame, Regular(new Caption(Utf8(field.caption), parent)),
                               Utf8(field.labelName), LabelTwips(field), Fit::Caption);
    auto* box = AddToFrame(frame, MakeTextBox(parent, field), Utf8(field.boxName), field.box,
                           Fit::AfterCaptions);
    Describe(box, field.accessibleName, field.accessibleDescription);
    // A screen reader names a box by the caption that labels it.
    caption->setAccessibleName(box->accessibleName());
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
    frame.parentWidget()->setAccessibleName(FrameAccessibleName(panel));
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
    connect(button, &QPushButton::clicked, this,
            [this, &panel, resultBox] { run(panel, resultBox); });
}

void frmMain::buildAddressLabel(TwipLayout& window) {
    const QString host = HostText(client_.baseUrl());
    auto* address = new QLabel(host, window.parentWidget());
    address->setObjectName(QStringLiteral("Label3"));
    address->setAccessibleName(AddressAccessibleName(host));
    address->setAccessibleDescription(Utf8(AddressDescription));
    window.addWidget(address, AddressTwips, Fit::WholeText);
}

// Tab walks what takes the focus in the order it was built: the fields in their order, each
// panel's button, then the box its reply lands in.
void frmMain::chainTabOrder() {
    QList<QWidget*> chain = table_->findChildren<QWidget*>();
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
// box's text, and any failure leaves every field as it was and shows the function's warning with
// its cause.
void frmMain::run(const Panel& panel, ResultBox* resultBox) {
    const FieldTexts texts = fieldTexts();
    const gateway::GatewayResult reply = RunBlocking([&] { return panel.call(client_, texts); });
    if (!reply) {
        ShowWarning(this, WarningText(panel), WarningAccessibleText(panel),
                    QString::fromStdString(gateway::FailureText(reply.failure())));
        return;
    }
    resultBox->showReply(FromGatewayText(*reply));
    AnnounceReply(resultBox, resultBox->text(), FromGatewayText(texts.password));
}

} // namespace ui
