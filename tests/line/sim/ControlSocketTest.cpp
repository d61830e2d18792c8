#include "line/sim/SimProvider.h"
#include "line/sim/SimTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tollvane::line;
using namespace tollvane::line::sim;
using namespace tollvane::line::sim::test;
using namespace std::chrono_literals;

namespace {

// A client of the control socket that waits by running the event loop, since the
// server lives on this same thread.
class Client {
public:
    explicit Client(const QString &path)
    {
        m_socket.connectToServer(path);
        m_socket.waitForConnected(2000);
    }
    bool connected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
    void sendRaw(const QByteArray &bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    void send(const QByteArray &json) { sendRaw(json + '\n'); }
    // The next message, or an empty object after `timeoutMs`.
    QJsonObject next(int timeoutMs = 3000)
    {
        (void)QTest::qWaitFor([this] { return m_socket.canReadLine() || !connected(); }, timeoutMs);
        if (!m_socket.canReadLine())
            return {};
        return QJsonDocument::fromJson(m_socket.readLine()).object();
    }
    // The next message with "reply" (events before it are kept).
    QJsonObject reply(int timeoutMs = 3000)
    {
        for (;;) {
            QJsonObject o = next(timeoutMs);
            if (o.isEmpty() || o.contains(QLatin1String("reply")))
                return o;
            events.push_back(o);
        }
    }
    QJsonObject waitEvent(const QString &name, int timeoutMs = 5000)
    {
        for (auto it = events.begin(); it != events.end(); ++it) {
            if (it->value(QLatin1String("event")).toString() == name) {
                QJsonObject o = *it;
                events.erase(it);
                return o;
            }
        }
        for (;;) {
            QJsonObject o = next(timeoutMs);
            if (o.isEmpty() || o.value(QLatin1String("event")).toString() == name)
                return o;
            events.push_back(o);
        }
    }
    bool waitDisconnected(int timeoutMs = 3000)
    {
        return QTest::qWaitFor([this] { return !connected(); }, timeoutMs);
    }
    void abort() { m_socket.abort(); }
    // From now on takes in no more than this, as a client that stops reading would.
    void stopReading() { m_socket.setReadBufferSize(1); }
    std::vector<QJsonObject> events;

private:
    QLocalSocket m_socket;
};

struct SocketRig {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("tollvane.sock"));
    RecordingEvents events;
    std::unique_ptr<SimProvider> provider;

    void start()
    {
        SimOptions o;
        o.socketPath = path;
        provider = std::make_unique<SimProvider>(o);
        provider->start(&events);
    }
    ~SocketRig()
    {
        if (provider)
            provider->stop();
    }
};

ProviderCallId waitOffered(RecordingEvents &events)
{
    events.waitFor(
        [](const std::vector<LineEvent> &all) {
            return std::any_of(all.begin(), all.end(),
                               [](const LineEvent &e) { return e.kind == LineEvent::Kind::Offered; });
        },
        3s);
    const auto offered = events.ofKind(LineEvent::Kind::Offered);
    return offered.empty() ? 0 : offered.front().call;
}

} // namespace

TEST(ControlSocket, PrivateSocketReplacesAStaleOne)
{
    SocketRig rig;
    {
        QFile stale(rig.path);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly)); // left behind by a program that died
    }
    rig.start();
    ASSERT_TRUE(rig.provider->controlError().isEmpty()) << rig.provider->controlError().toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(rig.path).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    Client c(rig.path);
    ASSERT_TRUE(c.connected());
    c.send(R"({"cmd":"status"})");
    const QJsonObject r = c.reply();
    EXPECT_TRUE(r.value(QLatin1String("ok")).toBool());
    const QJsonArray lines = r.value(QLatin1String("lines")).toArray();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toObject().value(QLatin1String("name")).toString(),
              QStringLiteral("Tollvane Simulated Line"));
    EXPECT_EQ(lines[0].toObject().value(QLatin1String("state")).toString(), QStringLiteral("closed"));
    EXPECT_TRUE(r.value(QLatin1String("calls")).toArray().isEmpty());

    rig.provider->stop();
    EXPECT_FALSE(QFile::exists(rig.path)) << "the socket goes with the program";
}

TEST(ControlSocket, ASecondProgramLeavesALiveSocketAlone)
{
    SocketRig rig;
    rig.start();
    SimOptions o;
    o.socketPath = rig.path;
    SimProvider second(o);
    RecordingEvents events;
    second.start(&events);
    EXPECT_FALSE(second.controlError().isEmpty());
    second.stop();
    Client c(rig.path);
    c.send(R"({"cmd":"status"})");
    EXPECT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
}

TEST(ControlSocket, MalformedRequestsGetErrorRepliesAndTheConnectionGoesOn)
{
    SocketRig rig;
    rig.start();
    Client c(rig.path);
    const QByteArray bad[] = {
        R"({"cmd":"launch"})",
        R"({"cmd":"call","from":"12ab"})",
        R"(garbage)",
        R"({"cmd":"keys","digits":"1"})", // no call on this connection yet
        R"({"cmd":"answer","number":"","mode":"busy"})",
        "\xff\xfe{}",
    };
    for (const QByteArray &line : bad) {
        c.send(line);
        const QJsonObject r = c.reply();
        ASSERT_FALSE(r.isEmpty()) << line.toStdString();
        EXPECT_FALSE(r.value(QLatin1String("ok")).toBool()) << line.toStdString();
        EXPECT_FALSE(r.value(QLatin1String("error")).toString().isEmpty());
    }
    c.send(R"({"cmd":"status"})");
    EXPECT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
}

