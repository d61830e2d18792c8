#pragma once

#include "fax/FaxReader.h"
#include "fax/FaxWriter.h"
#include "fax/engine/FaxEndpoint.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// Two fax ends joined in memory, run as fast as the processor allows, with page files
// to send and the means to compare what arrived.
namespace tollvane::fax::test {

using Raster = std::vector<std::uint8_t>;
struct PageSpec {
    std::vector<Raster> lines;
    int width = kStandardWidth;
    bool fine = false;
};

// What one end reported, in order.
struct Recorder : FaxEndpointObserver {
    std::vector<FaxPhase> phases;
    QString remote;
    int bitRate = 0;
    bool ecm = false;
    std::vector<int> started;
    std::vector<FaxProgress> progress;
    std::vector<FaxPageInfo> done;
    int received = -1;
    long receivedAtSample = -1;
    bool ended = false;
    long endedAtSample = -1;
    FaxResult result;
    long *clock = nullptr; // samples run so far, for the time of events
    std::function<void()> onReceived;

    void faxPhase(FaxPhase p) override { phases.push_back(p); }
    void faxRemoteId(const QString &id) override { remote = id; }
    void faxNegotiated(int rate, bool e) override
    {
        bitRate = rate;
        ecm = e;
    }
    void faxPageStarted(int page) override { started.push_back(page); }
    void faxProgress(const FaxProgress &p) override { progress.push_back(p); }
    void faxPageDone(const FaxPageInfo &info) override { done.push_back(info); }
    void faxReceived(int pages) override
    {
        received = pages;
        receivedAtSample = clock ? *clock : 0;
        if (onReceived)
            onReceived();
    }
    void faxEnded(const FaxResult &r) override
    {
        ended = true;
        endedAtSample = clock ? *clock : 0;
        result = r;
    }
};

// Pseudo-random text-like page: rows of short black runs in "text lines".
inline PageSpec textPage(unsigned seed, int rows = 1100, int width = kStandardWidth, bool fine = false,
                         double ink = 1.0)
{
    PageSpec p;
    p.width = width;
    p.fine = fine;
    std::mt19937 rng(seed);
    const int bytes = width / 8;
    for (int y = 0; y < rows; ++y) {
        Raster line(std::size_t(bytes), 0);
        const bool inText = (y / 12) % 2 == 0 && y > 40 && y < rows - 40;
        if (inText) {
            int x = 60 + int(rng() % 40);
            while (x < width - 80) {
                if (std::uniform_real_distribution<double>(0, 1)(rng) < ink) {
                    const int run = 1 + int(rng() % 6);
                    for (int k = x; k < x + run && k < width; ++k)
                        line[std::size_t(k / 8)] |= std::uint8_t(0x80 >> (k % 8));
                    x += run;
                }
                x += 2 + int(rng() % 10);
            }
        }
        p.lines.push_back(std::move(line));
    }
    return p;
}

inline void writePages(const QString &path, const std::vector<PageSpec> &pages, const QByteArray &id = {})
{
    FaxWriter w;
    w.create(path);
    const LineCoding exact{0, false};
    for (const PageSpec &p : pages) {
        w.setPageFlags(std::uint16_t((p.fine ? kPageFine : 0) | (p.width == kWideWidth ? kPageWide : 0)));
        for (const Raster &line : p.lines)
            w.addLine(line, p.width, exact);
        w.endPage();
    }
    w.finish(id);
}

struct ReadPage {
    std::vector<Raster> lines;
    FaxPageHeader header;
};

inline std::vector<ReadPage> readPages(const QString &path)
{
    FaxReader r(path);
    std::vector<ReadPage> out;
    for (int n = 1; n <= r.pageCount(); ++n) {
        ReadPage p;
        p.header = r.locatePage(n);
        r.decodePage(n, [&](std::span<const std::uint8_t> line, int) {
            p.lines.emplace_back(line.begin(), line.end());
            return true;
        });
        out.push_back(std::move(p));
    }
    return out;
}

// Something between the two ends: what A sends reaches B through `aToB`, and back.
using LineFilter = std::function<void(std::int16_t *samples, int count)>;

struct Loop {
    long samples = 0;
    long limit = 0;
};

// Runs until both ends have ended or `maxSeconds` of line time has passed; `step` runs
// before each 20 ms block (to hang up, cancel, ...). Returns the line time in samples.
inline long runLoop(FaxEndpoint &a, FaxEndpoint &b, double maxSeconds, long &clock,
                    const LineFilter &aToB = {}, const LineFilter &bToA = {},
                    const std::function<bool()> &step = {})
{
    constexpr int kBlock = 160;
    std::int16_t fromA[kBlock], fromB[kBlock];
    const long limit = long(maxSeconds * 8000);
    while (clock < limit && !(a.finished() && b.finished())) {
        if (step && !step())
            break;
        a.tx(fromA, kBlock);
        b.tx(fromB, kBlock);
        if (aToB)
            aToB(fromA, kBlock);
        if (bToA)
            bToA(fromB, kBlock);
        b.rx(fromA, kBlock);
        a.rx(fromB, kBlock);
        clock += kBlock;
    }
    return clock;
}

// Adds white noise at `dbm0` (0 dBm0 is an RMS of about 16042 in 16-bit linear).
struct Noise {
    explicit Noise(double dbm0, unsigned seed = 1)
        : rng(seed), dist(0.0, 16042.0 * std::pow(10.0, dbm0 / 20.0))
    {
    }
    void operator()(std::int16_t *s, int n)
    {
        for (int i = 0; i < n; ++i)
            s[i] = std::int16_t(std::clamp(double(s[i]) + dist(rng), -32768.0, 32767.0));
    }
    std::mt19937 rng;
    std::normal_distribution<double> dist;
};

} // namespace tollvane::fax::test
