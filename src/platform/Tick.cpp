#include "platform/Tick.h"

#include <atomic>
#include <chrono>

namespace tollvane::tick {
namespace {
std::atomic<std::uint32_t> g_offset{0};

std::uint32_t rawMilliseconds()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}
} // namespace

std::uint32_t now() { return rawMilliseconds() + g_offset.load(std::memory_order_relaxed); }

std::uint32_t since(std::uint32_t start) { return now() - start; }

void setForTesting(std::uint32_t value) { g_offset.store(value - rawMilliseconds(), std::memory_order_relaxed); }

} // namespace tollvane::tick
