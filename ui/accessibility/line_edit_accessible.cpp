#include "line_edit_accessible.h"

#include "blocking_call/blocking_call.h"
#include "password_box.h"
#include "text_spans.h"

#ifdef ZIBSMS_OWN_WORD_QUERY
#include "word_query.h"
#endif

#include <QFontMetrics>
#include <QLineEdit>

#include <algorithm>
#include <optional>

namespace ui {
namespace {

// A reply's line read in pieces of at most this many characters: about ten seconds of speech.
constexpr qsizetype LongestReadLine = 150;

// A line edit draws a CR or an LF as a space, and its answers to clients say the same: a screen
// reader takes a final LF for an empty last line, and reads that line where the caret sits after
// Tab instead of the box's text. A NUL is a space too: a D-Bus string ends at one, and a client
// would read the text cut short there. Offsets and lengths stay those of the text itself.
QString AsDrawn(QString text) {
    std::replace_if(
        text.begin(), text.end(),
        [](QChar character) {
            return character == u'\r' || character == u'\n' || character == u'\0';
        },
        QChar(u' '));
    return text;
}

} // namespace

LineEditAccessible::LineEditAccessible(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

QLineEdit* LineEditAccessible::box() const {
    return static_cast<QLineEdit*>(widget());
}

QString LineEditAccessible::readableText() const {
    return PasswordBox::TextForClients(*box()).value_or(AsDrawn(box()->text()));
}

int LineEditAccessible::resolved(int offset) const {
    if (offset == AtCaret) {
        return cursorPosition();
    }
    return offset == AtEnd ? characterCount() : offset;
}

// A change names an offset from 0 to the text's length, or -1 for its end, as AT-SPI gives the
// end of a range. Any other offset is refused: nothing is padded, and no offset counts from the
// end.
std::optional<int> LineEditAccessible::changeOffset(int offset) const {
    const int length = characterCount();
    if (offset == AtEnd) {
        return length;
    }
    if (offset < 0 || offset > length) {
        return std::nullopt;
    }
    return offset;
}

// A reversed range is refused too.
std::optional<LineEditAccessible::Range> LineEditAccessible::changeRange(int startOffset,
                                                                         int endOffset) const {
    const std::optional<int> start = changeOffset(startOffset);
    const std::optional<int> end = changeOffset(endOffset);
    if (!start || !end || *start > *end) {
        return std::nullopt;
    }
    return Range{*start, *end};
}

// A read takes the part of the range that lies in the text; a reversed range has none.
LineEditAccessible::Range LineEditAccessible::readRange(int startOffset, int endOffset) const {
    const int length = characterCount();
    const int start = std::clamp(resolved(startOffset), 0, length);
    return {start, std::clamp(resolved(endOffset), start, length)};
}

// Like a keyboard edit: neither in a read-only box, nor while a call runs.
bool LineEditAccessible::takesEdits() const {
    return !box()->isReadOnly() && !BlockingCallRunning();
}

// Qt would describe a box without a description of its own by its tool tip; a result box's shows
// its reply, as markup, and a screen reader reads the reply itself.
QString LineEditAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Description) {
        const QString description = box()->accessibleDescription();
        return description.isEmpty() ? box()->placeholderText() : description;
    }
    QString text = t == QAccessible::Value ? readableText() : QString();
    if (text.isEmpty()) {
        text = QAccessibleWidget::text(t);
    }
    return text;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    if (takesEdits()) {
        box()->setText(text);
    }
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // A result box is read-only, not editable, so that a screen reader says so.
    state.readOnly = box()->isReadOnly();
    state.editable = !state.readOnly;
    state.passwordEdit = PasswordBox::HidesText(*box());
    state.selectableText = true;
    return state;
}

void* LineEditAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

void LineEditAccessible::doAction(const QString& actionName) {
    if (!BlockingCallRunning()) {
        QAccessibleWidget::doAction(actionName);
    }
}

void LineEditAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && box()->hasSelectedText()) {
        *startOffset = box()->selectionStart();
        *endOffset = *startOffset + box()->selectionLength();
    }
}

int LineEditAccessible::selectionCount() const {
    return box()->hasSelectedText() ? 1 : 0;
}

void LineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0 && !BlockingCallRunning()) {
        box()->deselect();
    }
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    const std::optional<Range> range = changeRange(startOffset, endOffset);
    if (selectionIndex == 0 && range && !BlockingCallRunning()) {
        box()->setSelection(range->start, range->end - range->start);
    }
}

