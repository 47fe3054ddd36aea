// Property: for any reply (the input's bytes as little-endian UTF-16 code units, well-formed as
// the gateway decodes them), the tool tip's
// lines, joined, are the reply's text up to the cut, with only its line breaks normalised; folds
// and the cut fall between grapheme clusters; the bounds hold (reply_tooltip_property.h).
#include "fuzz_check.h"
#include "gateway_text.h"
#include "reply_tooltip_property.h"

#include <QApplication>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// The longest reply worth trying: past the tool tip's bound and the few characters that decide
// where its last cluster ends, the rest only counts in the mark.
constexpr std::size_t LongestReplyBytes = 2 * (ui::ToolTipCharacters + 16);

// A reply is well-formed UTF-16, as the gateway decodes every body: an unpaired surrogate
// becomes U+FFFD there.
QString AsDecoded(std::u16string units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool paired = fuzzcheck::IsHighSurrogate(units[i]) && i + 1 < units.size() &&
                            fuzzcheck::IsLowSurrogate(units[i + 1]);
        if (paired) {
            ++i;
        } else if (fuzzcheck::IsHighSurrogate(units[i]) || fuzzcheck::IsLowSurrogate(units[i])) {
            units[i] = u'\uFFFD';
        }
    }
    return ui::FromGatewayText(units);
}

} // namespace

// Fontconfig keeps its font cache to the end of the process; a leak there is not the tool tip's.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so";
}

// The tool tip measures its text with the tool tip font, which takes an application; the
// offscreen platform needs no display.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data),
                                 std::min(size, LongestReplyBytes));
    const QString reply = AsDecoded(fuzzcheck::CodeUnitsOf(bytes));
    const QString violation = tooltipproperty::Violation(reply, ui::ReplyToolTip(reply));
    fuzzcheck::Require(violation.isEmpty(), qPrintable(violation));
    return 0;
}
