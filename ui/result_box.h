#pragma once

#include <QLineEdit>

namespace ui {

// The box a panel's reply lands in: read-only but selectable and a Tab stop, so that a reply can
// be reached, read and copied with the keyboard alone, and shown from its start.
class ResultBox : public QLineEdit {
public:
    explicit ResultBox(QWidget* parent);

    // The whole reply in the box, shown from its first character, and in the tool tip as plain
    // text.
    void showReply(const QString& reply);

protected:
    void focusInEvent(QFocusEvent* event) override;
};

} // namespace ui
