// The fax engine: two FaxEndpoints joined in memory send standard-resolution text pages
// at V.17 14,400 bit/s, with and without ECM. For each fax:
//  - line_time_ratio: the line time of the call against image bits / rate + 16 s + 3 s
//    per further page (+ 10 s with ECM), the time a fax of those pages should take
//    (target <= 1.1);
//  - cpu_send_pct, cpu_receive_pct: each end's processor time as a share of one core
//    over the call's line time, which is what a real-time call costs (target <= 1 %).
#include "fax/FaxWriter.h"
#include "fax/engine/FaxEndpoint.h"

#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <ctime>
#include <random>
#include <vector>

using namespace tollvane::fax;

namespace {

constexpr int kWidth = 1728;
constexpr int kRows = 1143; // A4 at 3.85 lines/mm
constexpr long kRate = 8000;

// A page of typed text at standard resolution: rendered at 7.7 lines/mm, every other row.
std::vector<std::vector<std::uint8_t>> textPage(unsigned seed)
{
    QImage img(kWidth, kRows * 2, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(30);
    p.setFont(font);
    p.setPen(Qt::black);
    std::mt19937 rng(seed);
    const char *words[] = {"fax",   "page",     "line",     "coding",  "station",    "identifier", "the",
                           "of",    "receive",  "transmit", "invoice", "total",      "payment",    "date",
                           "order", "delivery", "please",   "contact", "resolution", "2026"};
    for (int y = 160; y < kRows * 2 - 200; y += 46) {
        QString text;
        while (text.size() < 95)
            text += QString::fromLatin1(words[rng() % 20]) + QLatin1Char(' ');
        p.drawText(120, y, text);
    }
    p.end();
    std::vector<std::vector<std::uint8_t>> rows;
    for (int y = 0; y < kRows; ++y) {
        std::vector<std::uint8_t> row(kWidth / 8, 0);
        const uchar *src = img.constScanLine(y * 2);
        for (int x = 0; x < kWidth; ++x)
            if (src[x] < 128)
                row[std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
        rows.push_back(std::move(row));
    }
    return rows;
}

double threadCpu()
{
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

struct End : FaxEndpointObserver {
    std::vector<FaxPageInfo> pages;
    bool ended = false;
    FaxResult result;
    int bitRate = 0;
    long endedAt = 0;
    long *clock = nullptr;
    void faxNegotiated(int rate, bool) override { bitRate = rate; }
    void faxPageDone(const FaxPageInfo &p) override { pages.push_back(p); }
    void faxEnded(const FaxResult &r) override
    {
        ended = true;
        result = r;
        endedAt = *clock;
    }
};

void BM_FaxCall(benchmark::State &state)
{
    const int pageCount = int(state.range(0));
    const bool ecm = state.range(1) != 0;
    QTemporaryDir dir;
    const QString in = dir.filePath(QStringLiteral("in.fax"));
    {
        FaxWriter w;
        w.create(in);
        for (int i = 0; i < pageCount; ++i) {
            for (const auto &row : textPage(unsigned(i + 1)))
                w.addLine(row, kWidth, {0, false});
            w.endPage();
        }
        w.finish("");
    }
    for (auto _ : state) {
        long clock = 0;
        End s, r;
        s.clock = r.clock = &clock;
        FaxEndpointConfig sc, rc;
        sc.calling = true;
        sc.direction = FaxDirection::Send;
        sc.sendFile = in;
        sc.ecm = rc.ecm = ecm;
        sc.tempFolder = rc.tempFolder = dir.filePath(QStringLiteral("tmp"));
        rc.direction = FaxDirection::Receive;
        rc.receiveFile = dir.filePath(QStringLiteral("out.fax"));
        FaxEndpoint sender(sc, &s), receiver(rc, &r);
        double cpuSend = 0, cpuReceive = 0;
        double t0 = threadCpu();
        sender.start();
        cpuSend += threadCpu() - t0;
        t0 = threadCpu();
        receiver.start();
        cpuReceive += threadCpu() - t0;
        std::int16_t a[160], b[160];
        while (!(sender.finished() && receiver.finished()) && clock < 1200 * kRate) {
            t0 = threadCpu();
            sender.tx(a, 160);
            sender.rx(b, 160);
            const double t1 = threadCpu();
            receiver.tx(b, 160);
            receiver.rx(a, 160);
            cpuReceive += threadCpu() - t1;
            cpuSend += t1 - t0;
            clock += 160;
        }
        if (!s.result.success() || !r.result.success() || int(r.pages.size()) != pageCount) {
            state.SkipWithError("the fax did not go through");
            return;
        }
        long imageBits = 0;
        for (const FaxPageInfo &p : s.pages)
            imageBits += long(p.imageBytes) * 8;
        const double lineSeconds = double(s.endedAt) / kRate;
        const double expected =
            double(imageBits) / s.bitRate + 16.0 + 3.0 * (pageCount - 1) + (ecm ? 10.0 : 0.0);
        state.counters["line_s"] = lineSeconds;
        state.counters["expected_s"] = expected;
        state.counters["line_time_ratio"] = lineSeconds / expected;
        state.counters["bit_rate"] = s.bitRate;
        state.counters["image_kbit"] = double(imageBits) / 1000.0;
        state.counters["cpu_send_pct"] = 100.0 * cpuSend / lineSeconds;
        state.counters["cpu_receive_pct"] = 100.0 * cpuReceive / lineSeconds;
    }
}

BENCHMARK(BM_FaxCall)
    ->ArgNames({"pages", "ecm"})
    ->Args({1, 0})
    ->Args({5, 0})
    ->Args({1, 1})
    ->Args({5, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv); // the text pages are drawn with Qt's fonts
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
