// Frame timing of the simulated exchange.
//
//   bench_exchange [--exchange_seconds=N] [--exchange_busy_threads=N] [benchmark flags]
//
// BM_CallFrameDeadlines holds one call up for N seconds (default 30; 600 for the
// ten-minute figure) while the benchmark's own thread spins as a busy GUI thread that
// also drains and feeds the call's audio, and reports how late the provider thread woke
// for its 20 ms deadlines (p50, p99, max, in ms) and its CPU use in percent of one core.
// BM_IdleWakeups starts the provider with no call up and counts the context switches
// of every other thread of the process over two seconds: it must be 0.
#include "line/sim/SimProvider.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include <unistd.h>

using namespace tollvane::line;
using namespace tollvane::line::sim;

namespace {

double g_seconds = 30.0;
int g_busyThreads = 0; // extra spinning threads beside the GUI stand-in

class QuietEvents : public ProviderEvents {
public:
    std::atomic<ProviderCallId> offered{0};
    void callOffered(int, ProviderCallId call, const CallInfo &) override { offered = call; }
    void ring(int, ProviderCallId, int) override {}
    void callState(ProviderCallId, std::uint32_t, std::uint32_t) override {}
    void callInfo(ProviderCallId, const CallInfo &, std::uint32_t) override {}
    void digit(ProviderCallId, char) override {}
    void lineState(int, std::uint32_t) override {}
    void lineCreated(int) override {}
};

class QuietFarEnd : public FarEndListener {
public:
    void farEvent(const FarEvent &) override {}
};

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5))];
}

// Context switches of every thread but the calling one.
long otherThreadSwitches()
{
    long total = 0;
    const QString self = QString::number(gettid());
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (task == self)
            continue;
        QFile f(QStringLiteral("/proc/self/task/%1/status").arg(task));
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : f.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLong();
        }
    }
    return total;
}

void BM_CallFrameDeadlines(benchmark::State &state)
{
    for (auto _ : state) {
        SimOptions options;
        options.socketPath.clear();
        SimProvider sim(options);
        QuietEvents events;
        SimTiming timing;
        timing.latenessMs.reserve(std::size_t(g_seconds * 60));
        sim.start(&events);
        sim.openLine(0, MediaMode::AutomatedVoice);
        sim.setTimingRecord(&timing);

        std::atomic<bool> stop{false};
        std::vector<std::thread> spinners;
        for (int i = 0; i < g_busyThreads; ++i)
            spinners.emplace_back([&] {
                volatile unsigned long x = 0;
                while (!stop.load(std::memory_order_relaxed))
                    x = x + 1;
            });

        auto far = std::make_shared<QuietFarEnd>();
        const FarEndId farEnd =
            sim.callIn({QStringLiteral("1"), {}, CallerIdKind::None, FarMedia::Voice}, far, true);
        while (!events.offered)
            std::this_thread::yield();
        const ProviderCallId call = events.offered;
        sim.answer(call);
        sim.noise(farEnd, -50);
        sim.tone(farEnd, 1000, g_seconds + 10);
        auto audio = sim.audio(call);

        // The busy GUI thread: spins, and moves the call's audio as wave devices would.
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(g_seconds);
        AudioFrame frame{};
        volatile unsigned long work = 0;
        while (std::chrono::steady_clock::now() < end) {
            while (audio->fromLine.pop(frame))
                audio->toLine.push(frame); // echo what we hear back to the far end
            for (int i = 0; i < 1000; ++i)
                work = work + 1;
        }
        sim.drop(call);
        sim.release(call);
        sim.stop();
        stop = true;
        for (auto &t : spinners)
            t.join();

        const double wall = g_seconds;
        state.counters["frames"] = double(timing.frames);
        state.counters["late_p50_ms"] = percentile(timing.latenessMs, 0.50);
        state.counters["late_p99_ms"] = percentile(timing.latenessMs, 0.99);
        state.counters["late_max_ms"] = percentile(timing.latenessMs, 1.0);
        state.counters["cpu_pct_per_call"] = 100.0 * double(timing.threadCpuNs) / (wall * 1e9);
        state.SetIterationTime(wall);
    }
}

void BM_IdleWakeups(benchmark::State &state)
{
    for (auto _ : state) {
        SimOptions options;
        options.socketPath.clear();
        SimProvider sim(options);
        QuietEvents events;
        sim.start(&events);
        sim.openLine(0, MediaMode::AutomatedVoice);
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // let the thread settle into its wait
        const long before = otherThreadSwitches();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const long after = otherThreadSwitches();
        sim.stop();
        state.counters["wakeups_in_2s"] = double(after - before);
        state.SetIterationTime(2.0);
    }
}

} // namespace

BENCHMARK(BM_CallFrameDeadlines)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

int main(int argc, char **argv)
{
    // Our own flags first; the rest belong to Google Benchmark.
    std::vector<char *> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--exchange_seconds=", 19) == 0)
            g_seconds = std::max(1.0, std::atof(argv[i] + 19));
        else if (std::strncmp(argv[i], "--exchange_busy_threads=", 24) == 0)
            g_busyThreads = std::max(0, std::atoi(argv[i] + 24));
        else
            rest.push_back(argv[i]);
    }
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
