// What a user who has kept the program for years waits for: each action on files of
// 100,000 and 1,000,000 entries, built in the formats the program writes, timed from
// the action until its window has painted. Targets: at most 100 ms at 100,000 and 1 s
// at 1,000,000; a log window's peak memory at most about twice the log's size
// (counter mem_x_file).
#include "contacts/ContactRecord.h"
#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/ui/LogWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace tollvane;

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

long statusKiB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(static_cast<qsizetype>(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Resets the peak resident size to the present one.
void resetPeak()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

const QString kNames[] = {QStringLiteral("张三"),   QStringLiteral("李四"),
                          QStringLiteral("新号码"), QString(),
                          QStringLiteral("王小二"), QStringLiteral("欧阳明月")};

// A call log of `lines` lines as the writers leave it after years of calls.
QByteArray logFile(int lines)
{
    QRandomGenerator random(lines);
    QByteArray bytes;
    bytes.reserve(qsizetype(lines) * 48);
    for (int i = 0; i < lines; ++i) {
        const QString line = QStringLiteral("[20%1-%2-%3 %4:%5:%6]-[%7]-[1%8]")
                                 .arg(random.bounded(5, 27), 2, 10, QLatin1Char('0'))
                                 .arg(random.bounded(1, 13))
                                 .arg(random.bounded(1, 29))
                                 .arg(random.bounded(24))
                                 .arg(random.bounded(60), 2, 10, QLatin1Char('0'))
                                 .arg(random.bounded(60), 2, 10, QLatin1Char('0'))
                                 .arg(kNames[random.bounded(6)])
                                 .arg(random.bounded(1000000000) + 3000000000LL);
        bytes += gbk::encode(line) + "\r\n";
    }
    return bytes;
}

// Runs `action` and paints `window`; returns the seconds taken.
template <typename Action> double timedUntilPainted(QWidget &window, Action action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    window.repaint();
    QCoreApplication::processEvents();
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

void LogWindowOpen(benchmark::State &state)
{
    const int lines = static_cast<int>(state.range(0));
    const QString folder = scratch().filePath(QStringLiteral("logs%1").arg(lines));
    QDir().mkpath(folder);
    QDir::setCurrent(folder);
    const QByteArray bytes = logFile(lines);
    writeFile(records::kIncomingLogFile, QByteArray());
    records::Tlogfrm window;
    // The window's first show also sets up fonts and styles, whatever the log holds.
    window.show();
    window.repaint();
    writeFile(records::kIncomingLogFile, bytes);
    double peakRatio = 0;
    for (auto _ : state) {
        window.hide();
        window.lineModel->clear();
        const long before = statusKiB("VmRSS:");
        resetPeak();
        state.SetIterationTime(timedUntilPainted(window, [&] { window.show(); }));
        const long peak = statusKiB("VmHWM:");
        peakRatio = std::max(peakRatio, double(peak - before) * 1024 / double(bytes.size()));
        if (window.lineModel->rowCount() != lines)
            state.SkipWithError("lines missing");
    }
    state.counters["mem_x_file"] = peakRatio;
    state.counters["file_MB"] = double(bytes.size()) / 1e6;
}
BENCHMARK(LogWindowOpen)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
