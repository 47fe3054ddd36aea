#include "reply_tooltip.h"

#ifdef ZIBSMS_OWN_LINE_BREAK_CLUSTERS
#include "line_break_clusters.h"
#endif

#include <QFontMetricsF>
#include <QScreen>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QToolTip>

#include <algorithm>

namespace ui {
namespace {

// How far back from a fold a space may be to fold there instead.
constexpr qsizetype FoldAtSpaceWithin = 20;
// Room kept free around the tip's text for its frame and margins, in pixels.
constexpr int ToolTipFrame = 16;
// The most a tab can advance: to the next of the tab stops that rich text sets every 80 pixels.
constexpr qreal TabAdvance = 80;
// The grapheme cluster after the shown part can still decide where the last boundary is: a
// cluster's second half may be a surrogate pair.
constexpr qsizetype LookAhead = 2;

// What the tool tip may take: lines no wider and no more than the screen's available area holds.
struct Room {
    QFontMetricsF metrics;
    qreal lineWidth;
    qsizetype lines;
};

Room RoomOn(const QScreen* screen) {
    const QFontMetricsF metrics(QToolTip::font());
    if (screen == nullptr) {
        return {metrics, ToolTipLineLength * TabAdvance, ToolTipLines};
    }
    const QSize area = screen->availableSize() - QSize(ToolTipFrame, ToolTipFrame);
    // One line is kept for the mark.
    const auto fitting = static_cast<qsizetype>(area.height() / metrics.lineSpacing()) - 1;
    return {metrics, static_cast<qreal>(area.width()),
            std::clamp<qsizetype>(fitting, 1, ToolTipLines)};
}

struct Shown {
    QStringList lines;
    qsizetype end; // how much of the reply they hold
};

// One line of the tool tip: where it ends in the reply, and where the next one starts, past a
// line break or, at a fold, right there.
struct Piece {
    qsizetype end;
    qsizetype next;
};

// Splits the start of a reply into the tool tip's lines, one grapheme cluster at a time.
class LineSplitter {
public:
    LineSplitter(const QString& reply, const Room& room)
        : reply_(reply), head_(reply.left(ToolTipCharacters + LookAhead)),
          clusters_(QTextBoundaryFinder::Grapheme, head_), room_(room) {}

    Shown lines() {
        Shown shown{{}, 0};
        while (shown.end < reply_.size() && shown.lines.size() < room_.lines) {
            const Piece piece = pieceFrom(shown.end);
            if (piece.next == shown.end) {
                break; // the characters ran out inside the line's first cluster
            }
            shown.lines << reply_.mid(shown.end, piece.end - shown.end);
            shown.end = piece.next;
        }
        return shown;
    }

private:
    qsizetype clusterEnd(qsizetype at) {
#ifdef ZIBSMS_OWN_LINE_BREAK_CLUSTERS
        return OwnClusterEnd(clusters_, reply_, at);
#else
        // A line break is a cluster of its own, "\r\n" one cluster, as Unicode has it.
        clusters_.setPosition(at);
        return clusters_.toNextBoundary();
#endif
    }

    Piece pieceFrom(qsizetype start) {
        qsizetype afterSpace = -1;
        qreal width = 0;
        for (qsizetype at = start; at < reply_.size();) {
            const qsizetype next = clusterEnd(at);
            if (next > ToolTipCharacters) {
                return {at, at};
            }
            if (IsLineBreak(reply_[at])) {
                return {at, next};
            }
            width += advance(at, next);
            if (at > start && (next - start > ToolTipLineLength || width > room_.lineWidth)) {
                const bool spaceNear = afterSpace > start && at - afterSpace < FoldAtSpaceWithin;
                const qsizetype fold = spaceNear ? afterSpace : at;
                return {fold, fold};
            }
            if (reply_[at] == u' ') {
                afterSpace = next;
            }
            at = next;
        }
        return {reply_.size(), reply_.size()};
    }

    qreal advance(qsizetype from, qsizetype to) const {
        if (reply_[from] == u'\t') {
            return TabAdvance;
        }
        return room_.metrics.horizontalAdvance(reply_.mid(from, to - from));
    }

    const QString& reply_;
    QString head_;
    QTextBoundaryFinder clusters_;
    const Room& room_;
};

QString MoreMark(qsizetype more) {
    return more == 1 ? QStringLiteral("(1 more character: press Enter in the box)")
                     : QStringLiteral("(%1 more characters: press Enter in the box)").arg(more);
}

} // namespace

QString ReplyToolTip(const QString& reply, const QScreen* screen) {
    if (reply.isEmpty()) {
        return {};
    }
    const Room room = RoomOn(screen);
    const Shown shown = LineSplitter(reply, room).lines();
    QStringList lines = shown.lines;
    if (shown.end < reply.size()) {
        if (lines.isEmpty()) {
            lines << QString();
        }
        lines.last() += u'…';
        lines << MoreMark(reply.size() - shown.end);
    }
    for (QString& line : lines) {
        line = line.toHtmlEscaped();
    }
    // Rich text with the reply escaped is the one form a tool tip never reads as markup; kept
    // preformatted, the lines break where the reply's do and where they were folded, no more. A
    // break is a <br>: a line break would be dropped at the paragraph's either end.
    return QStringLiteral("<p style=\"white-space:pre\">") + lines.join(QStringLiteral("<br>")) +
           QStringLiteral("</p>");
}

} // namespace ui