int LineEditAccessible::cursorPosition() const {
    return box()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position) {
    const std::optional<int> at = changeOffset(position);
    if (at && !BlockingCallRunning()) {
        box()->setCursorPosition(*at);
    }
}

QString LineEditAccessible::text(int startOffset, int endOffset) const {
    const Range range = readRange(startOffset, endOffset);
    return readableText().mid(range.start, range.end - range.start);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    offset = resolved(offset);
    switch (boundaryType) {
#ifdef ZIBSMS_OWN_WORD_QUERY
    case QAccessible::WordBoundary:
        return ItemAt(readableText(), offset, QTextBoundaryFinder::Word, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
        return ItemAt(readableText(), offset, QTextBoundaryFinder::Sentence, startOffset,
                      endOffset);
#endif
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary:
        return wholeLine(offset, startOffset, endOffset);
    default:
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
}

// An item that spans the whole text, found at any offset of it, the end included (a screen reader
// asks at the caret); false, with no span, at any other offset.
bool LineEditAccessible::spanWholeTextAt(int offset, int* startOffset, int* endOffset) const {
    const int length = characterCount();
    if (offset < 0 || offset > length) {
        NoTextItem(startOffset, endOffset);
        return false;
    }
    *startOffset = 0;
    *endOffset = length;
    return true;
}

// An input box's text is one line whatever it holds (see AsDrawn); Qt would split it at each
// LF. A read-only box shows a reply to read: a screen reader reads it by the reply's own lines
// (see ReplyLineAt), so that the focus reads its first line, not all of a long page.
QString LineEditAccessible::wholeLine(int offset, int* startOffset, int* endOffset) const {
    if (!spanWholeTextAt(offset, startOffset, endOffset)) {
        return {};
    }
    if (!box()->isReadOnly()) {
        return readableText();
    }
    const TextSpan line = ReplyLineAt(box()->text(), offset, LongestReadLine);
    *startOffset = static_cast<int>(line.start);
    *endOffset = static_cast<int>(line.end);
    return readableText().mid(line.start, line.end - line.start);
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    return neighbourItem(offset, boundaryType, false, startOffset, endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return neighbourItem(offset, boundaryType, true, startOffset, endOffset);
}

QString LineEditAccessible::neighbourItem(int offset, QAccessible::TextBoundaryType boundaryType,
                                          bool after, int* startOffset, int* endOffset) const {
    if (IsLineBoundary(boundaryType)) {
        return NeighbourLine(
            [this](int at, int* start, int* end) { return wholeLine(at, start, end); },
            resolved(offset), characterCount(), after, startOffset, endOffset);
    }
    return after ? QAccessibleTextInterface::textAfterOffset(resolved(offset), boundaryType,
                                                             startOffset, endOffset)
                 : QAccessibleTextInterface::textBeforeOffset(resolved(offset), boundaryType,
                                                              startOffset, endOffset);
}

int LineEditAccessible::characterCount() const {
    return TextLength(readableText());
}

// Placed from the caret's rectangle, which the box reports with its scrolling applied, and the
// advance of the shown text between the caret and the character.
QRect LineEditAccessible::characterRect(int offset) const {
    const QString shown = box()->displayText();
    if (offset < 0 || offset >= TextLength(shown)) {
        return {};
    }
    const QFontMetrics metrics(box()->font());
    const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretAt = box()->cursorPosition();
    const auto [from, to] = std::minmax(offset, caretAt);
    const int between = metrics.horizontalAdvance(shown.mid(from, to - from));
    const int x = caret.x() + (offset < caretAt ? -between : between);
    const QRect character(x, caret.y(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                          caret.height());
    return character.translated(box()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    const std::optional<Range> range = changeRange(startIndex, endIndex);
    if (range && !BlockingCallRunning()) {
        box()->setCursorPosition(range->end);
        box()->setCursorPosition(range->start);
    }
}

// A line edit draws its text in one format, so one attribute run spans it all. A run that ends
// where it starts makes a screen reader read a selection one character short.
QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    spanWholeTextAt(resolved(offset), startOffset, endOffset);
    return {};
}

void LineEditAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void LineEditAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// A read-only box, such as a result box, refuses every edit before anything else is done.
void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    if (!takesEdits()) {
        return;
    }
    if (const std::optional<Range> range = changeRange(startOffset, endOffset)) {
        box()->setText(box()->text().replace(range->start, range->end - range->start, text));
    }
}

} // namespace ui
