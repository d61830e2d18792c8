#pragma once

// The whole program on the simulated exchange, in real time: `tollvane --home DIR` in a
// fresh home folder, followed through the control socket's status answer (the
// exchange's lines and calls, and the call console's "app" part), with tollvane-phone
// as the far end.
#include "line/analysis/Signals.h" // tests/line/analysis
#include "line/sim/ControlProtocol.h"
#include "line/sim/LineWave.h"
#include "platform/Gbk.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace tollvane::e2e {

inline std::vector<std::int16_t> sine(double seconds, double hz, double amplitude)
{
    std::vector<std::int16_t> v(std::size_t(seconds * 8000));
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = std::int16_t(std::lrint(amplitude * std::sin(2 * 3.14159265358979 * hz * double(i) / 8000)));
    return v;
}

// What the analysis takes for a person talking (the analysis tests' speech-like signal).
inline std::vector<std::int16_t> speech(int seconds, unsigned seed = 1)
{
    return line::test::render(seconds, line::test::speechLike(seed));
}

// Seconds of the recording whose 100 ms windows are louder than `rms`.
inline double loudSeconds(const std::vector<std::int16_t> &samples, double rms = 1500)
{
    int loud = 0;
    for (std::size_t start = 0; start + 800 <= samples.size(); start += 800) {
        double sum = 0;
        for (std::size_t i = start; i < start + 800; ++i)
            sum += double(samples[i]) * samples[i];
        if (std::sqrt(sum / 800) > rms)
            ++loud;
    }
    return loud / 10.0;
}

