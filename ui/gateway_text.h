#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

namespace ui {

// The gateway's text as Qt's, every code unit as it is. QString::fromStdU16String reads a
// leading U+FEFF or U+FFFE as a byte-order mark: it would drop the one and byte-swap the whole
// text after the other, so a reply that opens with either would show as something else.
inline QString FromGatewayText(std::u16string_view text) {
    return QStringView(text.data(), static_cast<qsizetype>(text.size())).toString();
}

} // namespace ui
