// A 100-page text file into fax pages, each program as a whole process, in turn:
//   tollvane-tool text-to-fax --lines 66 IN.txt OUT.fax   (standard resolution)
//   efix -i text -o fax -r 204x98 IN.txt                  (fine pages unless told)
// efix (0.3) puts 66 lines on a page whatever -l says, so ours is given 66 as well.
// Reported: the median wall time of ours, efix's, the ratio ours / efix's (target: at
// most 1) and our time per page.
#include "ProcessRun.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kPages = 100;
constexpr int kLinesPerPage = 66;

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// Lines of prose, 66 to a page; the converter's two empty lines after the last line end
// complete the last page.
std::string textFile()
{
    const QString path = scratch().filePath(QStringLiteral("letter.txt"));
    if (!QFile::exists(path)) {
        QByteArray text;
        const char *words[] = {"the",  "quick",  "brown", "fox",    "jumps", "over", "lazy", "dog",    "and",
                               "then", "writes", "a",     "letter", "to",    "its",  "bank", "manager"};
        unsigned seed = 7;
        for (int line = 0; line < kPages * kLinesPerPage - 2; ++line) {
            QByteArray l;
            while (l.size() < 70) {
                seed = seed * 1103515245u + 12345u;
                l += words[(seed >> 16) % (sizeof words / sizeof *words)];
                l += ' ';
            }
            text += l.trimmed() + "\r\n";
        }
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text);
    }
    return path.toStdString();
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void TextToFax(benchmark::State &state)
{
    if (QStandardPaths::findExecutable(QStringLiteral("efix")).isEmpty()) {
        state.SkipWithError("efix (package efax) is needed");
        return;
    }
    const std::string in = textFile();
    const std::string out = scratch().filePath(QStringLiteral("letter.fax")).toStdString();
    const std::string theirs = scratch().filePath(QStringLiteral("efix.%03d")).toStdString();
    std::vector<double> ours, efix, ratio;
    for (auto _ : state) {
        const tollvane::bench::ProcessRun a =
            tollvane::bench::runProcess({TOLLVANE_TOOL, "text-to-fax", "--lines", "66", in, out}, true);
        const tollvane::bench::ProcessRun b = tollvane::bench::runProcess(
            {"efix", "-i", "text", "-o", "fax", "-r", "204x98", "-n", theirs, in}, true);
        if (!a.ok || !b.ok) {
            state.SkipWithError("a program failed");
            return;
        }
        ours.push_back(a.seconds);
        efix.push_back(b.seconds);
        ratio.push_back(a.seconds / b.seconds);
        state.SetIterationTime(a.seconds);
    }
    state.counters["efix_ms"] = median(efix) * 1000;
    state.counters["ratio"] = median(ratio);
    state.counters["ms_per_page"] = median(ours) * 1000 / kPages;
}
BENCHMARK(TextToFax)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

} // namespace

BENCHMARK_MAIN();
