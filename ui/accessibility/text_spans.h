#pragma once

#include <QAccessible>
#include <QString>

namespace ui {

// How an accessibility client asks at the caret, and at the end of the text, in an offset.
inline constexpr int AtCaret = -2;
inline constexpr int AtEnd = -1;

inline int TextLength(const QString& text) {
    return static_cast<int>(text.size());
}

inline bool IsLineBoundary(QAccessible::TextBoundaryType boundaryType) {
    return boundaryType == QAccessible::LineBoundary ||
           boundaryType == QAccessible::ParagraphBoundary;
}

// The answer for no item: offsets of -1.
inline QString NoTextItem(int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    return {};
}

// The line before (or after) the one at the offset, as `lineAt(offset, &start, &end)` finds
// lines in a text of `length`; none before the first or after the last.
template <typename LineAt>
QString NeighbourLine(const LineAt& lineAt, int offset, int length, bool after, int* startOffset,
                      int* endOffset) {
    int start = 0;
    int end = 0;
    lineAt(offset, &start, &end);
    if (after) {
        return end > start && end < length ? lineAt(end, startOffset, endOffset)
                                           : NoTextItem(startOffset, endOffset);
    }
    return start > 0 ? lineAt(start - 1, startOffset, endOffset)
                     : NoTextItem(startOffset, endOffset);
}

// Where a span of a text starts and ends, in UTF-16 code units; the end is past its last.
struct TextSpan {
    qsizetype start;
    qsizetype end;
};

// The lines of a reply as a screen reader reads them in its box: its own lines, a line break
// ("\r\n" one) ending the line it closes, and a line longer than `longest` characters taken in
// pieces that end after a space where there is one. At the text's end: its last line, or an empty
// one after a final line break.
TextSpan ReplyLineAt(const QString& text, qsizetype offset, qsizetype longest);

// How many lines the reply has: a final line break ends its last line, and opens none.
qsizetype ReplyLineCount(const QString& text);


} // namespace ui
