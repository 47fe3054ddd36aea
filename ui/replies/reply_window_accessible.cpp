/*
 * Answers an accessibility client's questions about a reply window in offsets into the window's
 * shownText(), which match the document's positions one for one. An incoming offset is usually
 * turned from a caret or end marker into a real position first, then checked against
 * characterCount(), and only then reaches a cursor or the string. Line queries go through
 * lineAt(), alone or by way of neighbourItem(), while other boundaries are left to Qt's text
 * interface or, before Qt 6.5, partly to ItemAt(). No text is kept here: each call reads the
 * window afresh, so a new reply needs no update.
 */
#include "reply_window_accessible.h"

#include "accessibility/text_spans.h"
#include "reply_window.h"

#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
#include "accessibility/word_query.h"
#endif

#include <QFontMetrics>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>
#include <limits>

namespace ui {

ReplyWindowAccessible::ReplyWindowAccessible(ReplyWindow* window)
    : QAccessibleWidget(window, QAccessible::EditableText) {}

// The constructor takes nothing but a ReplyWindow, so the static cast holds without a check.
ReplyWindow* ReplyWindowAccessible::replyWindow() const {
    return static_cast<ReplyWindow*>(widget());
}

// A reference into the window, whose text the next showReply() replaces: use it within the call
// and don't store it.
const QString& ReplyWindowAccessible::shown() const {
    return replyWindow()->shownText();
}

// Other values pass through unchanged, negative ones included, so callers still have to check the
// range. With ten characters and the caret at 4, -2 gives 4, -1 gives 10 and -3 stays -3.
int ReplyWindowAccessible::resolved(int offset) const {
    if (offset == AtCaret) {
        return cursorPosition();
    }
    return offset == AtEnd ? characterCount() : offset;
}

QAccessible::State ReplyWindowAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The EditableText role given to the constructor would suggest a field to type in; these flags
    // say that it can only be read and selected from.
    state.readOnly = true;
    state.editable = false;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void* ReplyWindowAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        // The cast must come before the conversion to void*: the text interface is the second
        // base, at another address than the object's start, and the caller casts the pointer
        // straight back.
        return static_cast<QAccessibleTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

// Both offsets are zeroed first, so an index other than 0, or a window with nothing selected,
// reads as the empty range 0 to 0.
void ReplyWindowAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    const QTextCursor cursor = replyWindow()->textCursor();
    if (selectionIndex == 0 && cursor.hasSelection()) {
        *startOffset = cursor.selectionStart();
        *endOffset = cursor.selectionEnd();
    }
}

int ReplyWindowAccessible::selectionCount() const {
    return replyWindow()->textCursor().hasSelection() ? 1 : 0;
}

// The window holds a single selection, so adding one replaces what was selected.
void ReplyWindowAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void ReplyWindowAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        QTextCursor cursor = replyWindow()->textCursor();
        cursor.clearSelection();
        // textCursor() hands out a copy, so the change shows only once it is set back. The caret
        // stays where it was; only the anchor moves to it.
        replyWindow()->setTextCursor(cursor);
    }
}

void ReplyWindowAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    const int length = characterCount();
    const int start = resolved(startOffset);
    const int end = resolved(endOffset);
    // A bad range is dropped whole, leaving caret and selection as they were. An end equal to the
    // length is allowed, as the caret can stand after the last character.
    if (selectionIndex != 0 || start < 0 || end < start || end > length) {
        return;
    }
    QTextCursor cursor = replyWindow()->textCursor();
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    replyWindow()->setTextCursor(cursor);
}

int ReplyWindowAccessible::cursorPosition() const {
    return replyWindow()->textCursor().position();
}

void ReplyWindowAccessible::setCursorPosition(int position) {
    position = resolved(position);
    if (position < 0 || position > characterCount()) {
        return;
    }
    QTextCursor cursor = replyWindow()->textCursor();
    cursor.setPosition(position);
    replyWindow()->setTextCursor(cursor);
}

QString ReplyWindowAccessible::text(int startOffset, int endOffset) const {
    const int length = characterCount();
    // Reading clamps where the setters refuse: of 100 characters, 90 to 500 gives the last ten.
    // The end is clamped to no less than the start, because 4 to 3 would otherwise ask mid() for a
    // length of -1, which means all the rest.
    const int start = std::clamp(resolved(startOffset), 0, length);
    const int end = std::clamp(resolved(endOffset), start, length);
    return shown().mid(start, end - start);
}

// The line is the reply's line, its "\n" included, whatever the window's width.
QString ReplyWindowAccessible::lineAt(int offset, int* startOffset, int* endOffset) const {
    if (offset < 0 || offset > characterCount()) {
        return NoTextItem(startOffset, endOffset);
    }
    const TextSpan line = ReplyLineAt(shown(), offset, std::numeric_limits<qsizetype>::max());
    *startOffset = static_cast<int>(line.start);
    *endOffset = static_cast<int>(line.end);
    return shown().mid(line.start, line.end - line.start);
}

