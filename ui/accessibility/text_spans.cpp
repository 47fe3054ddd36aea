#include "text_spans.h"

#include "replies/reply_tooltip.h"

#include <algorithm>

namespace ui {
namespace {

bool SplitsCrLf(const QString& text, qsizetype offset) {
    return offset > 0 && offset < text.size() && text[offset - 1] == u'\r' && text[offset] == u'\n';
}

// An offset inside a "\r\n" belongs to the line that it ends.
qsizetype LineStartBefore(const QString& text, qsizetype offset) {
    qsizetype at = SplitsCrLf(text, offset) ? offset - 1 : offset;
    while (at > 0 && !IsLineBreak(text[at - 1])) {
        --at;
    }
    return at;
}

qsizetype LineEndFrom(const QString& text, qsizetype from) {
    const auto found = std::find_if(text.begin() + from, text.end(), IsLineBreak);
    const qsizetype at = found - text.begin();
    return at < text.size() ? at + LineBreakLength(text, at) : at;
}

// The piece of a long line that holds the offset: whole pieces of `longest` from the line's
// start, each ending after its last space.
TextSpan PieceAt(const QString& text, TextSpan line, qsizetype offset, qsizetype longest) {
    qsizetype start = line.start;
    while (line.end - start > longest) {
        const qsizetype space = text.lastIndexOf(u' ', start + longest - 1);
        const qsizetype end = space > start ? space + 1 : start + longest;
        if (offset < end) {
            return {start, end};
        }
        start = end;
    }
    return {start, line.end};
}

} // namespace

TextSpan ReplyLineAt(const QString& text, qsizetype offset, qsizetype longest) {
    offset = std::clamp<qsizetype>(offset, 0, text.size());
    const qsizetype start = LineStartBefore(text, offset);
    if (start == text.size()) {
        return {start, start};
    }
    return PieceAt(text, {start, LineEndFrom(text, start)}, offset, longest);
}

qsizetype ReplyLineCount(const QString& text) {
    qsizetype lines = 0;
    for (qsizetype start = 0; start < text.size(); start = LineEndFrom(text, start)) {
        ++lines;
    }
    return lines;
}

} // namespace ui
