#include "result_box.h"

#include "look/images.h"
#include "reply_tooltip.h"
#include "reply_window.h"
#include "accessibility/text_spans.h"

#include <QAction>
#include <QEvent>
#include <QFontMetricsF>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <limits>

namespace ui {
namespace {

// The room a line edit keeps between its contents' edge and its text, on each side.
constexpr int LineEditTextMargin = 2;
// A text this many times wider in characters than the box in pixels is measured in part: a
// glyph narrower than a pixel is rare, and measuring a 1 MiB reply whole takes a while.
constexpr qsizetype MeasuredCharactersPerPixel = 4;

QIcon WholeReplyIcon() {
    return QIcon::fromTheme(QStringLiteral("view-more-horizontal"),
                            AtBothScales(QStringLiteral("whole-reply/whole-reply")));
}

bool HoldsLineBreak(const QString& text) {
    return std::any_of(text.begin(), text.end(), IsLineBreak);
}

bool SelectsAll(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

} // namespace

// A line edit lays out and measures its whole text on every change and every paint, so a long
// reply costs two full passes of text shaping. Scripts that need shaping to be legible are still
// shaped; for the rest Qt then only maps characters to glyphs, about twice as fast.
ResultBox::ResultBox(const QString& function, QWidget* parent)
    : QLineEdit(parent), function_(function),
      wholeReply_(addAction(WholeReplyIcon(), QLineEdit::TrailingPosition)) {
    setMaxLength(std::numeric_limits<int>::max());
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    QFont unshaped = font();
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);
    const QString showWhole = QStringLiteral("Show the whole reply");
    wholeReply_->setText(showWhole);
    wholeReply_->setToolTip(showWhole);
    wholeReply_->setVisible(false);
    connect(wholeReply_, &QAction::triggered, this, &ResultBox::showWholeReply);
    updateSummary();
}

// A line edit keeps its horizontal scroll from one text to the next and moves it only when it
// paints, so after a long reply read to its end a shorter one would show its end too. One paint
// of the empty box starts the scroll over.
void ResultBox::showReply(const QString& reply) {
    clear();
    repaint();
    setText(reply);
    setCursorPosition(0);
    setToolTip(ReplyToolTip(reply, screen()));
    replied_ = true;
    updateWholeReplySign();
    // A window open on the panel's reply shows the panel's latest.
    if (replyWindow_ != nullptr) {
        replyWindow_->showReply(reply);
    }
}

void ResultBox::showWholeReply() {
    if (!replied_) {
        return;
    }
    if (replyWindow_ == nullptr) {
        replyWindow_ = new ReplyWindow(function_, text(), this);
    }
    replyWindow_->show();
    replyWindow_->raise();
    replyWindow_->activateWindow();
}

// Windows' style draws a read-only box's frame as read-only whether it has the focus or not, and a
// result box has no caret either: nothing would show where the focus is. With the focus, the frame
// is drawn as a focused box's.
void ResultBox::initStyleOption(QStyleOptionFrame* option) const {
    QLineEdit::initStyleOption(option);
    if (hasFocus()) {
        option->state &= ~QStyle::State_ReadOnly;
    }
}

// Tab into a line edit selects its whole text and puts the cursor at the end, which scrolls a long
// reply to its end. A reply that fits stays selected, ready to copy, with its start in view. A
// longer one is not: a screen reader reads a selection whole, and would read a long page out at
// every Tab; the caret waits at its start, where the first line and the summary are read.
void ResultBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const qsizetype length = text().size();
    if (length == 0 || !SelectsAll(event->reason())) {
        return;
    }
    if (wholeReply_->isVisible()) {
        setCursorPosition(0);
    } else {
        setSelection(static_cast<int>(length), -static_cast<int>(length));
    }
}

void ResultBox::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        showWholeReply();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void ResultBox::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    updateWholeReplySign();
}

void ResultBox::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        updateWholeReplySign();
    }
}

// On one line, as wide as the box's text area without the sign.
bool ResultBox::replyFits() const {
    const QString reply = text();
    if (HoldsLineBreak(reply)) {
        return false;
    }
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const int room = contents.marginsRemoved(textMargins()).width() - 2 * LineEditTextMargin;
    const qsizetype measured = std::max<qsizetype>(room, 0) * MeasuredCharactersPerPixel;
    const QFontMetricsF metrics(font());
    if (metrics.horizontalAdvance(reply.left(measured)) > room) {
        return false;
    }
    return reply.size() <= measured || metrics.horizontalAdvance(reply) <= room;
}

void ResultBox::updateWholeReplySign() {
    wholeReply_->setVisible(replied_ && !replyFits());
    updateSummary();
}

// What a screen reader adds after the box's text: that it has none yet, or how much there is to
// a reply that the box does not show whole, and where it all shows.
void ResultBox::updateSummary() {
    QString summary;
    const QString reply = text();
    if (!replied_) {
        summary = QStringLiteral("no reply yet");
    } else if (reply.isEmpty()) {
        summary = QStringLiteral("empty reply");
    } else if (wholeReply_->isVisible()) {
        const qsizetype lines = ReplyLineCount(reply);
        summary = (lines > 1 ? QStringLiteral("%1 lines").arg(lines)
                             : QStringLiteral("%1 characters").arg(reply.size())) +
                  QStringLiteral("; Enter shows the whole reply");
    }
    if (accessibleDescription() != summary) {
        setAccessibleDescription(summary);
    }
}

} // namespace ui
