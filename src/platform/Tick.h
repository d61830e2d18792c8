#pragma once

#include <cstdint>

// A 32-bit millisecond tick from a monotonic clock, the way the program measures
// waits. It wraps after about 49.7 days; every comparison of ticks must use the
// difference (`since`), never `<` on the raw values.
namespace tollvane::tick {

std::uint32_t now();
// Milliseconds from `start` to now, correct across the wrap.
std::uint32_t since(std::uint32_t start);
// Test hook: makes now() return `value` at this moment and count on from there.
void setForTesting(std::uint32_t value);

} // namespace tollvane::tick
