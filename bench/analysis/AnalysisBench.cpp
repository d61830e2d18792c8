#include "SuperToneDetector.h"
#include "line/analysis/CallProgressAnalyzer.h"
#include "line/analysis/Signals.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

// Cost of judging one recorded second: our analysis beside spandsp's supervisory tone
// detector (set up for the same ringback and busy cadences) on the same blocks of
// speech-like audio, ringback tone, busy tone and digital silence.
namespace {

using namespace tollvane;
using line::test::kRate;

constexpr int kSeconds = 20;

std::vector<std::int16_t> audioFor(int kind)
{
    using namespace line::test;
    switch (kind) {
    case 0:
        return render(kSeconds, speechLike(1));
    case 1:
        return render(kSeconds, cadence(450, 16384, 1, 4, 0));
    case 2:
        return render(kSeconds, cadence(450, 16384, 0.35, 0.35, 0));
    default:
        return render(kSeconds, digitalSilence());
    }
}

const char *kKinds[] = {"speech", "ringback", "busy", "silence"};

void BM_Analysis(benchmark::State &state)
{
    const auto audio = audioFor(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> block(kRate);
    line::CallProgressAnalyzer analyzer;
    analyzer.reset(true);
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy(audio.begin() + at, audio.begin() + at + kRate, block.begin());
        analyzer.analyzeBlock(block, 2 * kRate);
        benchmark::DoNotOptimize(analyzer.ringbackTimes());
        at = (at + kRate) % audio.size();
    }
    state.SetLabel(kKinds[state.range(0)]);
}

void BM_SuperToneRx(benchmark::State &state)
{
    const auto audio = audioFor(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> block(kRate);
    bench::SuperToneDetector detector;
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy(audio.begin() + at, audio.begin() + at + kRate, block.begin());
        detector.process(block.data(), kRate);
        benchmark::DoNotOptimize(detector.reports());
        at = (at + kRate) % audio.size();
    }
    state.SetLabel(kKinds[state.range(0)]);
}

// Both on the same block in the same iteration, so that the ratio is measured side by
// side under the same machine load. ratio = analysis / spandsp; the target is <= 1.
void BM_SideBySide(benchmark::State &state)
{
    using Clock = std::chrono::steady_clock;
    const auto audio = audioFor(static_cast<int>(state.range(0)));
    std::vector<std::int16_t> block(kRate);
    line::CallProgressAnalyzer analyzer;
    analyzer.reset(true);
    bench::SuperToneDetector detector;
    Clock::duration ours{}, theirs{};
    std::size_t at = 0;
    for (auto _ : state) {
        std::copy(audio.begin() + at, audio.begin() + at + kRate, block.begin());
        const auto t0 = Clock::now();
        analyzer.analyzeBlock(block, 2 * kRate);
        const auto t1 = Clock::now();
        detector.process(block.data(), kRate);
        const auto t2 = Clock::now();
        ours += t1 - t0;
        theirs += t2 - t1;
        benchmark::DoNotOptimize(analyzer.ringbackTimes());
        benchmark::DoNotOptimize(detector.reports());
        at = (at + kRate) % audio.size();
    }
    const double n = static_cast<double>(state.iterations());
    const double oursUs = std::chrono::duration<double, std::micro>(ours).count() / n;
    const double theirsUs = std::chrono::duration<double, std::micro>(theirs).count() / n;
    state.counters["analysis_us_per_block"] = oursUs;
    state.counters["spandsp_us_per_block"] = theirsUs;
    state.counters["ratio"] = theirsUs > 0 ? oursUs / theirsUs : 0;
    state.SetLabel(kKinds[state.range(0)]);
}

BENCHMARK(BM_Analysis)->DenseRange(0, 3);
BENCHMARK(BM_SuperToneRx)->DenseRange(0, 3);
BENCHMARK(BM_SideBySide)->DenseRange(0, 3);

} // namespace

BENCHMARK_MAIN();