TEST(ControlSocket, OverlongLineEndsThatConnectionOnly)
{
    SocketRig rig;
    rig.start();
    Client flood(rig.path);
    flood.sendRaw(QByteArray(5000, 'x')); // no newline in sight
    const QJsonObject r = flood.reply();
    EXPECT_FALSE(r.value(QLatin1String("ok")).toBool());
    EXPECT_TRUE(r.value(QLatin1String("error")).toString().contains(QLatin1String("4096")));
    EXPECT_TRUE(flood.waitDisconnected());

    Client next(rig.path);
    next.send(R"({"cmd":"status"})");
    EXPECT_TRUE(next.reply().value(QLatin1String("ok")).toBool());
}

TEST(ControlSocket, AClientThatStopsReadingIsCutOffAndOthersGoOn)
{
    SocketRig rig;
    rig.start();
    Client stuck(rig.path);
    stuck.stopReading();
    // Far more answers than the server keeps for a client (4 MiB) ever reach it.
    QByteArray requests;
    for (int i = 0; i < 60000; ++i)
        requests += R"({"cmd":"status"})"
                    "\n";
    stuck.sendRaw(requests);
    EXPECT_TRUE(stuck.waitDisconnected(20000));

    Client next(rig.path);
    next.send(R"({"cmd":"status"})");
    EXPECT_TRUE(next.reply().value(QLatin1String("ok")).toBool());
}

TEST(ControlSocket, CallerVanishingWhileRingingDisconnectsTheCall)
{
    SocketRig rig;
    rig.start();
    rig.provider->openLine(0, MediaMode::AutomatedVoice);
    Client c(rig.path);
    c.send(R"({"cmd":"call","from":"5551234","name":"Li"})");
    ASSERT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
    const ProviderCallId call = waitOffered(rig.events);
    ASSERT_NE(call, 0u);
    EXPECT_EQ(c.waitEvent(QStringLiteral("ringing")).value(QLatin1String("count")).toInt(), 1);
    c.abort();
    // The server notices on this thread's event loop: wait with it running.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto states = rig.events.states();
            return !states.empty() && states.back() == CallStateBit::Disconnected;
        },
        3000));
    EXPECT_FALSE(rig.provider->status().calls.empty());
    rig.provider->release(call);
    EXPECT_TRUE(rig.provider->status().calls.empty());
}

TEST(ControlSocket, CallerVanishingMidCallLeavesBusyTone)
{
    SocketRig rig;
    rig.start();
    rig.provider->openLine(0, MediaMode::AutomatedVoice);
    Client c(rig.path);
    c.send(R"({"cmd":"call","cid":"blocked"})");
    ASSERT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
    const ProviderCallId call = waitOffered(rig.events);
    ASSERT_EQ(rig.provider->answer(call), 0);
    EXPECT_FALSE(c.waitEvent(QStringLiteral("answered")).isEmpty());
    c.abort();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const auto st = rig.provider->status();
            return !st.calls.empty() && st.calls[0].state == QLatin1String("far-hung-up");
        },
        3000));
    rig.provider->drop(call);
    rig.provider->release(call);
}

TEST(ControlSocket, StepsRunAndBadWaveFilesAreRefused)
{
    SocketRig rig;
    rig.start();
    rig.provider->openLine(0, MediaMode::AutomatedVoice);
    Client c(rig.path);
    c.send(R"({"cmd":"call","from":"1","record":true})");
    ASSERT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
    const ProviderCallId call = waitOffered(rig.events);
    rig.provider->monitorDigits(call, DigitMode::Dtmf);
    rig.provider->answer(call);
    c.waitEvent(QStringLiteral("answered"));

    QFile notWave(rig.dir.filePath(QStringLiteral("song.mp3")));
    ASSERT_TRUE(notWave.open(QIODevice::WriteOnly));
    notWave.write("ID3\x04 an mp3, not a wave file");
    notWave.close();
    c.send(QJsonDocument(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("play")},
                                     {QStringLiteral("file"), notWave.fileName()}})
               .toJson(QJsonDocument::Compact));
    QJsonObject r = c.reply();
    EXPECT_FALSE(r.value(QLatin1String("ok")).toBool());
    EXPECT_TRUE(r.value(QLatin1String("error")).toString().startsWith(QLatin1String("refused:")));
    c.send(QJsonDocument(QJsonObject{{QStringLiteral("cmd"), QStringLiteral("play")},
                                     {QStringLiteral("file"), rig.dir.filePath(QStringLiteral("none.wav"))}})
               .toJson(QJsonDocument::Compact));
    EXPECT_FALSE(c.reply().value(QLatin1String("ok")).toBool());

    c.send(R"({"cmd":"keys","digits":"42"})");
    r = c.reply();
    ASSERT_TRUE(r.value(QLatin1String("ok")).toBool());
    const QJsonObject done = c.waitEvent(QStringLiteral("done"));
    EXPECT_EQ(done.value(QLatin1String("step")).toInt(), r.value(QLatin1String("step")).toInt());
    EXPECT_EQ(done.value(QLatin1String("command")).toString(), QStringLiteral("keys"));
    EXPECT_EQ(rig.events.digits(), "42");
    EXPECT_FALSE(c.waitEvent(QStringLiteral("audio")).value(QLatin1String("pcm")).toString().isEmpty());

    c.send(R"({"cmd":"hangup"})");
    EXPECT_TRUE(c.reply().value(QLatin1String("ok")).toBool());
    EXPECT_EQ(c.waitEvent(QStringLiteral("hangup")).value(QLatin1String("by")).toString(),
              QStringLiteral("far"));
    c.send(R"({"cmd":"keys","digits":"1"})");
    EXPECT_FALSE(c.reply().value(QLatin1String("ok")).toBool()) << "the call is over";
    rig.provider->drop(call);
    rig.provider->release(call);
}
