/*
 * Converts bytes to UTF-16 through iconv, one buffer of output at a time, putting a replacement
 * character where iconv stops at input it cannot convert.
 */
#include "legacy_charset.h"

#include "code_points.h"

#include <iconv.h>

#include <array>
#include <cerrno>
#include <memory>

namespace gateway {
namespace {

struct IconvCloser {
    void operator()(iconv_t converter) const { iconv_close(converter); }
};
using IconvHandle = std::unique_ptr<std::remove_pointer_t<iconv_t>, IconvCloser>;

// Appends whole little-endian UTF-16 code units from iconv's output.
void AppendUtf16LittleEndian(std::u16string& text, const char* bytes, std::size_t size) {
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
    }
}

} // namespace

std::optional<std::u16string> DecodeLegacyCharset(std::string_view bytes,
                                                  const std::string& label) {
    const iconv_t opened = iconv_open("UTF-16LE", label.c_str());
    // iconv_open reports failure as -1, not null, so this must come before the handle takes
    // ownership and would close it.
    if (opened == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    const IconvHandle converter(opened);
    std::u16string text;
    text.reserve(bytes.size());
    std::array<char, 16384> buffer{};
    // iconv wants a pointer to non-const input, hence the copy.
    std::string input(bytes);
    char* in = input.data();
    std::size_t inLeft = input.size();
    while (inLeft > 0) {
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        const std::size_t result = iconv(converter.get(), &in, &inLeft, &out, &outLeft);
        // Saved at once, because appending may allocate and change errno.
        const int error = errno;
        AppendUtf16LittleEndian(text, buffer.data(), buffer.size() - outLeft);
        // E2BIG means the buffer is full: in and inLeft have already moved on, so the next round
        // resumes there.
        if (result != static_cast<std::size_t>(-1) || error == E2BIG) {
            continue;
        }
        text += static_cast<char16_t>(ReplacementCharacter);
        if (error != EILSEQ) {
            break; // an incomplete sequence at the end
        }
        // Skips one byte and tries again, so in US-ASCII the bytes 41 FF 42 give A, a replacement,
        // B.
        ++in;
        --inLeft;
    }
    return text;
}

} // namespace gateway
