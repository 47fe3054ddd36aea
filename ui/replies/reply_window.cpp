#include "reply_window.h"

#include "accessibility/accessibility.h"
#include "layout/screen_fit.h"
#include "reply_tooltip.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace ui {
namespace {

// The window opens this many average characters wide and lines tall, or as much of it as the
// screen has room for; to open clear of the window it came from, it may shrink to the least.
constexpr int OpeningColumns = 80;
constexpr int OpeningLines = 24;
constexpr int LeastColumns = 40;
constexpr int LeastLines = 10;
// Room kept between the window and the screen's edges and the main window. It also holds what a
// window system draws beyond the frame it reports: under Wine the X window manager draws the
// frames, a resizable window's with a handle below it.
constexpr QMargins Gap{8, 8, 8, 8};

// The document breaks a block at "\r\n" as at one character; the reply keeps both.
std::vector<qsizetype> BlockStarts(const QTextDocument& document, const QString& reply) {
    std::vector<qsizetype> starts;
    qsizetype start = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        starts.push_back(start);
        const qsizetype end = start + block.length() - 1;
        start = end < reply.size() ? end + LineBreakLength(reply, end) : end;
    }
    return starts;
}

QSize OpeningSize(const QWidget& window, int columns, int lines) {
    const QFontMetrics metrics(window.font());
    return {metrics.averageCharWidth() * columns, metrics.lineSpacing() * lines};
}

// The framed panel a box belongs to, or the box itself outside any.
const QWidget& PanelOf(const QWidget& box) {
    for (const QWidget* widget = &box; widget != box.window(); widget = widget->parentWidget()) {
        if (qobject_cast<const QGroupBox*>(widget) != nullptr) {
            return *widget;
        }
    }
    return box;
}

// Beside the window it came from, inside the screen, leaving that window's title bar and the
// panel of the box it came from in view; else a window manager may put it anywhere, over them.
// `frame` is the window's own frame, as far as it is known.
QRect OpeningGeometry(const QWidget& window, const QWidget& box, const QMargins& frame) {
    const QWidget& main = *box.window();
    const QRect mainFrame = main.geometry().marginsAdded(FrameMargins(main));
    const QRect titleBar(mainFrame.topLeft(), QPoint(mainFrame.right(), main.geometry().top() - 1));
    const QWidget& panel = PanelOf(box);
    const QRect panelShown =
        QRect(panel.mapToGlobal(QPoint(0, 0)), panel.size()).intersected(main.geometry());
    const QRect available = main.screen()->availableGeometry().marginsRemoved(Gap);
    const Opening opening{OpeningSize(window, OpeningColumns, OpeningLines)
                              .boundedTo(available.size() * 3 / 4)
                              .grownBy(frame),
                          OpeningSize(window, LeastColumns, LeastLines).grownBy(frame)};
    return PlacedBeside(available, opening, mainFrame.marginsAdded(Gap), {panelShown, titleBar})
        .marginsRemoved(frame);
}

} // namespace

ReplyWindow::ReplyWindow(const QString& function, const QString& reply, QWidget* box)
    : QPlainTextEdit(box->window()), box_(box) {
    setWindowFlag(Qt::Window);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(function + QStringLiteral(" reply"));
    setAccessibleName(function + QStringLiteral(" reply"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    showReply(reply);
    // Until the window shows, its frame is not known; the main window's stands in for it.
    placedFor_ = FrameMargins(*box->window());
    setGeometry(OpeningGeometry(*this, *box, placedFor_));
    // A window that is its own text area has no child to hand the focus to as it opens; without
    // this, keys still reach it but nothing has the focus, and a screen reader hears of none.
    setFocus(Qt::OtherFocusReason);
}

// A window manager frames a window of another kind, such as one that can be resized, in
// another way: once the window's own frame is known, the window is placed for it, once. The
// event's type is read first: the window's own event that deletes it may have been handled.
bool ReplyWindow::event(QEvent* event) {
    const bool handled = QPlainTextEdit::event(event);
    if (MayReportTheFrame(event->type()) && !framed_ && isVisible() && box_ != nullptr &&
        ReportsAFrame(*this)) {
        framed_ = true;
        if (FrameMargins(*this) != placedFor_) {
            placedFor_ = FrameMargins(*this);
            setGeometry(OpeningGeometry(*this, *box_, placedFor_));
        }
    }
    return handled;
}

// The document's new text starts with the caret at its start, as the box's does; the reply is
// announced, so the caret's move back there is not.
void ReplyWindow::showReply(const QString& reply) {
    reply_ = reply;
    const QuietCaret quiet(this);
    setPlainText(reply);
    shownText_ = toPlainText();
    blockStarts_ = BlockStarts(*document(), reply_);
}

// Up and Down go by the reply's own lines, not by the lines the window wraps them into: a screen
// reader reads the reply's line at the caret, and would read a wrapped line again for each of its
// parts. Shift still selects as they go.
void ReplyWindow::keyPressEvent(QKeyEvent* event) {
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Escape && modifiers == Qt::NoModifier) {
        close();
        return;
    }
    const bool up = event->key() == Qt::Key_Up;
    if ((up || event->key() == Qt::Key_Down) && (modifiers & ~Qt::ShiftModifier) == 0) {
        const auto mode =
            modifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        if (!up && !textCursor().block().next().isValid()) {
            moveCursor(QTextCursor::End, mode);
        } else if (up && textCursor().positionInBlock() > 0 &&
                   !textCursor().block().previous().isValid()) {
            moveCursor(QTextCursor::Start, mode);
        } else {
            moveCursor(up ? QTextCursor::PreviousBlock : QTextCursor::NextBlock, mode);
        }
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ReplyWindow::closeEvent(QCloseEvent* event) {
    QPlainTextEdit::closeEvent(event);
    if (event->isAccepted() && box_ != nullptr) {
        box_->activateWindow();
        box_->setFocus(Qt::OtherFocusReason);
    }
}

QMimeData* ReplyWindow::createMimeDataFromSelection() const {
    const QTextCursor cursor = textCursor();
    const qsizetype from = replyOffset(cursor.selectionStart());
    auto* selected = new QMimeData;
    selected->setText(reply_.mid(from, replyOffset(cursor.selectionEnd()) - from));
    return selected;
}

qsizetype ReplyWindow::replyOffset(int documentPosition) const {
    const QTextBlock block = document()->findBlock(documentPosition);
    const qsizetype start = blockStarts_[static_cast<std::size_t>(block.blockNumber())];
    return std::min(start + documentPosition - block.position(), reply_.size());
}

} // namespace ui
