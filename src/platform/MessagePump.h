#pragma once

#include <cstdint>
#include <functional>

// Waits that let other handlers run. They block in the Qt event loop (with a short
// wake-up timer so that a condition changed without an event is still seen) and
// never spin the CPU. Handlers run nested inside them: callers guard re-entry.
namespace tollvane {

// Processes pending events until `ms` milliseconds have passed by the tick.
void Delay(std::uint32_t ms);

// Processes events until `done()` holds (true) or `timeoutMs` has passed (false).
// A timeout of UINT32_MAX waits without limit.
bool waitUntil(const std::function<bool()> &done, std::uint32_t timeoutMs);

} // namespace tollvane
