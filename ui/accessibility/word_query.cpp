/*
 * Finds an item's two ends by walking a boundary finder outwards from the offset, passing over
 * boundaries that are no item edge.
 */
#include "word_query.h"

namespace ui {
namespace {

bool AtItemEdge(const QTextBoundaryFinder& finder) {
    return (finder.boundaryReasons() &
            (QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem)) != 0;
}

} // namespace

QString ItemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type,
               int* startOffset, int* endOffset) {
    *startOffset = *endOffset = -1;
    const int length = static_cast<int>(text.size());
    if (offset < 0 || offset >= length) {
        return {};
    }
    QTextBoundaryFinder finder(type, text);
    finder.setPosition(offset);
    int start = offset;
    // Stopping at 0 ends the search where no edge comes first. In "-1 busy", offset 5 steps back
    // to 3.
    while (start > 0 && !AtItemEdge(finder)) {
        start = static_cast<int>(finder.toPreviousBoundary());
    }
    finder.setPosition(offset);
    qsizetype end = 0;
    // Moves at least once, so an offset already on an edge still gets a range that isn't empty.
    do {
        end = finder.toNextBoundary();
    } while (end != -1 && end < length && !AtItemEdge(finder));
    *startOffset = start;
    *endOffset = end == -1 ? length : static_cast<int>(end);
    return text.mid(*startOffset, *endOffset - *startOffset);
}

} // namespace ui
