#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace ui {

// Where the grapheme cluster at `at` of the reply ends, the finder walking the reply's start.
// Line breaks are the tool tip's own: "\r\n" is one, and a break ends the cluster before it. Qt
// 6.4's finder can split both a CR LF and a surrogate pair where a script's own rules (Malayalam,
// Devanagari) run on over the characters after its letters, so neither is left to it.
qsizetype OwnClusterEnd(QTextBoundaryFinder& clusters, const QString& reply, qsizetype at);

} // namespace ui
