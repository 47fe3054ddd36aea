#pragma once

#include "twip_layout.h"

#include <QMargins>

class QScrollBar;

namespace ui {

// The window's own TwipLayout, which keeps the window on its screen. The table grows with the
// font, so that every text keeps its room, but the window grows only as far as the screen's
// available area leaves room for it and its frame; a larger table scrolls in it, and the focus
// brings what it reaches into view, so that no control is out of reach.
class WindowLayout : public TwipLayout {
public:
    WindowLayout(QWidget* window, const QSize& twips);

    // Puts the window at the centre of its screen's available area, or as near it as keeps the
    // window, frame included, on the area.
    void centreOnScreen();

    QSize minimumSize() const override;
    QSize maximumSize() const override;
    void setGeometry(const QRect& rect) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QSize shownSize() const;
    void showScrollBars(const QRect& rect);
    void showScrollBar(QScrollBar*& bar, Qt::Orientation orientation, bool needed,
                       const QRect& place, int table);
    void scrolled();
    void bringIntoView(const QWidget* focused);
    void keepOnScreen();

    QWidget* window_;
    QScrollBar* horizontal_ = nullptr;
    QScrollBar* vertical_ = nullptr;
    QRect view_; // what the scroll bars leave of the window
    QMargins frame_;
};

} // namespace ui
