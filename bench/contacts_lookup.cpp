// LookupContactName on a contact file of 100,000 records whose last record holds the
// number, beside a plain sequential read of the same file in the same run. The lookup
// opens, scans and closes the file on each call, as the program does; it should cost
// at most twice the plain read.
#include "contacts/ContactLookups.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include <fcntl.h>
#include <unistd.h>

using namespace tollvane::contacts;

namespace {

constexpr int kRecords = 100'000;
const QString kWanted = QStringLiteral("13999999999");

QString contactFile()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString p = dir.filePath(kContactFileName);
        QFile f(p);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        for (int i = 0; i < kRecords; ++i) {
            ContactRecord r;
            const bool last = i == kRecords - 1;
            r.setText(ContactField::Name, QStringLiteral("联系人%1").arg(i));
            r.setText(ContactField::FixedPhone, QStringLiteral("010-%1").arg(60000000 + i));
            r.setText(ContactField::OfficePhone, QStringLiteral("%1").arg(80000000 + i));
            r.setText(ContactField::Mobile1, QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')));
            r.setText(ContactField::Mobile2,
                      last ? kWanted : QStringLiteral("130%1").arg(i, 8, 10, QLatin1Char('0')));
            r.setText(ContactField::Phs, QStringLiteral("%1").arg(5000000 + i));
            r.setText(ContactField::Remark, QStringLiteral("备注"));
            r.setText(ContactField::Group, QStringLiteral("同事"));
            f.write(r.toBytes());
        }
        return p;
    }();
    return path;
}

void PlainSequentialRead(benchmark::State &state)
{
    const std::string path = contactFile().toStdString();
    auto buffer = std::make_unique<char[]>(198 * 2048);
    for (auto _ : state) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        ssize_t got = 0;
        long total = 0;
        while ((got = ::read(fd, buffer.get(), 198 * 2048)) > 0)
            total += got;
        ::close(fd);
        benchmark::DoNotOptimize(total);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * 198);
}
BENCHMARK(PlainSequentialRead)->Unit(benchmark::kMillisecond);

void LookupContactNameLastRecord(benchmark::State &state)
{
    const QString path = contactFile();
    for (auto _ : state) {
        QString name;
        LookupContactName(kWanted, name, path);
        if (name != QStringLiteral("联系人99999"))
            state.SkipWithError("wrong name");
        benchmark::DoNotOptimize(name);
    }
    state.SetBytesProcessed(state.iterations() * kRecords * 198);
}
BENCHMARK(LookupContactNameLastRecord)->Unit(benchmark::kMillisecond);

// Keeps the console output and adds the ratio of the two at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &r : runs)
            if (r.run_type == Run::RT_Iteration || r.aggregate_name == "mean")
                m_times[r.run_name.function_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto plain = m_times.find("PlainSequentialRead");
        const auto lookup = m_times.find("LookupContactNameLastRecord");
        if (plain != m_times.end() && lookup != m_times.end() && plain->second > 0)
            std::printf("lookup / plain read = %.2f (target <= 2)\n", lookup->second / plain->second);
    }

private:
    std::map<std::string, double> m_times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
