#include "reply_window.h"

#include "accessibility/accessibility.h"
#include "layout/screen_fit.h"
#include "reply_tooltip.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMimeData>
#include <QScreen>
#include <QStyle>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace ui {
namespace {

// The window opens this many average characters wide and lines tall, or as much of it as the
// screen has room for.
constexpr int OpeningColumns = 80;
constexpr int OpeningLines = 24;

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

QSize OpeningSize(const QWidget& window) {
    const QFontMetrics metrics(window.font());
    const QSize wanted(metrics.averageCharWidth() * OpeningColumns,
                       metrics.lineSpacing() * OpeningLines);
    return wanted.boundedTo(window.screen()->availableSize() * 3 / 4);
}

// Over the window it came from, where the user looks, and inside the screen; else a window
// manager may put it in a corner, part of it off the screen.
QRect OpeningGeometry(const QWidget& window, const QWidget& from) {
    const QRect placed =
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, OpeningSize(window), from.geometry());
    return KeptOn(window.screen()->availableGeometry(), placed, QMargins());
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
    setGeometry(OpeningGeometry(*this, *box->window()));
    // A window that is its own text area has no child to hand the focus to as it opens; without
    // this, keys still reach it but nothing has the focus, and a screen reader hears of none.
    setFocus(Qt::OtherFocusReason);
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
