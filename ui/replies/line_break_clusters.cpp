/*
 * Finds where one cluster of a reply ends, correcting the boundary that Qt's finder gives.
 */
#include "line_break_clusters.h"

#include "reply_tooltip.h"

#include <algorithm>

namespace ui {

qsizetype OwnClusterEnd(QTextBoundaryFinder& clusters, const QString& reply, qsizetype at) {
    if (IsLineBreak(reply[at])) {
        return at + LineBreakLength(reply, at);
    }
    clusters.setPosition(at);
    qsizetype end = clusters.toNextBoundary();
    if (end < reply.size() && reply[end].isLowSurrogate() && reply[end - 1].isHighSurrogate()) {
        ++end;
    }
    // With no line break inside the cluster, find_if returns its end iterator, so the result is
    // end.
    return std::find_if(reply.begin() + at + 1, reply.begin() + end, IsLineBreak) - reply.begin();
}

} // namespace ui