// Runs of loud 100 ms windows separated by at least `gap` seconds of quiet.
inline int loudBursts(const std::vector<std::int16_t> &samples, double gap = 1.0, double rms = 1500)
{
    int bursts = 0;
    int quiet = int(gap * 10);
    for (std::size_t start = 0; start + 800 <= samples.size(); start += 800) {
        double sum = 0;
        for (std::size_t i = start; i < start + 800; ++i)
            sum += double(samples[i]) * samples[i];
        if (std::sqrt(sum / 800) > rms) {
            if (quiet >= int(gap * 10))
                ++bursts;
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return bursts;
}

// Why a test cannot run a program in mount and user namespaces of its own (empty when
// it can): there it mounts what it needs (a read-only or a tiny folder) without root.
inline QString whyNoOwnMounts()
{
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForStarted(5000))
        return QStringLiteral("unshare (util-linux) not installed");
    if (!probe.waitForFinished(5000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("user namespaces are not available here");
    return {};
}

class Phone;

class Program {
public:
    Program() { QDir().mkpath(m_home.filePath(QStringLiteral("config"))); }
    ~Program() { stop(); }

    QString home() const { return m_home.path(); }
    QString path(const QString &name) const { return m_home.filePath(name); }

    // Settings for a line that answers after `rings` rings with a one-second greeting.
    void writeSettings(int rings, const QString &extra = {})
    {
        writeFile(QStringLiteral("greet.wav"), {});
        line::sim::writeLineWave(path(QStringLiteral("greet.wav")), sine(1.0, 600, 8000));
        const QString ini = QStringLiteral("[MODEM]\r\nsettle=1\r\nname=Tollvane Simulated Line\r\n"
                                           "ringnum=%1\r\nwavefile=greet.wav\r\nspass=0\r\nvcast=0\r\n")
                                .arg(rings) +
                            extra;
        writeFile(QStringLiteral("phoneset.ini"), gbk::encode(ini));
    }
    void writeFile(const QString &name, const QByteArray &bytes) const
    {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray readFile(const QString &name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QProcessEnvironment environment(const QString &home)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), QDir(home).filePath(QStringLiteral("config")));
        return env;
    }

    // Starts the program and waits until its line is armed. `launcher`: a command line
    // that runs the program (given as its last arguments) in some setting of its own.
    void start(const QStringList &extraArguments = {}, const QStringList &launcher = {})
    {
        m_process.setProcessEnvironment(environment(home()));
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const QStringList program =
            QStringList{QStringLiteral(TOLLVANE_BIN), QStringLiteral("--home"), home()} + extraArguments;
        const QStringList command = launcher + program;
        m_process.start(command.first(), command.mid(1));
        ASSERT_TRUE(m_process.waitForStarted(10000));
        ASSERT_TRUE(
            waitApp([](const QJsonObject &app) { return app.value("waitingForCall").toBool(); }, 20000))
            << "the program did not arm its line";
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // The control socket's status answer (empty when the program does not answer).
    QJsonObject status() const
    {
        QLocalSocket socket;
        socket.connectToServer(path(QStringLiteral("tollvane.sock")));
        if (!socket.waitForConnected(1000))
            return {};
        socket.write(
            line::sim::control::encode(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("status")}}));
        socket.flush();
        QByteArray line;
        QElapsedTimer t;
        t.start();
        while (!line.contains('\n') && t.elapsed() < 3000) {
            if (!socket.waitForReadyRead(200) && socket.state() != QLocalSocket::ConnectedState)
                break;
            line += socket.readAll();
        }
        return QJsonDocument::fromJson(line.left(line.indexOf('\n'))).object();
    }
    QJsonObject app() const { return status().value(QLatin1String("app")).toObject(); }

    // Polls the call console every 50 ms, keeping each new status text, until `done`.
    bool waitApp(const std::function<bool(const QJsonObject &)> &done, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            const QJsonObject a = app();
            if (!a.isEmpty()) {
                // Every text the status line held, from the program's own history.
                QStringList history;
                for (const QJsonValue &v : a.value(QLatin1String("history")).toArray())
                    history << v.toString();
                statuses = history;
            }
            if (!a.isEmpty() && done(a))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    // The status line has held `text` (it may have moved on since).
    bool waitStatus(const QString &text, int timeoutMs)
    {
        return waitApp([&](const QJsonObject &) { return statuses.contains(text); }, timeoutMs);
    }
    // Back at "呼叫等待中……" with the line armed.
    bool waitRearmed(int timeoutMs)
    {
        return waitApp(
            [](const QJsonObject &a) {
                return a.value("status").toString() == QStringLiteral("呼叫等待中……") &&
                       a.value("waitingForCall").toBool() && a.value("callMode").toInt() == 7;
            },
            timeoutMs);
    }

    QStringList recordings(const QString &mask) const
    {
        return QDir(path(QStringLiteral("wavers"))).entryList({mask}, QDir::Files);
    }
    QStringList logLines(const QString &name) const
    {
        return gbk::decode(readFile(name)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }

    QStringList statuses; // the status line's texts (its last ones), oldest first

private:
    QTemporaryDir m_home;
    QProcess m_process;
};

// tollvane-phone as the far end, running beside the test.
class Phone {
public:
    explicit Phone(const Program &program) : m_home(program.home())
    {
        m_process.setProcessEnvironment(Program::environment(m_home));
    }
    ~Phone()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    void start(const QStringList &arguments)
    {
        m_process.start(QStringLiteral(PHONE_BIN), QStringList{QStringLiteral("--home"), m_home} + arguments);
        ASSERT_TRUE(m_process.waitForStarted(5000));
    }
    // Waits for the end; returns its exit code (-1 when it did not end in time).
    int finish(int timeoutMs = 50000)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1;
        m_output += m_process.readAllStandardOutput();
        return m_process.exitCode();
    }
    QByteArray output()
    {
        m_output += m_process.readAllStandardOutput();
        return m_output + m_process.readAllStandardError();
    }
    bool running() const { return m_process.state() == QProcess::Running; }
    qint64 pid() const { return m_process.processId(); }
    // Waits until the far end has printed `text` (true), or it ended or time ran out.
    bool waitOutput(const QByteArray &text, int timeoutMs)
    {
        QElapsedTimer t;
        t.start();
        while (!m_output.contains(text) && t.elapsed() < timeoutMs && running()) {
            m_process.waitForReadyRead(200);
            m_output += m_process.readAllStandardOutput();
        }
        return m_output.contains(text);
    }
    // Gone at once, as a far end whose line is cut.
    void kill()
    {
        m_output += m_process.readAllStandardOutput();
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    QString m_home;
    QProcess m_process;
    QByteArray m_output;
};

} // namespace tollvane::e2e
