// Soak run of the answering machine: the real program on the simulated exchange takes
// N calls back to back (200 by default), each caller pressing "1" and leaving a
// one-second message before hanging up. After every call it checks that the message
// was saved, the incoming log line written and the line armed again, and samples the
// program's resident memory and open file descriptors.
//
//   console_soak [--calls N] [--rings R] [--keep]
//
// With R = 2 (the default) the exchange's caller ID arrives between the rings, so every
// call must also leave its incoming log line and a message named after the caller.
//
// Prints one line per call and a summary; exits 1 when a check failed. Real time:
// about seven seconds a call. Not part of CI.
#include "line/sim/ControlProtocol.h"
#include "line/sim/LineWave.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

namespace {

QProcessEnvironment environment(const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
    return env;
}

QJsonObject appStatus(const QString &home)
{
    QLocalSocket socket;
    socket.connectToServer(QDir(home).filePath(QStringLiteral("tollvane.sock")));
    if (!socket.waitForConnected(1000))
        return {};
    socket.write(
        tollvane::line::sim::control::encode(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("status")}}));
    socket.flush();
    QByteArray line;
    QElapsedTimer t;
    t.start();
    while (!line.contains('\n') && t.elapsed() < 3000) {
        if (!socket.waitForReadyRead(200) && socket.state() != QLocalSocket::ConnectedState)
            break;
        line += socket.readAll();
    }
    return QJsonDocument::fromJson(line.left(line.indexOf('\n')))
        .object()
        .value(QLatin1String("app"))
        .toObject();
}

bool rearmed(const QJsonObject &a)
{
    return a.value(QLatin1String("waitingForCall")).toBool() &&
           a.value(QLatin1String("callMode")).toInt() == 7 &&
           a.value(QLatin1String("status")).toString() == QStringLiteral("呼叫等待中……");
}

long procValue(qint64 pid, const char *key)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

int openFds(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                   .entryList(QDir::NoDotAndDotDot | QDir::AllEntries)
                   .size());
}

int countLines(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count("\r\n")) : 0;
}

