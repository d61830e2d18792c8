// The hot paths of the wave layer: converting played files to the line format, the
// call-audio frame queues, and a played block's way through a wave output to a
// provider that takes frames at once (the GUI thread's cost per block).
#include "line/service/CallAudio.h"
#include "line/service/LineAudioRegistry.h"
#include "line/service/WaveDevice.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cmath>

using namespace tollvane::line;

namespace {

QByteArray sine(const WaveFormat &f, int ms)
{
    const int frames = static_cast<int>(f.samplesPerSec) * ms / 1000;
    QByteArray out;
    out.reserve(frames * f.blockAlign);
    for (int i = 0; i < frames; ++i) {
        const auto v = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 440.0 * i / f.samplesPerSec));
        for (int c = 0; c < f.channels; ++c) {
            if (f.bitsPerSample == 8)
                out.append(static_cast<char>(128 + v / 256));
            else
                out.append(reinterpret_cast<const char *>(&v), 2);
        }
    }
    return out;
}

void BM_ConvertOneSecond(benchmark::State &state)
{
    const WaveFormat from = WaveFormat::pcm(static_cast<std::uint32_t>(state.range(0)),
                                            static_cast<std::uint16_t>(state.range(1)),
                                            static_cast<std::uint16_t>(state.range(2)));
    const QByteArray second = sine(from, 1000);
    PcmConverter converter(from, 8000, 1);
    for (auto _ : state)
        benchmark::DoNotOptimize(converter.convert(second));
    state.SetBytesProcessed(state.iterations() * second.size());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ConvertOneSecond)->Args({44100, 16, 2})->Args({22050, 8, 1})->Args({8000, 16, 1});

void BM_FrameQueuePushPop(benchmark::State &state)
{
    FrameQueue queue;
    AudioFrame frame{};
    for (auto _ : state) {
        queue.push(frame);
        queue.pop(frame);
        benchmark::DoNotOptimize(frame);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FrameQueuePushPop);

void BM_PlayThreeSecondBlockToInstantLine(benchmark::State &state)
{
    auto audio = std::make_shared<CallAudio>();
    CallAudio *raw = audio.get();
    audio->toLinePushed = [raw] {
        AudioFrame f;
        while (raw->toLine.pop(f))
            raw->framesSent.fetch_add(1);
        raw->wakeConsumer();
    };
    const int id = registerLineAudio(audio);
    QObject context;
    int done = 0;
    std::unique_ptr<WaveOutput> out;
    WaveOutput::open(
        id, WaveFormat::pcm(11025, 16, 1), &context,
        [&](const WaveNotice &n) { done += n.kind == WaveNoticeKind::Done; }, &out);
    WaveBuffer block;
    block.data = sine(WaveFormat::pcm(11025, 16, 1), 3000);
    out->prepare(&block);
    for (auto _ : state) {
        const int before = done;
        out->write(&block);
        while (done == before)
            QCoreApplication::processEvents();
    }
    out->unprepare(&block);
    out->close();
    QCoreApplication::processEvents();
    unregisterLineAudio(id);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PlayThreeSecondBlockToInstantLine);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
