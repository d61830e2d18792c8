// A 100 MB UTF-8 text (lines of 3 to 14 words, English and Chinese) read into the layout
// buffer and laid out into the intermediate file, as the conversion window does before
// the converter starts: events run when the bar's share moves and every 10 ms. Also
// 5 MB of one word, the worst a layout can be given. Reported: wall time per step, the
// number of distinct bar values during the layout, and the process's peak resident
// memory.
#include "fax/FaxTextLayout.h"
#include "platform/Fonts.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

#include <sys/resource.h>

namespace {

constexpr qint64 kTextBytes = 100 * 1024 * 1024;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

const QString &textFile()
{
    static const QString path = [] {
        const QString p = scratch().filePath(QStringLiteral("big.txt"));
        const QList<QByteArray> words = QByteArray("the quick brown fox jumps over a lazy dog fax page "
                                                   "line text 传真 文件 转换 电话 留言 中文 测试")
                                            .split(' ');
        std::mt19937 random(18);
        QByteArray text;
        text.reserve(kTextBytes + 256);
        while (text.size() < kTextBytes) {
            const int n = 3 + int(random() % 12);
            for (int i = 0; i < n; ++i) {
                if (i)
                    text += ' ';
                text += words[random() % words.size()];
            }
            text += "\r\n";
        }
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
            qFatal("cannot write %s", qPrintable(p));
        return p;
    }();
    return path;
}

double peakMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024;
}

void BM_LoadText(benchmark::State &state)
{
    const QString &path = textFile();
    for (auto _ : state) {
        tollvane::fax::TextLayoutBuffer buffer;
        buffer.LoadFromFile(path);
        benchmark::DoNotOptimize(buffer.sizeInBytes());
    }
    state.SetBytesProcessed(state.iterations() * kTextBytes);
    state.counters["peak_MB"] = peakMegabytes();
}

void BM_LayOutText(benchmark::State &state)
{
    tollvane::fax::TextLayoutBuffer buffer;
    buffer.LoadFromFile(textFile());
    const QString out = scratch().filePath(QStringLiteral("tmp.cz"));
    const qint64 total = buffer.sizeInBytes();
    int barSteps = 0;
    for (auto _ : state) {
        int bar = -1;
        barSteps = 0;
        QElapsedTimer sinceEvents;
        sinceEvents.start();
        const qint64 lines = buffer.WriteLines(out, [&](qint64 laidOut) {
            const int value = int(laidOut * 100 / total);
            if (value == bar && sinceEvents.elapsed() < 10)
                return;
            barSteps += value != bar;
            bar = value;
            QCoreApplication::processEvents();
            sinceEvents.start();
        });
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(state.iterations() * total);
    state.counters["bar_steps"] = barSteps;
    state.counters["peak_MB"] = peakMegabytes();
}

// 5 MB of letters with no space and no line end: no place to break a line but anywhere.
void BM_LayOutEndlessWord(benchmark::State &state)
{
    tollvane::fax::TextLayoutBuffer buffer;
    buffer.SetText(QString(5 * 1024 * 1024, QLatin1Char('x')));
    const QString out = scratch().filePath(QStringLiteral("word.cz"));
    for (auto _ : state)
        benchmark::DoNotOptimize(buffer.WriteLines(out));
    state.SetBytesProcessed(state.iterations() * buffer.sizeInBytes());
}

} // namespace

BENCHMARK(BM_LoadText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LayOutText)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_LayOutEndlessWord)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    tollvane::fonts::installSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
