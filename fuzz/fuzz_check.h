#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

// Keeps a harness's own loops, which may run over long inputs, out of the coverage feedback: so
// they neither slow the runs down nor steer the fuzzer away from the code under test.
#define ZIBSMS_NO_COVERAGE __attribute__((no_sanitize("coverage")))

namespace fuzzcheck {

// Stops the run with a message when a property does not hold, so libFuzzer keeps the input.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property violated: %s\n", property);
        std::abort();
    }
}

// Reads the bytes as little-endian UTF-16 code units; an odd last byte is dropped.
inline std::u16string CodeUnitsOf(std::string_view bytes) {
    std::u16string units(bytes.size() / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        const auto low = static_cast<unsigned char>(bytes[2 * i]);
        const auto high = static_cast<unsigned char>(bytes[2 * i + 1]);
        units[i] = static_cast<char16_t>(low | (high << 8));
    }
    return units;
}

inline bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

inline bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

} // namespace fuzzcheck
