#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace bench {

inline constexpr std::size_t MiB = 1024 * 1024;

// 1 MiB of UTF-8 as a gateway might send it: Latin, digits, punctuation and Han, line by line.
std::string Utf8Reply();

// 1 MiB of ISO-8859-1 using every printable byte value.
std::string Latin1Reply();

// The reference for reply handling: a plain memcpy of the 1 MiB UTF-8 reply's bytes.
void MemcpyMiB(benchmark::State& state);

} // namespace bench
