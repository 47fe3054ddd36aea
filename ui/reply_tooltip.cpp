#include "reply_tooltip.h"

#include <algorithm>

namespace ui {
namespace {

// The end of the shown part: at most so many characters and lines, and never inside a
// surrogate pair or a line break.
qsizetype ShownLength(const QString& reply) {
    const qsizetype limit = std::min(reply.size(), ToolTipCharacters);
    qsizetype lines = 1;
    for (qsizetype at = 0; at < limit; ++at) {
        if (reply[at] != u'\n' && reply[at] != u'\r') {
            continue;
        }
        const bool crLf = reply[at] == u'\r' && at + 1 < reply.size() && reply[at + 1] == u'\n';
        const qsizetype next = at + (crLf ? 2 : 1);
        if (next < reply.size() && ++lines > ToolTipLines) {
            return at;
        }
        at = next - 1;
    }
    const bool splitsAPair = limit < reply.size() && reply[limit - 1].isHighSurrogate();
    return splitsAPair ? limit - 1 : limit;
}

QString MoreMark(qsizetype more) {
    return more == 1 ? QStringLiteral("…\n(1 more character in the box)")
                     : QStringLiteral("…\n(%1 more characters in the box)").arg(more);
}

QString Lines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

} // namespace

QString ReplyToolTip(const QString& reply) {
    const qsizetype shown = ShownLength(reply);
    QString text = Lines(reply.left(shown));
    if (shown < reply.size()) {
        text += MoreMark(reply.size() - shown);
    }
    // Rich text with the reply escaped is the one form a tool tip never reads as markup.
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace ui
