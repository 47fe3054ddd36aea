#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace bench {

inline constexpr std::size_t MiB = 1024 * 1024;

// UTF-8 as a gateway might send it, 1 MiB unless told otherwise: Latin, digits, punctuation and
// Han, line by line.
std::string Utf8Reply(std::size_t bytes = MiB);

// 1 MiB of ISO-8859-1 using every printable byte value.
std::string Latin1Reply();

// The reference for reply handling: a plain memcpy of the 1 MiB UTF-8 reply's bytes.
void MemcpyMiB(benchmark::State& state);

} // namespace bench
