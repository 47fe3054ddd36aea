#pragma once

#include <QAccessibleWidget>

#include <optional>

class QLineEdit;

namespace ui {

// What an accessibility client reads of a line edit, as Qt's own interface gives it, with these
// differences. Qt 6.4's query for the word or sentence at an offset never returns after the last
// character or in leading punctuation, and a screen reader asks exactly that with the caret at
// the end; here it answers. The box is one line, and its text one attribute run. A box that hides
// its text answers every text query with what PasswordBox lets clients read. Every offset is
// checked before any string is built. And a client's edits are taken as the keyboard's are: none in
// a read-only box, and no change of any kind while a blocking call runs.
class LineEditAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit LineEditAccessible(QLineEdit* box);

    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text t, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType t) override;
    void doAction(const QString& actionName) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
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

    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    struct Range {
        int start;
        int end;
    };

    QLineEdit* box() const;
    // The text as a client may read it: the box's own, or its mask.
    QString readableText() const;
    // An offset as a client gives it, where -2 stands for the caret and -1 for the end.
    int resolved(int offset) const;
    std::optional<int> changeOffset(int offset) const;
    std::optional<Range> changeRange(int startOffset, int endOffset) const;
    Range readRange(int startOffset, int endOffset) const;
    bool takesEdits() const;
    bool spanWholeTextAt(int offset, int* startOffset, int* endOffset) const;
    QString wholeLine(int offset, int* startOffset, int* endOffset) const;
    // The item before or after the one at an offset, as the text interface's neighbour calls ask.
    QString neighbourItem(int offset, QAccessible::TextBoundaryType boundaryType, bool after,
                          int* startOffset, int* endOffset) const;
};

} // namespace ui
