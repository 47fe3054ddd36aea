#pragma once

// The reply tool tip's property, for the randomised test and the fuzzer alike: the tip's lines,
// joined, are the reply's text up to the cut, with only its line breaks normalised; folds and the
// cut fall between grapheme clusters; the line and character bounds hold; an empty reply has none.
#include "replies/reply_tooltip.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QTextDocument>

#include <vector>

namespace tooltipproperty {

// The text a tool tip shows of its rich text, its line breaks as "\n".
inline QString ShownText(const QString& toolTip) {
    QTextDocument document;
    document.setHtml(toolTip);
    QString shown = document.toRawText();
    shown.replace(u'\u2028', u'\n');
    return shown;
}

struct Line {
    qsizetype start;
    QString text;
};

// The reply's lines, "\r\n" one break; a final break ends the last line and opens none.
inline std::vector<Line> LinesOf(const QString& text) {
    std::vector<Line> lines{{0, {}}};
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (!ui::IsLineBreak(text[at])) {
            lines.back().text += text[at];
            continue;
        }
        at += ui::LineBreakLength(text, at) - 1;
        lines.push_back({at + 1, {}});
    }
    if (lines.size() > 1 && lines.back().start == text.size()) {
        lines.pop_back();
    }
    return lines;
}

inline bool AtClusterBoundary(const QString& reply, qsizetype at) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, reply);
    clusters.setPosition(at);
    return clusters.isAtBoundary();
}

// Whether the reply's characters from `at` on, `length` of them, are one grapheme cluster of it:
// where a cluster ends can depend on the text around it.
inline bool OneClusterAt(const QString& reply, qsizetype at, qsizetype length) {
    QTextBoundaryFinder clusters(QTextBoundaryFinder::Grapheme, reply);
    clusters.setPosition(at);
    return clusters.toNextBoundary() == at + length;
}

// Walks the reply's lines against the tip's: each reply line is one tip line or several folded.
inline QString LinesViolation(const QString& reply, qsizetype end, const QStringList& tipLines) {
    qsizetype tipLine = 0;
    for (const Line& line : LinesOf(reply.left(end))) {
        QString joined;
        qsizetype at = line.start;
        do {
            if (tipLine == tipLines.size()) {
                return QStringLiteral("the tip has fewer lines than the reply");
            }
            const QString& piece = tipLines[tipLine++];
            if (piece.size() > ui::ToolTipLineLength && !OneClusterAt(reply, at, piece.size())) {
                return QStringLiteral("a line of %1 characters").arg(piece.size());
            }
            if (at > line.start && !AtClusterBoundary(reply, at)) {
                return QStringLiteral("a fold inside a grapheme cluster at %1").arg(at);
            }
            joined += piece;
            at += piece.size();
        } while (joined.size() < line.text.size());
        if (joined != line.text) {
            return QStringLiteral("tip lines \"%1\" for reply line \"%2\"").arg(joined, line.text);
        }
    }
    return tipLine == tipLines.size() ? QString()
                                      : QStringLiteral("the tip has more lines than the reply");
}

inline bool WellFormed(const QString& text) {
    for (qsizetype at = 0; at < text.size(); ++at) {
        const bool pair =
            text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        if (pair) {
            ++at;
        } else if (text[at].isSurrogate()) {
            return false;
        }
    }
    return true;
}

// The first part of the property that does not hold, described; empty when it all holds. The
// reply is well-formed UTF-16, as the gateway decodes every body.
inline QString Violation(const QString& reply, const QString& toolTip) {
    if (reply.isEmpty()) {
        return toolTip.isEmpty() ? QString() : QStringLiteral("an empty reply has a tip");
    }
    const QString shown = ShownText(toolTip);
    if (!WellFormed(shown)) {
        return QStringLiteral("a surrogate pair split");
    }
    static const QRegularExpression markPattern(
        QStringLiteral("…\\n\\((\\d+) more characters?: press Enter in the box\\)$"));
    const QRegularExpressionMatch mark = markPattern.match(shown);
    const qsizetype end = reply.size() - (mark.hasMatch() ? mark.captured(1).toLongLong() : 0);
    if (end < 0 || end > ui::ToolTipCharacters) {
        return QStringLiteral("a cut at %1").arg(end);
    }
    if (!AtClusterBoundary(reply, end)) {
        return QStringLiteral("a cut inside a grapheme cluster at %1").arg(end);
    }
    const QStringList tipLines =
        shown.left(mark.hasMatch() ? mark.capturedStart() : shown.size()).split(u'\n');
    if (tipLines.size() > ui::ToolTipLines) {
        return QStringLiteral("%1 lines").arg(tipLines.size());
    }
    return LinesViolation(reply, end, tipLines);
}

} // namespace tooltipproperty
