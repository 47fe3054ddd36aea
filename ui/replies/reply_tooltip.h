#pragma once

#include <QGuiApplication>
#include <QString>

class QScreen;

namespace ui {

// How much of a reply its result box's tool tip shows, in characters (UTF-16 code units) and
// in lines as the tool tip draws them.
inline constexpr qsizetype ToolTipCharacters = 2000;
inline constexpr qsizetype ToolTipLines = 30;
// A longer line of the reply is folded, at a space near its end when there is one.
inline constexpr qsizetype ToolTipLineLength = 80;

// The characters that end a line of a reply: "\r\n" counts as one break.
constexpr bool IsLineBreak(QChar character) {
    switch (character.unicode()) {
    case u'\n':
    case u'\v':
    case u'\f':
    case u'\r':
    case u'\u0085':
    case u'\u2028':
    case u'\u2029':
        return true;
    default:
        return false;
    }
}

// How many characters the line break at `at` takes: two for "\r\n", else one.
inline qsizetype LineBreakLength(const QString& text, qsizetype at) {
    const bool crLf = text[at] == u'\r' && at + 1 < text.size() && text[at + 1] == u'\n';
    return crLf ? 2 : 1;
}

// The reply as a tool tip: the text exactly, never read as markup, one line per line break, and
// cut at a readable size that also fits the screen's available area, with a mark that says where
// the rest is. Folds and the cut fall between grapheme clusters. An empty reply has no tool tip.
QString ReplyToolTip(const QString& reply,
                     const QScreen* screen = QGuiApplication::primaryScreen());

} // namespace ui
