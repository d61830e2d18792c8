#include "platform/MessagePump.h"

#include "platform/Tick.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace tollvane {
namespace {
// Longest we block in one go before looking at the condition and the clock again.
constexpr std::uint32_t kWakeUpMs = 10;

void pumpOnce(std::uint32_t maxBlockMs)
{
    const std::uint32_t blockMs = std::max<std::uint32_t>(1, std::min(maxBlockMs, kWakeUpMs));
    // A thread without an event loop has nothing to process, and processEvents would
    // return at once: sleep instead of spinning.
    if (!QAbstractEventDispatcher::instance()) {
        QThread::msleep(blockMs);
        return;
    }
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(static_cast<int>(blockMs));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
} // namespace

void Delay(std::uint32_t ms)
{
    const std::uint32_t start = tick::now();
    while (tick::since(start) < ms)
        pumpOnce(ms - tick::since(start));
}

bool waitUntil(const std::function<bool()> &done, std::uint32_t timeoutMs)
{
    const std::uint32_t start = tick::now();
    while (!done()) {
        const std::uint32_t elapsed = tick::since(start);
        if (timeoutMs != UINT32_MAX && elapsed >= timeoutMs)
            return false;
        pumpOnce(timeoutMs == UINT32_MAX ? kWakeUpMs : timeoutMs - elapsed);
    }
    return true;
}

} // namespace tollvane
