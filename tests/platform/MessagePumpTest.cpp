#include "platform/MessagePump.h"
#include "platform/Tick.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>

namespace tollvane {
namespace {

double processCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

TEST(TickTest, DifferencesStayRightAcrossTheWrap)
{
    tick::setForTesting(0xFFFFFFFFu - 20);
    const std::uint32_t start = tick::now();
    QThread::msleep(60);
    const std::uint32_t later = tick::now();
    EXPECT_LT(later, start); // the raw value wrapped
    EXPECT_GE(tick::since(start), 60u);
    EXPECT_LT(tick::since(start), 10000u);
}

// Start values around the wrap, and one far from it.
class DelayTest : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(DelayTest, WaitsItsTimeWhilePassingEvents)
{
    tick::setForTesting(GetParam());
    bool timerFired = false;
    QTimer::singleShot(50, [&] { timerFired = true; });
    QElapsedTimer clock;
    clock.start();
    Delay(300);
    const qint64 elapsed = clock.elapsed();
    EXPECT_GE(elapsed, 299);
    EXPECT_LT(elapsed, 10000); // a wrap fault would return at once or wait for weeks
    EXPECT_TRUE(timerFired);
}

INSTANTIATE_TEST_SUITE_P(Starts, DelayTest,
                         ::testing::Values(0xFFFFFFFFu - 100, 0xFFFFFFFFu, 0u, 0x7FFFFFF0u, 12345u));

TEST(DelayTest, DoesNotSpin)
{
    tick::setForTesting(0xFFFFFFFFu - 150);
    const double cpuBefore = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    Delay(300);
    const double cpu = processCpuMs() - cpuBefore;
    const qint64 wall = clock.elapsed();
    EXPECT_GE(wall, 299);
    // A busy loop would burn about the whole 300 ms; blocking in the event loop costs little.
    EXPECT_LT(cpu, 0.3 * static_cast<double>(wall)) << "cpu " << cpu << " ms over " << wall << " ms";
}

// A thread without an event loop (a plain std::thread) has nothing to pump.
TEST(DelayTest, DoesNotSpinOnAThreadWithoutEventLoop)
{
    double cpu = -1;
    qint64 wall = 0;
    std::thread worker([&] {
        timespec a{}, b{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &a);
        QElapsedTimer clock;
        clock.start();
        Delay(200);
        wall = clock.elapsed();
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &b);
        cpu = (b.tv_sec - a.tv_sec) * 1000.0 + (b.tv_nsec - a.tv_nsec) / 1e6;
    });
    worker.join();
    EXPECT_GE(wall, 199);
    EXPECT_LT(cpu, 0.3 * static_cast<double>(wall)) << "cpu " << cpu << " ms";
}

TEST(DelayTest, ZeroReturnsAtOnce)
{
    QElapsedTimer clock;
    clock.start();
    Delay(0);
    EXPECT_LT(clock.elapsed(), 1000);
}

TEST(WaitUntilTest, ReturnsWhenTheConditionHolds)
{
    tick::setForTesting(0xFFFFFFFFu - 30);
    bool done = false;
    QTimer::singleShot(100, [&] { done = true; });
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(waitUntil([&] { return done; }, 5000));
    EXPECT_GE(clock.elapsed(), 99);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST(WaitUntilTest, SeesAConditionChangedWithoutAnEvent)
{
    std::atomic<bool> flag{false};
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        flag = true; // no event is posted: the wake-up timer must notice
    });
    EXPECT_TRUE(waitUntil([&] { return flag.load(); }, 5000));
    setter.join();
}

TEST(WaitUntilTest, TimesOutAcrossTheWrapWithoutSpinning)
{
    tick::setForTesting(0xFFFFFFFFu - 50);
    int checks = 0;
    const double cpuBefore = processCpuMs();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(waitUntil(
        [&] {
            ++checks;
            return false;
        },
        200));
    const qint64 wall = clock.elapsed();
    EXPECT_GE(wall, 199);
    EXPECT_LT(wall, 10000);
    EXPECT_LT(processCpuMs() - cpuBefore, 0.3 * static_cast<double>(wall));
    EXPECT_LT(checks, 1000); // looked at on wake-ups, not in a busy loop
}

TEST(WaitUntilTest, AlreadyTrueDoesNotWait)
{
    EXPECT_TRUE(waitUntil([] { return true; }, 0));
    EXPECT_FALSE(waitUntil([] { return false; }, 0));
}

} // namespace
} // namespace tollvane
