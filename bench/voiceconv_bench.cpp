// Converting ten minutes of 48 kHz stereo into the line format, beside sox doing the
// same work: the conversion averages the two channels and keeps one frame in six, with
// no filter and no interpolation, which is sox's "remix -" and "downsample 6" (the
// conversion's step counter keeps frames 3, 9, 15, ..., so sox first drops three with
// "trim 3s"; "-r 8000" names the rate downsample leaves, so sox adds no resampling of
// its own). The source is two different tones, so the mix is not silence, and the
// two outputs are compared sample for sample (rounding of the average may differ by
// one). Both run on the same file in the same run; the ratio is ours / sox.
#include "voiceconv/MMWave.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr quint32 kRate = 48000;

QString makeSource(const QTemporaryDir &dir, int seconds)
{
    const QString path = dir.filePath(QStringLiteral("studio.wav"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const quint32 dataBytes = kRate * 4 * seconds;
    auto le32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto le16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    f.write("RIFF" + le32(36 + dataBytes) + "WAVE" + "fmt " + le32(16) + le16(1) + le16(2) + le32(kRate) +
            le32(kRate * 4) + le16(4) + le16(16) + "data" + le32(dataBytes));
    QByteArray second(kRate * 4, '\0');
    for (quint32 i = 0; i < kRate; ++i) {
        const double t = double(i) / kRate;
        qToLittleEndian(static_cast<qint16>(8000 * std::sin(2 * M_PI * 440 * t)), second.data() + 4 * i);
        qToLittleEndian(static_cast<qint16>(6000 * std::sin(2 * M_PI * 1250 * t)), second.data() + 4 * i + 2);
    }
    for (int s = 0; s < seconds; ++s)
        f.write(second);
    return path;
}

// The samples of a 16-bit mono wave file's "data" chunk.
QByteArray dataOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray all = f.readAll();
    for (qsizetype at = 12; at + 8 <= all.size();) {
        const quint32 size = qFromLittleEndian<quint32>(all.constData() + at + 4);
        if (all.mid(at, 4) == "data")
            return all.mid(at + 8, size);
        at += 8 + size + (size & 1);
    }
    return {};
}

// The samples both have, differing by more than one; -1 when ours has none.
long long mismatches(const QByteArray &ours, const QByteArray &sox)
{
    const qsizetype n = std::min(ours.size(), sox.size()) / 2;
    if (n == 0)
        return -1;
    long long bad = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int a = qFromLittleEndian<qint16>(ours.constData() + 2 * i);
        const int b = qFromLittleEndian<qint16>(sox.constData() + 2 * i);
        bad += std::abs(a - b) > 1;
    }
    return bad;
}

void BM_ConvertTenMinutes(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString src = makeSource(dir, 600);
    const QString ours = dir.filePath(QStringLiteral("ours.wav"));
    const QString sox = dir.filePath(QStringLiteral("sox.wav"));
    const auto target = tollvane::voiceconv::LineVoiceFormat();
    double oursSeconds = 0, soxSeconds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        tollvane::voiceconv::TMMWaveFile file;
        file.Wave().open(src);
        file.Wave().ConvertWaveFile(ours, &target, file.InputBufferSize());
        oursSeconds = t.nsecsElapsed() / 1e9;
        t.restart();
        if (QProcess::execute(QStringLiteral("sox"),
                              {src, QStringLiteral("-b"), QStringLiteral("16"), QStringLiteral("-r"),
                               QStringLiteral("8000"), sox, QStringLiteral("remix"), QStringLiteral("-"),
                               QStringLiteral("trim"), QStringLiteral("3s"), QStringLiteral("downsample"),
                               QStringLiteral("6")}) != 0) {
            state.SkipWithError("sox is needed");
            return;
        }
        soxSeconds = t.nsecsElapsed() / 1e9;
    }
    const QByteArray oursData = dataOf(ours);
    const QByteArray soxData = dataOf(sox);
    const long long bad = mismatches(oursData, soxData);
    if (bad != 0)
        state.SkipWithError("the outputs differ");
    state.counters["ours_s"] = oursSeconds;
    state.counters["sox_s"] = soxSeconds;
    state.counters["ratio"] = soxSeconds > 0 ? oursSeconds / soxSeconds : 0;
    state.counters["samples"] = double(oursData.size() / 2);
    state.counters["sox_samples"] = double(soxData.size() / 2);
    state.counters["mismatches"] = double(bad);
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
