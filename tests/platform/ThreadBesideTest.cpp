#include "platform/ThreadBeside.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace {

struct Seen {
    std::mutex mutex;
    std::condition_variable done;
    bool ran = false;
    cpu_set_t allowed{};
};

Seen &seen()
{
    static Seen s;
    return s;
}

void recordWhereItMayRun()
{
    Seen &s = seen();
    std::lock_guard<std::mutex> lock(s.mutex);
    pthread_getaffinity_np(pthread_self(), sizeof s.allowed, &s.allowed);
    s.ran = true;
    s.done.notify_all();
}

// Starts the recorder beside this thread and waits for it.
cpu_set_t allowedBeside()
{
    Seen &s = seen();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.ran = false;
    }
    EXPECT_TRUE(tollvane::startThreadBeside(recordWhereItMayRun).has_value());
    std::unique_lock<std::mutex> lock(s.mutex);
    EXPECT_TRUE(s.done.wait_for(lock, std::chrono::seconds(10), [&s] { return s.ran; }));
    return s.allowed;
}

class ThreadBeside : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(sched_getaffinity(0, sizeof m_saved, &m_saved), 0); }
    void TearDown() override { sched_setaffinity(0, sizeof m_saved, &m_saved); }
    cpu_set_t m_saved{};
};

TEST_F(ThreadBeside, RunsOnAnyProcessorButTheCallers)
{
    if (CPU_COUNT(&m_saved) < 2)
        GTEST_SKIP() << "one processor only";
    const int before = sched_getcpu();
    const cpu_set_t allowed = allowedBeside();
    EXPECT_EQ(CPU_COUNT(&allowed), CPU_COUNT(&m_saved) - 1);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            EXPECT_TRUE(CPU_ISSET(cpu, &m_saved)) << cpu;
        }
    }
    if (sched_getcpu() == before) { // the caller did not move meanwhile
        EXPECT_FALSE(CPU_ISSET(before, &allowed));
    }
}

TEST_F(ThreadBeside, ACallerWithOneProcessorStillGetsItsThread)
{
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const cpu_set_t allowed = allowedBeside();
    EXPECT_TRUE(CPU_EQUAL(&allowed, &one));
}

struct Parked {
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;
    bool done = false;
    cpu_set_t allowed{};
};

Parked &parked()
{
    static Parked p;
    return p;
}

// Waits to be released, then records where it may run.
void waitThenRecord()
{
    Parked &p = parked();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.changed.wait(lock, [&p] { return p.released; });
    pthread_getaffinity_np(pthread_self(), sizeof p.allowed, &p.allowed);
    p.done = true;
    p.changed.notify_all();
}

TEST_F(ThreadBeside, AWaitingCallerLetsItUseTheCallersProcessorToo)
{
    if (CPU_COUNT(&m_saved) < 2)
        GTEST_SKIP() << "one processor only";
    const auto thread = tollvane::startThreadBeside(waitThenRecord);
    ASSERT_TRUE(thread.has_value());
    tollvane::letRunAnywhere(*thread); // still parked, so still running
    Parked &p = parked();
    std::unique_lock<std::mutex> lock(p.mutex);
    p.released = true;
    p.changed.notify_all();
    ASSERT_TRUE(p.changed.wait_for(lock, std::chrono::seconds(10), [&p] { return p.done; }));
    EXPECT_TRUE(CPU_EQUAL(&p.allowed, &m_saved));
}

} // namespace
