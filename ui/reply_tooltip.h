#pragma once

#include <QString>

namespace ui {

// How much of a reply its result box's tool tip shows, in characters (UTF-16 code units) and
// in lines as the tool tip draws them.
inline constexpr qsizetype ToolTipCharacters = 2000;
inline constexpr qsizetype ToolTipLines = 30;
// A longer line of the reply is folded, at a space near its end when there is one.
inline constexpr qsizetype ToolTipLineLength = 80;

// The reply as a tool tip: the text exactly, never read as markup, one line per line break, and
// cut at a readable size with a mark that the box holds more.
QString ReplyToolTip(const QString& reply);

} // namespace ui