QString ReplyWindowAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    offset = resolved(offset);
    // Lines are taken before the range check below because lineAt() makes the same check itself.
    if (IsLineBoundary(boundaryType)) {
        return lineAt(offset, startOffset, endOffset);
    }
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
    if (boundaryType == QAccessible::WordBoundary) {
        return ItemAt(shown(), offset, QTextBoundaryFinder::Word, startOffset, endOffset);
    }
    if (boundaryType == QAccessible::SentenceBoundary) {
        return ItemAt(shown(), offset, QTextBoundaryFinder::Sentence, startOffset, endOffset);
    }
#endif
    if (offset < 0 || offset > characterCount()) {
        return NoTextItem(startOffset, endOffset);
    }
    return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
}

QString ReplyWindowAccessible::textBeforeOffset(int offset,
                                                QAccessible::TextBoundaryType boundaryType,
                                                int* startOffset, int* endOffset) const {
    return neighbourItem(offset, boundaryType, false, startOffset, endOffset);
}

QString ReplyWindowAccessible::textAfterOffset(int offset,
                                               QAccessible::TextBoundaryType boundaryType,
                                               int* startOffset, int* endOffset) const {
    return neighbourItem(offset, boundaryType, true, startOffset, endOffset);
}

QString ReplyWindowAccessible::neighbourItem(int offset, QAccessible::TextBoundaryType boundaryType,
                                             bool after, int* startOffset, int* endOffset) const {
    offset = resolved(offset);
    if (offset < 0 || offset > characterCount()) {
        return NoTextItem(startOffset, endOffset);
    }
    if (IsLineBoundary(boundaryType)) {
        return NeighbourLine(
            [this](int at, int* start, int* end) { return lineAt(at, start, end); }, offset,
            characterCount(), after, startOffset, endOffset);
    }
    // The calls name the base class on purpose: unqualified, they would reach this class's
    // overrides, which call back here without end.
    return after ? QAccessibleTextInterface::textAfterOffset(offset, boundaryType, startOffset,
                                                             endOffset)
                 : QAccessibleTextInterface::textBeforeOffset(offset, boundaryType, startOffset,
                                                              endOffset);
}

int ReplyWindowAccessible::characterCount() const {
    return TextLength(shown());
}

QRect ReplyWindowAccessible::characterRect(int offset) const {
    // Unlike a caret position, the offset must have a character at it, so the text's length is
    // refused too, and the markers -1 and -2 are not resolved.
    if (offset < 0 || offset >= characterCount()) {
        return {};
    }
    QTextCursor cursor(replyWindow()->document());
    cursor.setPosition(offset);
    const QRect caret = replyWindow()->cursorRect(cursor);
    // cursorRect() gives the caret's place and height but not the character's width, which comes
    // from the font.
    const int width = QFontMetrics(replyWindow()->font()).horizontalAdvance(shown().at(offset));
    const QRect character(caret.x(), caret.y(), width, caret.height());
    return character.translated(replyWindow()->viewport()->mapToGlobal(QPoint(0, 0)));
}

int ReplyWindowAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint inViewport = replyWindow()->viewport()->mapFromGlobal(point);
    if (!replyWindow()->viewport()->rect().contains(inViewport)) {
        return -1;
    }
    return replyWindow()->cursorForPosition(inViewport).position();
}

void ReplyWindowAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const int start = resolved(startIndex);
    const int end = resolved(endIndex);
    if (start < 0 || end < start || end > characterCount()) {
        return;
    }
    // The end is scrolled into view first and the start last, so a range that fits shows whole and
    // a longer one shows from its start. The caret is left at the start with nothing selected.
    QTextCursor cursor(replyWindow()->document());
    cursor.setPosition(end);
    replyWindow()->setTextCursor(cursor);
    replyWindow()->ensureCursorVisible();
    cursor.setPosition(start);
    replyWindow()->setTextCursor(cursor);
    replyWindow()->ensureCursorVisible();
}

// The window draws the reply in one format: one attribute run spans it all.
QString ReplyWindowAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    offset = resolved(offset);
    if (offset < 0 || offset > characterCount()) {
        NoTextItem(startOffset, endOffset);
        return {};
    }
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QAccessibleInterface* ReplyWindowAccessible::Of(const QString&, QObject* object) {
    // The class name can't tell a reply window apart: ReplyWindow declares no Q_OBJECT, so its
    // meta-object is QPlainTextEdit's. The C++ type decides instead, and a null result leaves the
    // object to other factories.
    auto* window = dynamic_cast<ReplyWindow*>(object);
    return window != nullptr ? new ReplyWindowAccessible(window) : nullptr;
}

} // namespace ui
