/*
 * Presents a QLineEdit to accessibility clients as editable text, which they reach through
 * interface_cast(). Text handed out comes from readableText(), which masks or empties what the box
 * hides. Edits work the other way: they take the box's real text, change it and hand the whole
 * back through replaceWhole(), which leaves a read-only box alone. Nothing is cached here: text,
 * caret and selection stay in the box, so answers follow its current state.
 */
#include "line_edit_accessible.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextBoundaryFinder>

#include <algorithm>

namespace ui {
namespace {

constexpr int CursorOffset = -2; // a client's way to ask at the caret
constexpr int EndOffset = -1;    // and at the end of the text

// The accessibility interface counts in int, Qt's strings in qsizetype.
int Size(const QString& text) {
    return static_cast<int>(text.size());
}

// The finder also stops at boundaries that neither start nor end an item, such as those between
// punctuation marks; these do not count as edges.
bool AtItemEdge(const QTextBoundaryFinder& finder) {
    return (finder.boundaryReasons() &
            (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
}

// The word or sentence around the offset: from the nearest item edge at or before it to the next
// one after it, as Qt's own default answers. That default loops for good after the last
// character, and where no edge comes before the offset, as in "-1 busy" or "***".
QString ItemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type,
               int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    // The end of the text is a valid caret position but holds no character, so it yields no item
    // and leaves both offsets at -1.
    if (offset < 0 || offset >= Size(text)) {
        return {};
    }
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    int start = offset;
    // Stopping at 0 ends the walk even where the text opens with no item edge.
    while (start > 0 && !AtItemEdge(finder)) {
        start = static_cast<int>(finder.toPreviousBoundary());
    }
    // The walk back moved the finder, so the search for the end starts again from the offset.
    finder.setPosition(offset);
    qsizetype end = 0;
    // Steps at least once, so that an edge at the offset itself is not taken for the end. In "one
    // two", offset 5 walks back to 4 and on to 7, giving "two"; offset 3 is already an edge and
    // gives the space, 3 to 4.
    do {
        end = finder.toNextBoundary();
    } while (end != -1 && end < text.size() && !AtItemEdge(finder));
    *startOffset = start;
    *endOffset = end == -1 ? Size(text) : static_cast<int>(end);
    return text.mid(*startOffset, *endOffset - *startOffset);
}

} // namespace

LineEditAccessible::LineEditAccessible(QLineEdit* box)
    : QAccessibleWidget(box, QAccessible::EditableText) {
    addControllingSignal(QStringLiteral("textChanged(const QString&)"));
    addControllingSignal(QStringLiteral("returnPressed()"));
}

// The cast holds because the constructor accepts nothing but a QLineEdit.
QLineEdit* LineEditAccessible::box() const {
    return static_cast<QLineEdit*>(widget());
}

// One star stands for each character of a password, so offsets and lengths still match the box's
// own: "abc" reads as "***". With NoEcho even the length stays hidden.
QString LineEditAccessible::readableText() const {
    switch (box()->echoMode()) {
    case QLineEdit::Normal:
        return box()->text();
    case QLineEdit::NoEcho:
        return {};
    case QLineEdit::Password:
    case QLineEdit::PasswordEchoOnEdit:
        break;
    }
    return QString(box()->text().size(), QLatin1Char('*'));
}

// Offsets other than the two special ones pass through unchecked, so range checks are left to
// whoever uses the result.
int LineEditAccessible::resolved(int offset) const {
    if (offset == CursorOffset) {
        return cursorPosition();
    }
    return offset == EndOffset ? characterCount() : offset;
}

QString LineEditAccessible::text(QAccessible::Text t) const {
    QString text = t == QAccessible::Value ? readableText() : QString();
    if (text.isEmpty()) {
        text = QAccessibleWidget::text(t);
    }
    // The placeholder serves as description only when the base class supplies none.
    if (text.isEmpty() && t == QAccessible::Description) {
        text = box()->placeholderText();
    }
    return text;
}

void LineEditAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t != QAccessible::Value) {
        QAccessibleWidget::setText(t, text);
        return;
    }
    replaceWhole(text);
}

QAccessible::State LineEditAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // A result box is read-only, not editable, so that a screen reader says so.
    state.readOnly = box()->isReadOnly();
    state.editable = !state.readOnly;
    // NoEcho counts as a password box too, although it reads as empty.
    state.passwordEdit = box()->echoMode() != QLineEdit::Normal;
    state.selectableText = true;
    return state;
}

// The result is an untyped pointer, so each cast must first select the matching base: the
// interfaces are separate base classes and may lie at different addresses within the object.
void* LineEditAccessible::interface_cast(QAccessible::InterfaceType t) {
    if (t == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (t == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(t);
}

// The box has at most one selection, at index 0; another index, or no selection, reports the empty
// range 0 to 0.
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

// Replaces the current selection, since the box cannot hold a second one.
void LineEditAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset);
}

void LineEditAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        box()->deselect();
    }
}

void LineEditAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) {
        // The box wants a length where the client gives an end: 2 to 5 becomes start 2, length 3.
        box()->setSelection(startOffset, endOffset - startOffset);
    }
}

int LineEditAccessible::cursorPosition() const {
    return box()->cursorPosition();
}

void LineEditAccessible::setCursorPosition(int position) {
    box()->setCursorPosition(position);
}

QString LineEditAccessible::text(int startOffset, int endOffset) const {
    // Without this check, offsets such as 3 and 2 would pass mid() a length of -1, which means
    // everything up to the end.
    if (startOffset > endOffset) {
        return {};
    }
    return readableText().mid(startOffset, endOffset - startOffset);
}

QString LineEditAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                         int* startOffset, int* endOffset) const {
    // Resolved first, because ItemAt() rejects negative offsets.
    offset = resolved(offset);
    switch (boundaryType) {
    case QAccessible::WordBoundary:
        return ItemAt(readableText(), offset, QTextBoundaryFinder::Word, startOffset, endOffset);
    case QAccessible::SentenceBoundary:
        return ItemAt(readableText(), offset, QTextBoundaryFinder::Sentence, startOffset,
                      endOffset);
    default:
        return QAccessibleTextInterface::textAtOffset(offset, boundaryType, startOffset, endOffset);
    }
}

QString LineEditAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                             int* startOffset, int* endOffset) const {
    return QAccessibleTextInterface::textBeforeOffset(resolved(offset), boundaryType, startOffset,
                                                      endOffset);
}

QString LineEditAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    return QAccessibleTextInterface::textAfterOffset(resolved(offset), boundaryType, startOffset,
                                                     endOffset);
}

// Counts what clients may read, so that the count agrees with text(): a NoEcho box reports 0
// whatever it holds.
int LineEditAccessible::characterCount() const {
    return Size(readableText());
}

// Placed from the caret's rectangle, which the box reports with its scrolling applied, and the
// advance of the shown text between the caret and the character.
QRect LineEditAccessible::characterRect(int offset) const {
    // The shown text, not the real one, gives widths that match the screen when the box draws mask
    // characters.
    const QString shown = box()->displayText();
    if (offset < 0 || offset >= Size(shown)) {
        return {};
    }
    const QFontMetrics metrics(box()->font());
    const QRect caret = box()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretAt = box()->cursorPosition();
    // minmax() returns references, which stay valid here because both arguments are named
    // variables.
    const auto [from, to] = std::minmax(offset, caretAt);
    const int between = metrics.horizontalAdvance(shown.mid(from, to - from));
    // With the caret at 5, character 2 lies left of it by the width of characters 2 to 4, and
    // character 7 lies right of it by the width of 5 and 6.
    const int x = caret.x() + (offset < caretAt ? -between : between);
    const QRect character(x, caret.y(), metrics.horizontalAdvance(shown.mid(offset, 1)),
                          caret.height());
    // Clients work in screen coordinates, the caret's rectangle in the box's own.
    return character.translated(box()->mapToGlobal(QPoint(0, 0)));
}

int LineEditAccessible::offsetAtPoint(const QPoint& point) const {
    return box()->cursorPositionAt(box()->mapFromGlobal(point));
}

// The box scrolls to keep its caret visible, so the start goes last: it stays in view even when
// the range is wider than the box. The caret is left at startIndex.
void LineEditAccessible::scrollToSubstring(int startIndex, int endIndex) {
    box()->setCursorPosition(endIndex);
    box()->setCursorPosition(startIndex);
}

// A line edit has one format throughout.
QString LineEditAccessible::attributes(int offset, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = offset;
    return {};
}

// A read-only box, such as a result box, is read-only to clients too.
void LineEditAccessible::replaceWhole(const QString& text) {
    if (!box()->isReadOnly()) {
        // setText() also drops the selection and the undo history and puts the caret at the end,
        // so a client's edit, however small, does the same.
        box()->setText(text);
    }
}

// Starts from the real text, as the other edits do; starting from readableText() would write the
// mask's stars into a password. Removing 1 to 3 from "hello" leaves "hlo".
void LineEditAccessible::deleteText(int startOffset, int endOffset) {
    replaceWhole(box()->text().remove(startOffset, endOffset - startOffset));
}

void LineEditAccessible::insertText(int offset, const QString& text) {
    replaceWhole(box()->text().insert(offset, text));
}

// Done as one replacement, so the box changes its text once and never shows the state between
// removal and insertion: "hello" with 1 to 3 replaced by "u" becomes "hulo".
void LineEditAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    replaceWhole(box()->text().replace(startOffset, endOffset - startOffset, text));
}

} // namespace ui
