// Our fax page coder and decoder beside libtiff's CCITT G3 1-D codec, on the same pages
// in memory: a 1728 x 2200 page of rendered text and a page of random runs. Lines per
// second for each; the ratio counters say how many times faster ours is. A last
// benchmark shows that the heap used while writing and reading does not grow with the
// number of pages.
#include "fax/FaxPageImage.h"
#include "fax/FaxReader.h"
#include "fax/FaxWriter.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryFile>

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tiffio.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

using namespace tollvane::fax;

namespace {

constexpr int kWidth = 1728;
constexpr int kHeight = 2200;
constexpr int kRowBytes = kWidth / 8;

using Page = std::vector<std::uint8_t>; // kHeight rows of kRowBytes

Page textPage()
{
    QImage img(kWidth, kHeight, QImage::Format_Grayscale8);
    img.fill(255);
    QPainter p(&img);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(26);
    p.setFont(font);
    p.setPen(Qt::black);
    std::mt19937 rng(7);
    const char *words[] = {"fax",         "page",    "line",    "coding",   "Modified", "Huffman",
                           "terminating", "make-up", "receive", "transmit", "station",  "identifier",
                           "resolution",  "1728",    "T.4",     "EOL"};
    for (int y = 40; y < kHeight - 20; y += 30) {
        QString text;
        while (text.size() < 110)
            text += QString::fromLatin1(words[rng() % 16]) + QLatin1Char(' ');
        p.drawText(60, y, text);
    }
    p.end();
    Page page(std::size_t(kHeight) * kRowBytes, 0);
    for (int y = 0; y < kHeight; ++y) {
        const uchar *src = img.constScanLine(y);
        for (int x = 0; x < kWidth; ++x)
            if (src[x] < 128)
                page[std::size_t(y) * kRowBytes + std::size_t(x / 8)] |= std::uint8_t(0x80 >> (x % 8));
    }
    return page;
}

Page randomRunsPage()
{
    Page page(std::size_t(kHeight) * kRowBytes, 0);
    std::mt19937 rng(11);
    std::geometric_distribution<int> run(1.0 / 12);
    for (int y = 0; y < kHeight; ++y) {
        int x = 0;
        bool black = rng() & 1;
        while (x < kWidth) {
            const int n = 1 + run(rng);
            if (black)
                for (int k = x; k < std::min(kWidth, x + n); ++k)
                    page[std::size_t(y) * kRowBytes + std::size_t(k / 8)] |= std::uint8_t(0x80 >> (k % 8));
            x += n;
            black = !black;
        }
    }
    return page;
}

const Page &pageFor(int which)
{
    static const Page text = textPage();
    static const Page random = randomRunsPage();
    return which == 0 ? text : random;
}

const char *nameFor(int which)
{
    return which == 0 ? "text" : "random";
}

// ---- ours -----------------------------------------------------------------------------

QByteArray oursEncode(const Page &page)
{
    QByteArray bytes;
    bytes.reserve(1 << 20);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadWrite);
    FaxWriter w;
    w.create(buffer);
    for (int y = 0; y < kHeight; ++y)
        w.addLine(std::span<const std::uint8_t>(page.data() + std::size_t(y) * kRowBytes, kRowBytes), kWidth,
                  {0, false});
    w.endPage();
    w.finish("");
    return bytes;
}

long oursDecode(QByteArray &file)
{
    QBuffer buffer(&file);
    buffer.open(QIODevice::ReadOnly);
    FaxReader reader(buffer);
    long sum = 0;
    reader.decodePage(1, [&](std::span<const std::uint8_t> line, int) {
        sum += line[100];
        return true;
    });
    return sum;
}

// ---- libtiff on a memory buffer ---------------------------------------------------------

struct MemFile {
    std::vector<char> data;
    toff_t pos = 0;
};

tmsize_t memRead(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<MemFile *>(h);
    const tmsize_t left = tmsize_t(m->data.size()) - tmsize_t(m->pos);
    n = std::max<tmsize_t>(0, std::min(n, left));
    std::memcpy(buf, m->data.data() + m->pos, size_t(n));
    m->pos += toff_t(n);
    return n;
}
tmsize_t memWrite(thandle_t h, void *buf, tmsize_t n)
{
    auto *m = static_cast<MemFile *>(h);
    if (m->pos + toff_t(n) > m->data.size())
        m->data.resize(m->pos + toff_t(n));
    std::memcpy(m->data.data() + m->pos, buf, size_t(n));
    m->pos += toff_t(n);
    return n;
}
toff_t memSeek(thandle_t h, toff_t off, int whence)
{
    auto *m = static_cast<MemFile *>(h);
    if (whence == SEEK_SET)
        m->pos = off;
    else if (whence == SEEK_CUR)
        m->pos += off;
    else
        m->pos = m->data.size() + off;
    return m->pos;
}
int memClose(thandle_t)
{
    return 0;
}
toff_t memSize(thandle_t h)
{
    return static_cast<MemFile *>(h)->data.size();
}
int memMap(thandle_t, void **, toff_t *)
{
    return 0;
}
void memUnmap(thandle_t, void *, toff_t) {}

