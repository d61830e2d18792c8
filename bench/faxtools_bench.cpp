// fax-to-tiff and fax-encode on 20 and 100 pages, each as a whole process, beside
// libtiff's tools doing the same work on the same pages:
//   fax-to-tiff FILE.fax OUT.tif   beside  fax2tiff -1 -A -5 -p (the pages' raw MH in,
//                                           one-dimensional G3 TIFF out)
//   fax-encode OUT.fax PAGE.pbm... beside  tiffcp -c g3:1d (an uncompressed TIFF of the
//                                           same pages coded as one-dimensional G3)
// Reported: the median wall time of each, the ratio ours / libtiff's (target: at most 1)
// and the peak resident memory of each process (target: the same for 20 and 100 pages).
#include "ProcessRun.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

using tollvane::bench::ProcessRun;
using tollvane::bench::runProcess;

// A page like a typed letter: lines of word-sized black blocks.
QByteArray pbmPage(int seed)
{
    constexpr int width = 1728, height = 1143, rowBytes = width / 8;
    QByteArray bits(rowBytes * height, '\0');
    QRandomGenerator random(seed);
    for (int top = 60; top + 20 < height - 60; top += 34) {
        for (int x = 100; x < width - 150;) {
            const int word = random.bounded(20, 110);
            for (int y = top; y < top + 20; ++y)
                for (int p = x; p < x + word; ++p)
                    if (random.bounded(5) != 0)
                        bits[y * rowBytes + p / 8] = char(bits[y * rowBytes + p / 8] | (0x80 >> (p % 8)));
            x += word + random.bounded(12, 30);
        }
    }
    return QByteArray("P4\n1728 1143\n") + bits;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

// Each page of a fax page file as the raw MH stream fax2tiff reads: the line records'
// bytes back to back.
std::vector<std::string> rawPages(const QString &faxPath, const QString &folder)
{
    QFile f(faxPath);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    const auto u16 = [&](qsizetype at) { return qFromLittleEndian<quint16>(all.constData() + at); };
    const auto u32 = [&](qsizetype at) { return qFromLittleEndian<quint32>(all.constData() + at); };
    std::vector<std::string> paths;
    const int pages = u16(32);
    qsizetype at = u32(34);
    for (int n = 0; n < pages; ++n) {
        const qsizetype length = u32(at);
        qsizetype r = at + 16;
        const qsizetype end = r + length;
        QByteArray raw;
        while (r + 2 <= end) {
            const int count = u16(r);
            raw += all.mid(r + 2, count);
            r += 2 + count;
        }
        const QString path = folder + QStringLiteral("/page%1.g3").arg(n);
        write(path, raw);
        paths.push_back(path.toStdString());
        at = end;
    }
    return paths;
}

struct Fixture {
    std::vector<std::string> pbms;
    std::string fax, rawTiff;
    std::vector<std::string> g3;
};

Fixture &fixture(int pages)
{
    static std::map<int, Fixture> made;
    Fixture &f = made[pages];
    if (!f.pbms.empty())
        return f;
    const QString folder = scratch().filePath(QStringLiteral("pages%1").arg(pages));
    QDir().mkpath(folder);
    for (int i = 0; i < pages; ++i) {
        const QString path = folder + QStringLiteral("/p%1.pbm").arg(i, 3, 10, QLatin1Char('0'));
        write(path, pbmPage(i));
        f.pbms.push_back(path.toStdString());
    }
    f.fax = (folder + QStringLiteral("/pages.fax")).toStdString();
    std::vector<std::string> encode{TOLLVANE_TOOL, "fax-encode", "--margin", "0", f.fax};
    encode.insert(encode.end(), f.pbms.begin(), f.pbms.end());
    runProcess(encode);
    const std::string g3tiff = (folder + QStringLiteral("/pages-g3.tif")).toStdString();
    runProcess({TOLLVANE_TOOL, "fax-to-tiff", f.fax, g3tiff});
    f.rawTiff = (folder + QStringLiteral("/pages-raw.tif")).toStdString();
    runProcess({"tiffcp", "-c", "none", g3tiff, f.rawTiff});
    f.g3 = rawPages(QString::fromStdString(f.fax), folder);
    return f;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Ours and theirs in turn, so a change of load touches both alike.
void compare(benchmark::State &state, const std::vector<std::string> &ours,
             const std::vector<std::string> &theirs)
{
    std::vector<double> mine, libtiff, ratio;
    long mineRss = 0, libtiffRss = 0;
    for (auto _ : state) {
        const ProcessRun a = runProcess(ours);
        const ProcessRun b = runProcess(theirs);
        if (!a.ok || !b.ok) {
            state.SkipWithError("a program failed");
            return;
        }
        mine.push_back(a.seconds);
        libtiff.push_back(b.seconds);
        ratio.push_back(a.seconds / b.seconds);
        mineRss = std::max(mineRss, a.maxRssKiB);
        libtiffRss = std::max(libtiffRss, b.maxRssKiB);
        state.SetIterationTime(a.seconds);
    }
    state.counters["libtiff_ms"] = median(libtiff) * 1000;
    state.counters["ratio"] = median(ratio);
    state.counters["rss_KiB"] = double(mineRss);
    state.counters["libtiff_rss_KiB"] = double(libtiffRss);
}

bool haveLibtiffTools()
{
    return !QStandardPaths::findExecutable(QStringLiteral("fax2tiff")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("tiffcp")).isEmpty();
}

void FaxToTiff(benchmark::State &state)
{
    if (!haveLibtiffTools()) {
        state.SkipWithError("fax2tiff and tiffcp (libtiff-tools) are needed");
        return;
    }
    const Fixture &f = fixture(int(state.range(0)));
    const std::string out = scratch().filePath(QStringLiteral("out.tif")).toStdString();
    std::vector<std::string> theirs{"fax2tiff", "-1", "-A", "-5", "-p", "-R", "98", "-o", out};
    theirs.insert(theirs.end(), f.g3.begin(), f.g3.end());
    compare(state, {TOLLVANE_TOOL, "fax-to-tiff", f.fax, out}, theirs);
}
BENCHMARK(FaxToTiff)->Arg(20)->Arg(100)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

void FaxEncode(benchmark::State &state)
{
    if (!haveLibtiffTools()) {
        state.SkipWithError("fax2tiff and tiffcp (libtiff-tools) are needed");
        return;
    }
    const Fixture &f = fixture(int(state.range(0)));
    const std::string outFax = scratch().filePath(QStringLiteral("out.fax")).toStdString();
    const std::string outTif = scratch().filePath(QStringLiteral("out.tif")).toStdString();
    std::vector<std::string> ours{TOLLVANE_TOOL, "fax-encode", "--margin", "0", outFax};
    ours.insert(ours.end(), f.pbms.begin(), f.pbms.end());
    compare(state, ours, {"tiffcp", "-c", "g3:1d", f.rawTiff, outTif});
}
BENCHMARK(FaxEncode)->Arg(20)->Arg(100)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
