#include "result_box.h"

#include "reply_tooltip.h"

#include <limits>

namespace ui {

// A line edit lays out and measures its whole text on every change and every paint, so a long
// reply costs two full passes of text shaping. Scripts that need shaping to be legible are still
// shaped; for the rest Qt then only maps characters to glyphs, about twice as fast.
ResultBox::ResultBox(QWidget* parent) : QLineEdit(parent) {
    setMaxLength(std::numeric_limits<int>::max());
    setReadOnly(true);
    setFocusPolicy(Qt::StrongFocus);
    QFont unshaped = font();
    unshaped.setStyleStrategy(QFont::PreferNoShaping);
    setFont(unshaped);
}

// A line edit keeps its horizontal scroll from one text to the next and moves it only when it
// paints, so after a long reply read to its end a shorter one would show its end too. One paint
// of the empty box starts the scroll over.
void ResultBox::showReply(const QString& reply) {
    clear();
    repaint();
    setText(reply);
    setCursorPosition(0);
    setToolTip(ReplyToolTip(reply));
}

// Tab into a line edit selects its whole text and puts the cursor at the end, which scrolls a long
// reply to its end; the selection stays, ready to copy, with the reply's start in view.
void ResultBox::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    const qsizetype length = text().size();
    if (length > 0 && selectionStart() == 0 && selectionLength() == length) {
        setSelection(static_cast<int>(length), -static_cast<int>(length));
    }
}

} // namespace ui
