#include "reply_tooltip.h"

#include <QStringList>

#include <algorithm>

namespace ui {
namespace {

// How far back from a fold a space may be to fold there instead.
constexpr qsizetype FoldAtSpaceWithin = 20;

bool IsLineBreak(QChar character) {
    return character == u'\n' || character == u'\r';
}

qsizetype EndOfLine(const QString& reply, qsizetype from) {
    const auto end = std::find_if(reply.begin() + from, reply.end(), IsLineBreak);
    return end - reply.begin();
}

// Past a line break: "\r\n" is one, as are a lone "\r" and a lone "\n".
qsizetype AfterLineBreak(const QString& reply, qsizetype at) {
    const bool crLf = reply[at] == u'\r' && at + 1 < reply.size() && reply[at + 1] == u'\n';
    return at + (crLf ? 2 : 1);
}

// Where a piece of a line that must end by `limit` ends: after a space near the limit if there is
// one, and never inside a surrogate pair.
qsizetype FoldBefore(const QString& reply, qsizetype from, qsizetype limit) {
    const qsizetype earliest = std::max(from + 1, limit - FoldAtSpaceWithin);
    for (qsizetype at = limit - 1; at >= earliest; --at) {
        if (reply[at] == u' ') {
            return at + 1;
        }
    }
    return reply[limit - 1].isHighSurrogate() ? limit - 1 : limit;
}

struct Shown {
    QStringList lines;
    qsizetype end; // how much of the reply they hold
};

// The reply's lines from its start, folded where they are long, until the characters or the
// lines the tool tip allows run out.
Shown ShownLines(const QString& reply) {
    Shown shown{{}, 0};
    qsizetype& at = shown.end;
    while (at < std::min(reply.size(), ToolTipCharacters) && shown.lines.size() < ToolTipLines) {
        const qsizetype lineEnd = EndOfLine(reply, at);
        const qsizetype limit = std::min({lineEnd, at + ToolTipLineLength, ToolTipCharacters});
        const qsizetype pieceEnd = limit < lineEnd ? FoldBefore(reply, at, limit) : limit;
        if (pieceEnd == at) {
            break; // the characters ran out before the second half of a surrogate pair
        }
        shown.lines << reply.mid(at, pieceEnd - at);
        at = pieceEnd == lineEnd && lineEnd < reply.size() ? AfterLineBreak(reply, lineEnd)
                                                           : pieceEnd;
    }
    return shown;
}

QString MoreMark(qsizetype more) {
    return more == 1 ? QStringLiteral("…\n(1 more character in the box)")
                     : QStringLiteral("…\n(%1 more characters in the box)").arg(more);
}

} // namespace

QString ReplyToolTip(const QString& reply) {
    const Shown shown = ShownLines(reply);
    QString text = shown.lines.join(u'\n');
    if (shown.end < reply.size()) {
        text += MoreMark(reply.size() - shown.end);
    }
    // Rich text with the reply escaped is the one form a tool tip never reads as markup; kept
    // preformatted, the lines break where the reply's do and where they were folded, no more.
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace ui
