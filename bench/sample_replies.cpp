/*
 * Builds sample bodies by fixed rules, so repeated runs handle identical bytes, and times a bare
 * copy of the UTF-8 one.
 */
#include "sample_replies.h"

#include <cstring>
#include <vector>

namespace bench {

std::string Utf8Reply(std::size_t bytes) {
    const std::string line = "120001,85299887766,Quillmere SMS Testing 123, "
                             "\xE8\x97\x8D\xE6\x9F\x9A\xE6\xB8\xAC\xE8\xA9\xA6\r\n";
    std::string body;
    while (body.size() + line.size() <= bytes) {
        body += line;
    }
    // Only whole lines are repeated, so no character is cut: for 1 MiB, 17476 lines of 60 bytes
    // leave 16 dots.
    body.append(bytes - body.size(), '.');
    return body;
}

std::string Latin1Reply() {
    std::string body(MiB, '\0');
    for (std::size_t i = 0; i < body.size(); ++i) {
        // The remainder is at most 0xDF, so values cycle from 0x20 to 0xFF.
        body[i] = static_cast<char>(0x20 + i % 0xE0);
    }
    return body;
}

void MemcpyMiB(benchmark::State& state) {
    const std::string source = Utf8Reply();
    std::vector<char> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
}

} // namespace bench