TIFF *memOpen(MemFile &m, const char *mode)
{
    return TIFFClientOpen("mem", mode, &m, memRead, memWrite, memSeek, memClose, memSize, memMap, memUnmap);
}

void tiffEncode(const Page &page, MemFile &m)
{
    m.data.clear();
    m.data.reserve(1 << 20);
    m.pos = 0;
    TIFF *t = memOpen(m, "w");
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(kWidth));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(kHeight));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX3);
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, 0);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_FILLORDER, FILLORDER_LSB2MSB);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(kHeight));
    std::vector<std::uint8_t> row(kRowBytes);
    for (int y = 0; y < kHeight; ++y) {
        std::memcpy(row.data(), page.data() + std::size_t(y) * kRowBytes,
                    kRowBytes); // libtiff may touch the row
        TIFFWriteScanline(t, row.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
}

long tiffDecode(MemFile &m)
{
    m.pos = 0;
    TIFF *t = memOpen(m, "r");
    std::vector<std::uint8_t> row(kRowBytes);
    long sum = 0;
    for (int y = 0; y < kHeight; ++y) {
        TIFFReadScanline(t, row.data(), std::uint32_t(y), 0);
        sum += row[100];
    }
    TIFFClose(t);
    return sum;
}

// Lines per second of each codec, kept so that libtiff's runs can report the ratio.
std::map<std::string, double> &rates()
{
    static std::map<std::string, double> r;
    return r;
}

template <typename Fn> void timeLines(benchmark::State &state, const std::string &key, Fn &&fn)
{
    const auto start = std::chrono::steady_clock::now();
    long iterations = 0;
    for (auto _ : state) {
        fn();
        ++iterations;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rates()[key] = double(iterations) * kHeight / seconds;
    state.counters["lines/s"] = benchmark::Counter(double(iterations) * kHeight, benchmark::Counter::kIsRate);
}

void BM_OursEncode(benchmark::State &state)
{
    const Page &page = pageFor(int(state.range(0)));
    state.SetLabel(nameFor(int(state.range(0))));
    std::size_t bytes = 0;
    timeLines(state, std::string("ours-enc-") + nameFor(int(state.range(0))),
              [&] { bytes = oursEncode(page).size(); });
    state.counters["file bytes"] = double(bytes);
}

void BM_OursDecode(benchmark::State &state)
{
    QByteArray file = oursEncode(pageFor(int(state.range(0))));
    state.SetLabel(nameFor(int(state.range(0))));
    timeLines(state, std::string("ours-dec-") + nameFor(int(state.range(0))),
              [&] { benchmark::DoNotOptimize(oursDecode(file)); });
}

void BM_LibtiffEncode(benchmark::State &state)
{
    const Page &page = pageFor(int(state.range(0)));
    const std::string name = nameFor(int(state.range(0)));
    state.SetLabel(name);
    MemFile m;
    timeLines(state, "tiff-enc-" + name, [&] { tiffEncode(page, m); });
    state.counters["file bytes"] = double(m.data.size());
    state.counters["ours/libtiff"] = rates()["ours-enc-" + name] / rates()["tiff-enc-" + name];
}

void BM_LibtiffDecode(benchmark::State &state)
{
    const std::string name = nameFor(int(state.range(0)));
    state.SetLabel(name);
    MemFile m;
    tiffEncode(pageFor(int(state.range(0))), m);
    timeLines(state, "tiff-dec-" + name, [&] { benchmark::DoNotOptimize(tiffDecode(m)); });
    state.counters["ours/libtiff"] = rates()["ours-dec-" + name] / rates()["tiff-dec-" + name];
}

// Writes N random-run pages to a file, then decodes each page to an image; the counter is
// the most heap in use at any page boundary, which must not grow with N.
void BM_HeapOverPages(benchmark::State &state)
{
    const int pages = int(state.range(0));
    const Page &page = pageFor(1);
    std::size_t peak = 0;
    auto sample = [&] { peak = std::max(peak, mallinfo2().uordblks); };
    for (auto _ : state) {
        QTemporaryFile file;
        file.open();
        const QString path = file.fileName();
        file.close();
        const std::size_t base = mallinfo2().uordblks;
        peak = base;
        {
            FaxWriter w;
            w.create(path);
            for (int p = 0; p < pages; ++p) {
                for (int y = 0; y < kHeight; ++y)
                    w.addLine(
                        std::span<const std::uint8_t>(page.data() + std::size_t(y) * kRowBytes, kRowBytes),
                        kWidth, {0, false});
                w.endPage();
                sample();
            }
            w.finish("");
        }
        {
            FaxReader reader(path);
            for (int p = 1; p <= pages; ++p) {
                const PageImage pi = decodePageImage(reader, p);
                benchmark::DoNotOptimize(pi.image.constBits());
                sample();
            }
        }
        state.counters["peak heap KiB"] = double(peak - base) / 1024;
    }
}

BENCHMARK(BM_OursEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffEncode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OursDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffDecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HeapOverPages)->Arg(1)->Arg(4)->Arg(16)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
