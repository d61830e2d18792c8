// The fax workspace's hot paths, in the GUI thread's time: a fine 1728 × 2200 page
// opened and on the screen at 100 %, a change of zoom, a quarter turn (each against
// decoding the page alone), the list of a box of 10,000 files, and a 10-page fax printed
// to a PDF file.
#include "fax/FaxPageRender.h"
#include "fax/FaxWriter.h"
#include "fax/ui/TApdFaxPrinter.h"
#include "fax/ui/TApdFaxViewer.h"
#include "fax/ui/Tfaxmainfrm.h"
#include "line/service/TelephonyService.h"
#include "platform/MessagePump.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPrinter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

using namespace tollvane;

namespace {

QTemporaryDir &work()
{
    static QTemporaryDir dir;
    return dir;
}

// Text-like content: bands of short black runs, as a typed page has, over a fine page.
void writePage(fax::FaxWriter &writer, bool fine, int lines, unsigned seed)
{
    writer.setPageFlags(fine ? fax::kPageFine : 0);
    std::vector<std::uint8_t> raster(fax::kStandardWidth / 8);
    fax::LineCoding coding;
    unsigned state = seed;
    for (int y = 0; y < lines; ++y) {
        std::fill(raster.begin(), raster.end(), 0);
        if ((y / 24) % 2 == 0 && y % 24 > 2) {
            for (int x = 100; x < 1600;) {
                state = state * 1103515245u + 12345u;
                const int run = 2 + int((state >> 8) % 9);
                for (int k = x; k < x + run && k < fax::kStandardWidth; ++k)
                    raster[std::size_t(k / 8)] |= std::uint8_t(0x80 >> (k % 8));
                x += run + 3 + int((state >> 16) % 12);
            }
        }
        writer.addLine(raster, fax::kStandardWidth, coding);
    }
    writer.endPage();
}

const QString &finePage()
{
    static const QString path = [] {
        const QString p = work().filePath("fine.fax");
        fax::FaxWriter w;
        w.create(p);
        writePage(w, true, 2200, 7);
        w.finish("BENCH");
        return p;
    }();
    return path;
}

const QString &tenPages()
{
    static const QString path = [] {
        const QString p = work().filePath("ten.fax");
        fax::FaxWriter w;
        w.create(p);
        for (int i = 0; i < 10; ++i)
            writePage(w, i % 2 == 0, i % 2 == 0 ? 2200 : 1100, 11 + unsigned(i));
        w.finish("BENCH");
        return p;
    }();
    return path;
}

// Until the page of the new state is decoded and the window has painted it, as the event
// loop paints it.
void waitShown(fax::ui::TApdFaxViewer &viewer)
{
    waitUntil([&] { return !viewer.Busy(); }, 10000);
    QApplication::processEvents();
}

fax::ui::TApdFaxViewer &viewer()
{
    static fax::ui::TApdFaxViewer *v = [] {
        auto *w = new fax::ui::TApdFaxViewer;
        w->resize(1200, 800);
        w->SetAutoScaleMode(fax::ui::asHalfWidth);
        w->show();
        return w;
    }();
    return *v;
}

void BM_DecodePageAlone(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(fax::renderFaxPage(finePage(), 1, {}).image.width());
}
BENCHMARK(BM_DecodePageAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TurnAlone(benchmark::State &state)
{
    const QImage page = fax::renderFaxPage(finePage(), 1, {}).image;
    for (auto _ : state)
        benchmark::DoNotOptimize(fax::rotateMono(page, 1).width());
}
BENCHMARK(BM_TurnAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RepaintAlone(benchmark::State &state)
{
    fax::ui::TApdFaxViewer &v = viewer();
    v.SetFileName(finePage());
    waitShown(v);
    for (auto _ : state)
        v.viewport()->repaint();
}
BENCHMARK(BM_RepaintAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenAndShowAt100(benchmark::State &state)
{
    fax::ui::TApdFaxViewer &v = viewer();
    for (auto _ : state) {
        v.SetFileName(QString());
        v.SetFileName(finePage());
        waitShown(v);
    }
}
BENCHMARK(BM_OpenAndShowAt100)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZoomChange(benchmark::State &state)
{
    fax::ui::TApdFaxViewer &v = viewer();
    v.SetFileName(finePage());
    waitShown(v);
    int i = 0;
    for (auto _ : state) {
        const int percent = (i++ % 2) ? 200 : 50;
        v.BeginViewUpdate();
        v.SetScaling(true);
        v.SetHorizMult(percent);
        v.SetHorizDiv(100);
        v.SetVertMult(percent);
        v.SetVertDiv(100);
        v.EndViewUpdate();
        waitShown(v);
    }
    v.SetScaling(false);
}
BENCHMARK(BM_ZoomChange)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QuarterTurn(benchmark::State &state)
{
    fax::ui::TApdFaxViewer &v = viewer();
    v.SetFileName(finePage());
    waitShown(v);
    int turn = 0;
    for (auto _ : state) {
        v.RotateTo(++turn % 4);
        waitShown(v);
    }
}
BENCHMARK(BM_QuarterTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListTenThousandFiles(benchmark::State &state)
{
    const QDir home(work().path());
    home.mkpath("box/FAXs/SENDBOX");
    home.mkpath("box/FAXs/SENTBOX");
    for (int i = 0; i < 10000; ++i) {
        QFile f(home.filePath(QStringLiteral("box/FAXs/SENDBOX/%1.fax").arg(i, 8, 10, QLatin1Char('0'))));
        f.open(QIODevice::WriteOnly);
    }
    const QString before = QDir::currentPath();
    QDir::setCurrent(home.filePath("box"));
    {
        fax::ui::Tfaxmainfrm workspace;
        for (auto _ : state) {
            workspace.ComboBox1Click();
            benchmark::DoNotOptimize(workspace.ListBox1->count());
        }
        if (workspace.ListBox1->count() != 10000)
            state.SkipWithError("the list is not complete");
    }
    QDir::setCurrent(before);
}
BENCHMARK(BM_ListTenThousandFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrintTenPagesToPdf(benchmark::State &state)
{
    fax::ui::TApdFaxPrinter printer;
    printer.Printer().setOutputFormat(QPrinter::PdfFormat);
    printer.Printer().setOutputFileName(work().filePath("ten.pdf"));
    printer.SetFileName(tenPages());
    for (auto _ : state)
        printer.PrintFile();
    if (printer.SheetsPrinted() != 10)
        state.SkipWithError("not every page was printed");
}
BENCHMARK(BM_PrintTenPagesToPdf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    // The workspace's line device needs a telephony service; it never opens a line here.
    line::TelephonyService::install(
        std::make_unique<line::TelephonyService>(std::vector<std::unique_ptr<line::LineProvider>>{}));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    line::TelephonyService::install(nullptr);
    return 0;
}
