#pragma once

#include <QAccessibleWidget>

namespace ui {

class ReplyWindow;

// What an accessibility client reads of a reply window: read-only multi-line text, by the
// reply's own lines however the window wraps them (Qt's own interface gives the wrapped lines of
// the window's width, and a screen reader reads a line cut in two as two), with every offset
// checked before it reaches the document (Qt's sets the caret past the end at the end of a
// say-all).
class ReplyWindowAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit ReplyWindowAccessible(ReplyWindow* window);

    // As an accessibility factory: the interface for a reply window, none for anything else.
    static QAccessibleInterface* Of(const QString& className, QObject* object);

    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    // The widget's text by role stays in reach beside the text interface's text by offsets.
    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType, int* startOffset,
                         int* endOffset) const override;
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                             int* startOffset, int* endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                            int* startOffset, int* endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;

private:
    ReplyWindow* replyWindow() const;
    const QString& shown() const;
    // An offset as a client gives it, -2 for the caret and -1 for the end, within the text.
    int resolved(int offset) const;
    QString lineAt(int offset, int* startOffset, int* endOffset) const;
    // The item before or after the one at an offset, as the text interface's neighbour calls ask.
    QString neighbourItem(int offset, QAccessible::TextBoundaryType boundaryType, bool after,
                          int* startOffset, int* endOffset) const;
};

} // namespace ui
