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

// A document lays out and keeps each block on its own, at a cost per block that a reply of a
// million line breaks makes seconds and hundreds of megabytes, and wraps a block in a time that
// grows with the square of its length. So the reply's lines go into blocks of many lines each,
// apart by line separators, which are drawn as the line breaks they stand for, and a long line is
// cut into blocks of a few thousand characters, after a space where there is one.
constexpr int LinesPerBlock = 128;
constexpr qsizetype BlockCharacters = 4096;
constexpr QChar BlockBreak = u'\n'; // to setPlainText
constexpr QChar LineSeparator = QChar::LineSeparator;
constexpr QChar NoBreak = u'\u200B';

// The reply as the document shows it, and where that parts from the reply itself; and as clients
// read it, at the document's offsets: each line break one "\n", and a cut in a long line a zero
// width space, which is no break. A NUL shows as a space: a D-Bus string ends at one, and a screen
// reader would read the reply cut short.
class ShownReply {
public:
    explicit ShownReply(const QString& reply) {
        shown_.reserve(reply.size() + reply.size() / BlockCharacters + 1);
        forClients_.reserve(shown_.capacity());
        for (qsizetype at = 0; at < reply.size();) {
            if (IsLineBreak(reply[at])) {
                const qsizetype length = LineBreakLength(reply, at);
                breakLine(length);
                at += length;
                continue;
            }
            if (cutBefore(reply, at)) {
                cutLine();
            }
            const QChar character = reply[at] == u'\0' ? QChar(u' ') : reply[at];
            shown_ += character;
            forClients_ += character;
            ++blockCharacters_;
            ++lineCharacters_;
            ++at;
        }
    }

    const QString& text() const { return shown_; }
    QString takeClientsText() { return std::move(forClients_); }
    std::vector<ReplyWindow::Shift> takeShifts() { return std::move(shifts_); }

private:
    // A break in the document that stands for `replyLength` characters of the reply.
    void note(qsizetype replyLength) {
        if (replyLength != 1) {
            replyAhead_ += replyLength - 1;
            shifts_.push_back({shown_.size(), replyAhead_});
        }
    }

    void breakLine(qsizetype replyLength) {
        note(replyLength);
        forClients_ += u'\n';
        lineCharacters_ = 0;
        if (++blockLines_ >= LinesPerBlock || blockCharacters_ >= BlockCharacters) {
            endBlock();
        } else {
            shown_ += LineSeparator;
        }
    }

    // A cut in a long line stands for nothing in the reply.
    void cutLine() {
        note(0);
        forClients_ += NoBreak;
        endBlock();
    }

    void endBlock() {
        shown_ += BlockBreak;
        blockLines_ = 0;
        blockCharacters_ = 0;
        lineCharacters_ = 0;
    }

    // Whether a long line is cut before `at`: past a block's length after a space, or long past
    // it between two characters.
    bool cutBefore(const QString& reply, qsizetype at) const {
        if (lineCharacters_ < BlockCharacters) {
            return false;
        }
        if (reply[at - 1] == u' ') {
            return true;
        }
        return lineCharacters_ >= 2 * BlockCharacters && !reply[at].isLowSurrogate() &&
               !reply[at].isMark();
    }

    QString shown_;
    QString forClients_;
    std::vector<ReplyWindow::Shift> shifts_;
    qsizetype replyAhead_ = 0;
    int blockLines_ = 0;
    qsizetype blockCharacters_ = 0;
    qsizetype lineCharacters_ = 0; // since the last line break or cut
};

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
    ShownReply shown(reply_);
    setPlainText(shown.text());
    shownText_ = shown.takeClientsText();
    shifts_ = shown.takeShifts();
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
        QTextCursor cursor = textCursor();
        const auto mode =
            modifiers == Qt::ShiftModifier ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor;
        cursor.setPosition(static_cast<int>(up ? previousLineStart(cursor.position())
                                               : nextLineStart(cursor.position())),
                           mode);
        setTextCursor(cursor);
        ensureCursorVisible();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

// The start of the line before the caret's, or of the first line from inside it.
qsizetype ReplyWindow::previousLineStart(qsizetype position) const {
    const qsizetype lineStart = position == 0 ? 0 : shownText_.lastIndexOf(u'\n', position - 1) + 1;
    return lineStart == 0 ? 0 : shownText_.lastIndexOf(u'\n', lineStart - 2) + 1;
}

// The start of the line after the caret's, or the end from the last line.
qsizetype ReplyWindow::nextLineStart(qsizetype position) const {
    const qsizetype lineEnd = shownText_.indexOf(u'\n', position);
    return lineEnd < 0 ? shownText_.size() : lineEnd + 1;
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
    const auto after = std::lower_bound(
        shifts_.begin(), shifts_.end(), documentPosition,
        [](const Shift& shift, qsizetype position) { return shift.at < position; });
    const qsizetype ahead = after == shifts_.begin() ? 0 : std::prev(after)->replyAhead;
    return std::clamp<qsizetype>(documentPosition + ahead, 0, reply_.size());
}

} // namespace ui
