#pragma once

#include <QString>
#include <QTextBoundaryFinder>

namespace ui {

// The word or sentence around the offset: from the nearest item edge at or before it to the next
// one after it, as Qt's own default answers. Qt 6.4's default loops for good after the last
// character, and where no edge comes before the offset, as in "-1 busy" or "***"; a screen
// reader asks exactly that with the caret at the end. No item, and -1 for both offsets, outside
// the text.
QString ItemAt(const QString& text, int offset, QTextBoundaryFinder::BoundaryType type,
               int* startOffset, int* endOffset);

} // namespace ui
