// The page designer with a large design: 200 fields, ten of them 1-megapixel pictures.
// Loading and saving it, drawing it onto the generation image, and dragging a field over
// it with the page's widgets (each move repaints within a frame, 16 ms).
#include "fax/design/Design.h"
#include "fax/design/PageGeneration.h"
#include "fax/ui/TBaseField.h"
#include "fax/ui/TFaxDesigner.h"
#include "fax/ui/TFaxPanel.h"
#include "platform/Fonts.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>

namespace {
using namespace tollvane::fax;

QImage photo(int seed)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb((x + seed * 7) & 255, (y * 3) & 255, (x ^ y) & 255);
    }
    return image;
}

// 190 text fields of three lines and ten pictures, spread over a Letter page.
void fill(design::Page &page)
{
    for (int i = 0; i < 200; ++i) {
        page.LastPoint = {(i * 37) % 800, (i * 53) % 1200};
        if (i % 20 == 0) {
            design::Field &f = page.AddImageField();
            page.setPicture(f, photo(i));
        } else {
            design::Field &f = page.AddTextField();
            page.setText(f, QStringLiteral("第%1行 $D $T\n收件人 $R\n传真页 $P / $N").arg(i));
        }
    }
}

QByteArray savedDesign()
{
    design::Design d;
    d.SetPageWidthPixels(1019);
    d.SetPageHeightPixels(1320);
    fill(d.page());
    return d.SaveDesign();
}

void BM_SaveDesign(benchmark::State &state)
{
    design::Design d;
    d.SetPageWidthPixels(1019);
    d.SetPageHeightPixels(1320);
    fill(d.page());
    for (auto _ : state)
        benchmark::DoNotOptimize(d.SaveDesign());
}

// With the page's widgets: every field gets its widget and grips, as in the window.
void BM_LoadDesign(benchmark::State &state)
{
    const QByteArray bytes = savedDesign();
    state.counters["bytes"] = double(bytes.size());
    ui::TFaxDesigner designer;
    designer.resize(1100, 800);
    designer.show();
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        designer.LoadDesign(buffer);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

void BM_DrawPage(benchmark::State &state)
{
    design::Design d;
    d.LoadDesign(savedDesign());
    const design::Page &page = d.page();
    QImage image(qRound(page.PrintScale() * page.width()) - 10,
                 qRound(page.PrintScale() * page.height()) - 10, QImage::Format_RGB32);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter p(&image);
        page.DrawPage(p);
    }
}

// One drag step: the move handled by the page, the moved field repainted on screen.
void BM_DragOverFullPage(benchmark::State &state)
{
    ui::TFaxDesigner designer;
    designer.resize(1100, 800);
    designer.show();
    {
        QBuffer buffer;
        QByteArray bytes = savedDesign();
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        designer.LoadDesign(buffer);
    }
    QCoreApplication::processEvents();
    ui::TFaxPanel *panel = designer.FaxPanel();
    ui::TBaseField *field = panel->widgetOf(*panel->page().Fields()[100]);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                      Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(field, &press);
    double worst = 0;
    int step = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QPointF at(5 + (step % 40) - 20, 5 + (step % 30) - 15);
        ++step;
        QMouseEvent move(QEvent::MouseMove, at, field->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, {});
        QApplication::sendEvent(field, &move);
        designer.window()->repaint(); // what the screen shows after the move
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        worst = std::max(worst, s);
        state.SetIterationTime(s);
    }
    state.counters["worst_ms"] = worst * 1000;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), field->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, {});
    QApplication::sendEvent(field, &release);
}

// "生成传真页" of a Letter page (1019 pixels wide, as a maximised window gives) covered
// by one colour picture: every pixel goes through the threshold pattern, with the
// message queue serviced every 8 pixels. A 1 ms timer measures how long the window
// goes without handling an event.
void BM_GenerateLetterPage(benchmark::State &state)
{
    design::Design d;
    d.SetPageWidthPixels(1019);
    d.SetPageHeightPixels(1320);
    design::Page &page = d.page();
    design::Field &f = page.AddImageField();
    page.placeField(f, 0, 0, 1019, 1320);
    page.setPicture(f, photo(3));
    const QString target = QDir::temp().filePath(QStringLiteral("tollvane-bench-page.fax"));
    double longestGap = 0;
    for (auto _ : state) {
        FaxConverter converter;
        converter.settings = design::generationSettings();
        QElapsedTimer sinceEvent;
        QTimer tick;
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, sinceEvent.nsecsElapsed() / 1e6);
            sinceEvent.restart();
        });
        tick.start();
        sinceEvent.start();
        design::generateFaxPage(page, target, converter);
        longestGap = std::max(longestGap, sinceEvent.nsecsElapsed() / 1e6);
    }
    state.counters["longest_gap_ms"] = longestGap;
    QFile::remove(target);
}

} // namespace

BENCHMARK(BM_GenerateLetterPage)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SaveDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadDesign)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DragOverFullPage)->UseManualTime()->Iterations(300)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tollvane::fonts::installSubstitutions();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
