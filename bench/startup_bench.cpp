// Start-up of the program, from starting the process to its main window on screen,
// beside an empty Qt main window of the same build. The home folder holds a contact
// file of 10,000 records and two call logs of 100,000 lines each, as a long-used
// installation would. The two are started in pairs; reported are the medians of both,
// the median of the pairs' ratios (target: at most 2) and the resident memory once
// start-up has settled.
#include "contacts/ContactRecord.h"
#include "platform/Gbk.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString homeFolder()
{
    return scratch().filePath(QStringLiteral("home"));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
}

void prepareHome()
{
    QDir().mkpath(homeFolder());
    QByteArray contacts;
    contacts.reserve(10000 * tollvane::contacts::kRecordSize);
    for (int i = 0; i < 10000; ++i) {
        using tollvane::contacts::ContactField;
        tollvane::contacts::ContactRecord r;
        r.setText(ContactField::Name, QStringLiteral("联系人%1").arg(i));
        r.setText(ContactField::FixedPhone, QStringLiteral("0571%1").arg(80000000 + i));
        r.setText(ContactField::Mobile1, QStringLiteral("139%1").arg(10000000 + i));
        r.setText(ContactField::Remark, QStringLiteral("备注 %1").arg(i));
        r.setText(ContactField::Group, i % 2 ? QStringLiteral("同事") : QStringLiteral("家人"));
        contacts += r.toBytes();
    }
    writeFile(homeFolder() + QStringLiteral("/kqd2005.txl"), contacts);
    QByteArray log;
    for (int i = 0; i < 100000; ++i)
        log += tollvane::gbk::encode(QStringLiteral("[2006-%1-%2 %3:%4:%5]-[联系人%6]-[0571%7]\r\n")
                                         .arg(i % 12 + 1)
                                         .arg(i % 28 + 1)
                                         .arg(i % 24)
                                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                                         .arg(i % 59, 2, 10, QLatin1Char('0'))
                                         .arg(i % 10000)
                                         .arg(80000000 + i % 10000));
    writeFile(homeFolder() + QStringLiteral("/phoneset.rz"), log);
    writeFile(homeFolder() + QStringLiteral("/phoneout.rz"), log);
    writeFile(homeFolder() + QStringLiteral("/phoneset.ini"),
              QByteArray("[depart]\r\npart0=") + tollvane::gbk::encode(QStringLiteral("家人")) +
                  "\r\npart1=" + tollvane::gbk::encode(QStringLiteral("同事")) + "\r\n");
}

struct Start {
    double ms = 0;
    long rssKiB = 0;
};

Start runProbe(const QString &program, const QString &home = homeFolder())
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), scratch().filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), scratch().path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    child.start(program, {home});
    Start s;
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    s.ms = timer.nsecsElapsed() / 1e6;
    child.readLine(); // "shown"
    while (!child.canReadLine() && child.waitForReadyRead(30000)) {
    }
    s.rssKiB = child.readLine().trimmed().toLong();
    child.waitForFinished(30000);
    return s;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Figures {
    std::vector<double> empty, tollvane, ratio;
    long emptyRss = 0, tollvaneRss = 0;
};

Figures &figures()
{
    static Figures f;
    return f;
}

// The two starts are taken in pairs, in turn first and second, so that a change in the
// machine's load while the benchmark runs touches both alike; the ratio is the median of
// the pairs' ratios.
void BM_StartupBesideEmptyWindow(benchmark::State &state)
{
    Figures &f = figures();
    bool emptyFirst = true;
    for (auto _ : state) {
        Start empty, tollvane;
        if (emptyFirst) {
            empty = runProbe(QString::fromLocal8Bit(STARTUP_PROBE_EMPTY));
            tollvane = runProbe(QString::fromLocal8Bit(STARTUP_PROBE_APP));
        } else {
            tollvane = runProbe(QString::fromLocal8Bit(STARTUP_PROBE_APP));
            empty = runProbe(QString::fromLocal8Bit(STARTUP_PROBE_EMPTY));
        }
        emptyFirst = !emptyFirst;
        f.empty.push_back(empty.ms);
        f.tollvane.push_back(tollvane.ms);
        f.ratio.push_back(tollvane.ms / empty.ms);
        f.emptyRss = empty.rssKiB;
        f.tollvaneRss = tollvane.rssKiB;
        state.SetIterationTime(tollvane.ms / 1000.0);
    }
    state.counters["empty_ms"] = median(f.empty);
    state.counters["ratio"] = median(f.ratio);
    state.counters["rss_KiB"] = static_cast<double>(f.tollvaneRss);
    state.counters["empty_rss_KiB"] = static_cast<double>(f.emptyRss);
}

BENCHMARK(BM_StartupBesideEmptyWindow)->UseManualTime()->Iterations(31)->Unit(benchmark::kMillisecond);

// The same home with 100,000 recordings in "wavers", as years of calls leave it.
QString homeWithRecordings()
{
    const QString home = scratch().filePath(QStringLiteral("recordings"));
    if (QDir(home).exists())
        return home;
    QDir().mkpath(home + QStringLiteral("/wavers"));
    for (const QString &name : QDir(homeFolder()).entryList(QDir::Files))
        QFile::copy(homeFolder() + QLatin1Char('/') + name, home + QLatin1Char('/') + name);
    for (int i = 0; i < 100000; ++i) {
        QFile f(home + QStringLiteral("/wavers/%1%2D0571%3.wav")
                           .arg(i % 2 ? QLatin1Char('H') : QLatin1Char('P'))
                           .arg(QStringLiteral("2016-03-04 05：06：07"))
                           .arg(80000000 + i));
        if (!f.open(QIODevice::WriteOnly))
            break;
    }
    return home;
}

// Start-up with 100,000 recordings against the same home without them, in pairs as
// above. Target: at most 5 ms more (counter extra_ms), no memory kept (extra_rss_KiB).
void BM_StartupWithRecordings(benchmark::State &state)
{
    const QString full = homeWithRecordings();
    const QString app = QString::fromLocal8Bit(STARTUP_PROBE_APP);
    runProbe(app, full);
    std::vector<double> extra;
    std::vector<double> extraRss;
    bool plainFirst = true;
    for (auto _ : state) {
        Start plain, with;
        if (plainFirst) {
            plain = runProbe(app);
            with = runProbe(app, full);
        } else {
            with = runProbe(app, full);
            plain = runProbe(app);
        }
        plainFirst = !plainFirst;
        extra.push_back(with.ms - plain.ms);
        extraRss.push_back(double(with.rssKiB - plain.rssKiB));
        state.SetIterationTime(with.ms / 1000.0);
    }
    state.counters["extra_ms"] = median(extra);
    state.counters["extra_rss_KiB"] = median(extraRss);
}

BENCHMARK(BM_StartupWithRecordings)->UseManualTime()->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    prepareHome();
    // One start of each first, so the file cache is warm for both.
    runProbe(QString::fromLocal8Bit(STARTUP_PROBE_EMPTY));
    runProbe(QString::fromLocal8Bit(STARTUP_PROBE_APP));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures &f = figures();
    if (!f.ratio.empty())
        std::printf("start-up median: empty window %.1f ms, Tollvane %.1f ms, ratio %.2f (target <= 2); "
                    "resident after start-up %ld KiB (empty window %ld KiB)\n",
                    median(f.empty), median(f.tollvane), median(f.ratio), f.tollvaneRss, f.emptyRss);
    return 0;
}
