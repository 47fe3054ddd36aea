#pragma once

#include <QMargins>
#include <QPlainTextEdit>
#include <QPointer>
#include <QString>

#include <vector>

class QMimeData;

namespace ui {

// A whole reply, in a window of its own: read-only multi-line text with the reply's line breaks,
// wrapped at the window's width, to read, select and copy with the keyboard, Up and Down going by
// the reply's own lines. Its box shows each new reply of the panel in it while it is open. Escape
// closes it and gives the focus back to the box it came from. What it copies is the reply's own
// text, its line breaks as they came.
class ReplyWindow : public QPlainTextEdit {
public:
    ReplyWindow(const QString& function, const QString& reply, QWidget* box);

    // The reply as the window holds it, at the document's offsets: each of its line breaks one
    // "\n".
    const QString& shownText() const { return shownText_; }

    // Shows this reply in place of the one before.
    void showReply(const QString& reply);

    // Where the document and the reply part (at a CR LF shown as one break, at a cut in a long
    // line): past the document's position `at`, the reply's offset is the document's plus
    // `replyAhead`.
    struct Shift {
        qsizetype at;
        qsizetype replyAhead;
    };

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    QMimeData* createMimeDataFromSelection() const override;

private:
    qsizetype replyOffset(int documentPosition) const;
    qsizetype previousLineStart(qsizetype position) const;
    qsizetype nextLineStart(qsizetype position) const;

    QString reply_;
    QString shownText_;
    std::vector<Shift> shifts_; // by position
    QPointer<QWidget> box_;
    // The frame the window was placed for, and whether its own has been seen.
    QMargins placedFor_;
    bool framed_ = false;
};

} // namespace ui
