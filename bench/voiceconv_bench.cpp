// Converting ten minutes of CD-quality stereo into the line format, beside sox doing
// the same (sox also filters, so it is an anchor, not a match). Both run on the same
// file in the same run; the ratio is ours / sox.
#include "voiceconv/MMWave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

QString makeSource(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("cd.wav"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const quint32 rate = 44100, dataBytes = rate * 4 * seconds;
    auto le32 = [](quint32 v) { QByteArray b(4, '\0'); qToLittleEndian(v, b.data()); return b; };
    auto le16 = [](quint16 v) { QByteArray b(2, '\0'); qToLittleEndian(v, b.data()); return b; };
    f.write("RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(2) + le32(rate) +
            le32(rate * 4) + le16(4) + le16(16) + "data" + le32(dataBytes));
    QByteArray second(rate * 4, '\0');
    for (quint32 i = 0; i < rate; ++i) {
        const qint16 v = static_cast<qint16>(8000 * std::sin(i * 2 * M_PI * 440 / rate));
        qToLittleEndian(v, second.data() + 4 * i);
        qToLittleEndian(static_cast<qint16>(-v), second.data() + 4 * i + 2);
    }
    for (int s = 0; s < seconds; ++s)
        f.write(second);
    return path;
}

double g_sox = 0, g_ours = 0;

void BM_ConvertTenMinutes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString src = makeSource(dir, 600);
    const auto target = tollvane::voiceconv::LineVoiceFormat();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        tollvane::voiceconv::TMMWaveFile file;
        file.Wave().open(src);
        file.Wave().ConvertWaveFile(dir.filePath(QStringLiteral("ours.wav")), &target, file.InputBufferSize());
        g_ours = t.nsecsElapsed() / 1e9;
        t.restart();
        QProcess::execute(QStringLiteral("sox"), {src, QStringLiteral("-r"), QStringLiteral("8000"), QStringLiteral("-c"),
                                                  QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"),
                                                  dir.filePath(QStringLiteral("sox.wav"))});
        g_sox = t.nsecsElapsed() / 1e9;
    }
    state.counters["ours_s"] = g_ours;
    state.counters["sox_s"] = g_sox;
    state.counters["ratio"] = g_sox > 0 ? g_ours / g_sox : 0;
}
BENCHMARK(BM_ConvertTenMinutes)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
