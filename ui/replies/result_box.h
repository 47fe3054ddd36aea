#pragma once

#include <QLineEdit>
#include <QPointer>

class QAction;

namespace ui {

class ReplyWindow;

// The box a panel's reply lands in: read-only but selectable and a Tab stop, so that a reply can
// be reached, read and copied with the keyboard alone, and shown from its start. A reply that
// does not fit shows a sign at the box's right end; the sign, or Enter in the box, opens the
// whole reply in a window of its own.
class ResultBox : public QLineEdit {
public:
    ResultBox(const QString& function, QWidget* parent);

    // The whole reply in the box, shown from its first character, and in the tool tip as plain
    // text.
    void showReply(const QString& reply);

    // Opens the reply window, or brings forward the one already open, which follows each new
    // reply; nothing before a reply.
    void showWholeReply();

protected:
    void initStyleOption(QStyleOptionFrame* option) const override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool replyFits() const;
    void updateWholeReplySign();
    void updateSummary();

    QString function_;
    bool replied_ = false;
    QAction* wholeReply_;
    QPointer<ReplyWindow> replyWindow_;
};

} // namespace ui
