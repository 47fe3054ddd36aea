#pragma once

// Desktop palettes the window is drawn under in the tests, as a desktop's settings would set them.

#include <QColor>
#include <QPalette>

namespace testsupport {

// qt6ct's "darker" colour scheme, as it sets the application palette.
inline QPalette Qt6ctDarkerPalette() {
    QPalette palette;
    palette.setColor(QPalette::WindowText, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::Button, QColor(0x2e, 0x2b, 0x2b));
    palette.setColor(QPalette::Light, QColor(0x4b, 0x47, 0x47));
    palette.setColor(QPalette::Midlight, QColor(0x3c, 0x39, 0x39));
    palette.setColor(QPalette::Dark, QColor(0x11, 0x10, 0x10));
    palette.setColor(QPalette::Mid, QColor(0x1f, 0x1d, 0x1d));
    palette.setColor(QPalette::Text, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::ButtonText, QColor(0xd3, 0xd0, 0xc8));
    palette.setColor(QPalette::Base, QColor(0x1a, 0x18, 0x18));
    palette.setColor(QPalette::Window, QColor(0x22, 0x20, 0x20));
    palette.setColor(QPalette::Shadow, Qt::black);
    palette.setColor(QPalette::Highlight, QColor(0x1b, 0x8a, 0xc5));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

} // namespace testsupport