std::vector<std::int16_t> speech(double seconds)
{
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> breath(-1500, 1500);
    std::vector<std::int16_t> v(std::size_t(seconds * 8000));
    for (std::size_t n = 0; n < v.size(); ++n) {
        const double t = double(n) / 8000;
        const double syllable = std::fmod(t, 0.31);
        double s = breath(rng);
        if (syllable <= 0.25)
            s += std::sin(M_PI * syllable / 0.25) *
                 (6000 * std::sin(2 * M_PI * 700 * t) + 4000 * std::sin(2 * M_PI * 1200 * t));
        v[n] = std::int16_t(std::clamp(s, -32768.0, 32767.0));
    }
    return v;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int calls = 200;
    int rings = 2;
    bool keep = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--calls") && i + 1 < args.size())
            calls = args[++i].toInt();
        else if (args[i] == QLatin1String("--rings") && i + 1 < args.size())
            rings = args[++i].toInt();
        else if (args[i] == QLatin1String("--keep"))
            keep = true;
    }

    QTemporaryDir dir;
    dir.setAutoRemove(!keep);
    const QString home = dir.path();
    QDir().mkpath(QDir(home).filePath(QStringLiteral("config")));
    {
        QFile ini(QDir(home).filePath(QStringLiteral("phoneset.ini")));
        ini.open(QIODevice::WriteOnly);
        ini.write(QStringLiteral("[MODEM]\r\nsettle=1\r\nname=Tollvane Simulated Line\r\nringnum=%1\r\n"
                                 "wavefile=ask.wav\r\nspass=0\r\nvcast=0\r\n")
                      .arg(rings)
                      .toLatin1());
    }
    const QString message = QDir(home).filePath(QStringLiteral("say.wav"));
    tollvane::line::sim::writeLineWave(message, speech(1.0));

    QProcess program;
    program.setProcessEnvironment(environment(home));
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(QStringLiteral(TOLLVANE_BIN), {QStringLiteral("--home"), home});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "console_soak: the program did not start\n");
        return 1;
    }
    const qint64 pid = program.processId();
    const auto waitRearmed = [&](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            if (rearmed(appStatus(home)) || (appStatus(home).value("waitingForCall").toBool() &&
                                             appStatus(home).value("callMode").toInt() == 0 &&
                                             appStatus(home).value("status").toString().isEmpty()))
                return true;
            QThread::msleep(50);
        }
        return false;
    };
    if (!waitRearmed(20000)) {
        std::fprintf(stderr, "console_soak: the line was never armed\n");
        return 1;
    }

    std::printf("# home %s, pid %lld, %d calls\n", qPrintable(home), pid, calls);
    std::printf("# call seconds messages loglines rss_kb fds rearmed\n");
    int failures = 0;
    long firstRss = -1, maxRss = 0;
    int firstFds = -1, maxFds = 0;
    QElapsedTimer total;
    total.start();
    for (int call = 1; call <= calls; ++call) {
        QElapsedTimer t;
        t.start();
        QProcess phone;
        phone.setProcessEnvironment(environment(home));
        const QString from = QStringLiteral("139%1").arg(call, 8, 10, QLatin1Char('0'));
        phone.start(QStringLiteral(PHONE_BIN),
                    {QStringLiteral("--home"), home, QStringLiteral("call"), QStringLiteral("--from"), from,
                     QStringLiteral("wait-answer:30"), QStringLiteral("keys:1"), QStringLiteral("wait:0.3"),
                     QStringLiteral("play:") + message, QStringLiteral("hangup")});
        const bool phoneOk = phone.waitForFinished(40000) && phone.exitCode() == 0;
        QElapsedTimer r;
        r.start();
        bool armed = false;
        while (r.elapsed() < 30000 && !armed) {
            armed = rearmed(appStatus(home));
            if (!armed)
                QThread::msleep(50);
        }
        const int messages = int(QDir(QDir(home).filePath(QStringLiteral("wavers")))
                                     .entryList({QStringLiteral("P*.wav")}, QDir::Files)
                                     .size());
        const int logLines = countLines(QDir(home).filePath(QStringLiteral("phoneset.rz")));
        const long rss = procValue(pid, "VmRSS:");
        const int fds = openFds(pid);
        if (firstRss < 0 && call == 5) { // after the first calls have warmed everything up
            firstRss = rss;
            firstFds = fds;
        }
        maxRss = std::max(maxRss, rss);
        maxFds = std::max(maxFds, fds);
        const bool named =
            !QDir(QDir(home).filePath(QStringLiteral("wavers")))
                 .entryList({QStringLiteral("P*D") + from + QStringLiteral(".wav")}, QDir::Files)
                 .isEmpty();
        // Caller ID arrives between the first and the second ring: answering on the
        // first ring, the call has neither log line nor number.
        const bool ok = phoneOk && armed && messages == call && (rings < 2 || (logLines == call && named));
        if (!ok)
            ++failures;
        std::printf("%d %.1f %d %d %ld %d %s%s\n", call, t.elapsed() / 1000.0, messages, logLines, rss, fds,
                    armed ? "yes" : "NO", ok ? "" : (phoneOk ? " FAIL" : " FAIL(phone)"));
        std::fflush(stdout);
    }
    const long lastRss = procValue(pid, "VmRSS:");
    const int lastFds = openFds(pid);
    std::printf("# %d calls in %.0f s, %d failed; rss %ld kB after call 5, %ld kB at the end (max %ld); "
                "fds %d after call 5, %d at the end (max %d)\n",
                calls, total.elapsed() / 1000.0, failures, firstRss, lastRss, maxRss, firstFds, lastFds,
                maxFds);
    program.terminate();
    program.waitForFinished(10000);
    return failures ? 1 : 0;
}
