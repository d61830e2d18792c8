// What a user who has kept the program for years waits for: each action on files of
// 100,000 and 1,000,000 entries, built in the formats the program writes, timed from
// the action until its window has painted. Targets: at most 100 ms at 100,000 and 1 s
// at 1,000,000; a log window's peak memory at most about twice the log's size
// (counter mem_x_file).
#include "app/VoiceReviewWindow.h"
#include "contacts/ContactLookups.h"
#include "contacts/ContactRecord.h"
#include "contacts/ui/ContactListView.h"
#include "contacts/ui/Ttxlfrm.h"
#include "platform/Gbk.h"
#include "records/CallLog.h"
#include "records/ui/LogWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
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

const QString kGroups[] = {QStringLiteral("家人"), QStringLiteral("同事"), QStringLiteral("朋友"),
                           QStringLiteral("客户"), QStringLiteral("同学")};

// A contact file of `records` records spread evenly over the five groups, with names
// of a surname and one or two given characters, so many names repeat.
QByteArray contactFile(int records)
{
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙胡朱高林何郭马罗");
    const QString given = QStringLiteral("明华国建平军红英伟芳丽强磊洋艳勇杰娟涛超");
    QRandomGenerator random(records);
    QByteArray bytes;
    bytes.reserve(qsizetype(records) * contacts::kRecordSize);
    for (int i = 0; i < records; ++i) {
        using contacts::ContactField;
        QString name =
            QString(surnames.at(random.bounded(surnames.size()))) + given.at(random.bounded(given.size()));
        if (random.bounded(3))
            name += given.at(random.bounded(given.size()));
        contacts::ContactRecord r;
        r.setText(ContactField::Name, name);
        r.setText(ContactField::FixedPhone, QStringLiteral("0571%1").arg(80000000 + i));
        r.setText(ContactField::Mobile1, QStringLiteral("139%1").arg(10000000 + i));
        r.setText(ContactField::Remark, QStringLiteral("备注 %1").arg(i));
        r.setText(ContactField::Group, kGroups[i % 5]);
        bytes += r.toBytes();
    }
    return bytes;
}

// A folder holding the settings' five groups and a contact file of `records`.
void enterContactFolder(int records)
{
    const QString folder = scratch().filePath(QStringLiteral("contacts%1").arg(records));
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QByteArray ini = "[depart]\r\n";
        for (int g = 0; g < 5; ++g)
            ini += "part" + QByteArray::number(g) + "=" + gbk::encode(kGroups[g]) + "\r\n";
        writeFile(folder + QStringLiteral("/phoneset.ini"), ini);
        writeFile(folder + QStringLiteral("/") + contacts::kContactFileName, contactFile(records));
    }
    QDir::setCurrent(folder);
}

// "所有号码" in the group tree: the contact list of the main window filled with every
// record, as its selection change does (the click of the same press reads nothing).
void AllNumbersInTheGroupTree(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    enterContactFolder(records);
    contacts::ui::ContactListView list;
    list.rows()->setHeaders({QStringLiteral("  姓    名"), QStringLiteral("备注信息")});
    list.resize(400, 400);
    list.show();
    list.repaint();
    for (auto _ : state) {
        state.SetIterationTime(timedUntilPainted(list, [&] {
            contacts::ContactRowsFill rows(*list.rows());
            contacts::FillGroupContacts(contacts::kAllNumbersGroup, rows);
            rows.commit();
        }));
        if (list.rowCount() != records)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(AllNumbersInTheGroupTree)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The address book: choosing a group that holds a fifth of the records.
void AddressBookChoosesAGroup(benchmark::State &state)
{
    const int records = static_cast<int>(state.range(0));
    enterContactFolder(records);
    contacts::ui::Ttxlfrm window;
    window.resize(1000, 700);
    window.show();
    window.repaint();
    int g = 0;
    for (auto _ : state) {
        g = (g + 1) % 5;
        state.SetIterationTime(timedUntilPainted(window, [&] {
            window.ComboBox1->setCurrentIndex(g);
            window.ComboBox1Change();
        }));
        if (window.ListView1->rowCount() != records / 5)
            state.SkipWithError("rows missing");
    }
}
BENCHMARK(AddressBookChoosesAGroup)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The recording review: choosing "呼出记录" among `recordings` files in "wavers",
// half of them conversations (H...) and half messages (P...).
void ReviewChoosesACategory(benchmark::State &state)
{
    const int recordings = static_cast<int>(state.range(0));
    const QString folder = scratch().filePath(QStringLiteral("recordings%1").arg(recordings));
    QDir().mkpath(folder + QStringLiteral("/wavers"));
    for (int i = 0; i < recordings; ++i) {
        QFile f(folder + QStringLiteral("/wavers/%1%2D0571%3.wav")
                             .arg(i % 2 ? QLatin1Char('H') : QLatin1Char('P'))
                             .arg(QStringLiteral("2016-03-04 05：06：07"))
                             .arg(80000000 + i));
        if (!f.open(QIODevice::WriteOnly))
            state.SkipWithError("cannot make the recordings");
    }
    QDir::setCurrent(folder);
    app::Tvoicefrm window;
    window.show();
    window.repaint();
    for (auto _ : state) {
        state.SetIterationTime(timedUntilPainted(window, [&] {
            window.ComboBox1->setCurrentIndex(0);
            window.ComboBox1Click();
        }));
        if (window.ListBox1->count() != recordings / 2)
            state.SkipWithError("names missing");
    }
}
BENCHMARK(ReviewChoosesACategory)
    ->Arg(100'000)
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
