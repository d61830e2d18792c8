// tollvane-phone against a real program on the simulated exchange: the test harness
// (SimHarness.cpp) opens the line through the telephony service and answers or dials,
// tollvane-phone is the far end, both as separate processes talking over the socket.
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Process {
public:
    Process(const QString &program, const QStringList &args, const QString &folder)
    {
        m_process.setWorkingDirectory(folder);
        m_process.start(program, args);
        m_process.waitForStarted(5000);
    }
    ~Process()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
    // Waits until a printed JSON line satisfies `pred` (true) or the time runs out.
    template <typename Pred> bool waitLine(Pred pred, int timeoutMs)
    {
        QDeadlineTimer deadline(timeoutMs);
        std::size_t seen = 0;
        for (;;) {
            collect();
            for (; seen < m_lines.size(); ++seen)
                if (pred(m_lines[seen]))
                    return true;
            if (deadline.hasExpired() || m_process.state() == QProcess::NotRunning)
                return false;
            m_process.waitForReadyRead(
                int(std::max<qint64>(1, std::min<qint64>(deadline.remainingTime(), 200))));
        }
    }
    bool waitEvent(const char *key, const char *value, int timeoutMs)
    {
        return waitLine(
            [&](const QJsonObject &o) {
                return o.value(QLatin1String(key)).toString() == QLatin1String(value);
            },
            timeoutMs);
    }
    int finish(int timeoutMs)
    {
        if (!m_process.waitForFinished(timeoutMs))
            return -1000;
        collect();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    std::vector<QJsonObject> lines()
    {
        collect();
        return m_lines;
    }
    std::vector<QJsonObject> where(const char *key, const char *value)
    {
        std::vector<QJsonObject> out;
        for (const auto &o : lines())
            if (o.value(QLatin1String(key)).toString() == QLatin1String(value))
                out.push_back(o);
        return out;
    }
    QString errors()
    {
        m_errors += m_process.readAllStandardError();
        return QString::fromUtf8(m_errors);
    }
    void write(const QByteArray &bytes)
    {
        m_process.write(bytes);
        m_process.waitForBytesWritten(1000);
    }
    void kill()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }

private:
    void collect()
    {
        m_out += m_process.readAllStandardOutput();
        for (qsizetype nl; (nl = m_out.indexOf('\n')) >= 0;) {
            const QByteArray line = m_out.left(nl);
            m_out.remove(0, nl + 1);
            const QJsonDocument doc = QJsonDocument::fromJson(line);
            EXPECT_TRUE(doc.isObject()) << "not one JSON object: " << line.toStdString();
            m_lines.push_back(doc.object());
        }
    }
    QProcess m_process;
    QByteArray m_out, m_errors;
    std::vector<QJsonObject> m_lines;
};

class PhoneTool : public ::testing::Test {
protected:
    QTemporaryDir home;

    std::unique_ptr<Process> harness(const QStringList &args = {})
    {
        auto p = std::make_unique<Process>(QStringLiteral(SIM_HARNESS),
                                           QStringList{"--home", home.path()} + args, home.path());
        EXPECT_TRUE(p->waitEvent("harness", "ready", 10000)) << p->errors().toStdString();
        return p;
    }
    std::unique_ptr<Process> phone(const QStringList &args)
    {
        return std::make_unique<Process>(QStringLiteral(TOLLVANE_PHONE),
                                         QStringList{"--home", home.path()} + args, home.path());
    }
};

} // namespace

TEST_F(PhoneTool, StatusWithoutProgramFails)
{
    auto p = phone({"status"});
    EXPECT_EQ(p->finish(10000), 3);
    const QString err = p->errors();
    EXPECT_TRUE(err.contains(QLatin1String("no program running"))) << err.toStdString();
    EXPECT_EQ(err.trimmed().count(u'\n'), 0) << "one line";
}

TEST_F(PhoneTool, StatusNamesTheLine)
{
    auto h = harness();
    auto p = phone({"status"});
    ASSERT_EQ(p->finish(10000), 0) << p->errors().toStdString();
    const auto lines = p->lines();
    ASSERT_EQ(lines.size(), 1u);
    const QJsonObject line = lines[0].value(QLatin1String("lines")).toArray().at(0).toObject();
    EXPECT_EQ(line.value(QLatin1String("name")).toString(), QStringLiteral("Tollvane Simulated Line"));
    EXPECT_EQ(line.value(QLatin1String("state")).toString(), QStringLiteral("idle"));
    EXPECT_TRUE(lines[0].value(QLatin1String("calls")).isArray());
}

TEST_F(PhoneTool, CallerIdKeysAndHangingUp)
{
    auto h = harness({"--answer-on", "2"});
    auto p = phone({"call", "--from", "13800138000", "--name", "张三", "wait-answer:15", "keys:12#",
                    "wait:0.3", "hangup"});
    ASSERT_EQ(p->finish(30000), 0) << p->errors().toStdString();
    const auto rings = p->where("event", "ringing");
    ASSERT_EQ(rings.size(), 2u);
    EXPECT_EQ(rings[1].value(QLatin1String("count")).toInt(), 2);
    EXPECT_EQ(p->where("event", "answered").size(), 1u);
    EXPECT_EQ(p->where("event", "keys-sent").size(), 1u);
    const auto hangup = p->where("event", "hangup");
    ASSERT_EQ(hangup.size(), 1u);
    EXPECT_EQ(hangup[0].value(QLatin1String("by")).toString(), QStringLiteral("far"));

    ASSERT_TRUE(h->waitEvent("msg", "digit", 5000));
    const auto info = h->where("msg", "callinfo");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].value(QLatin1String("flags")).toInt(), 0x8 | 0x4);
    EXPECT_EQ(info[0].value(QLatin1String("number")).toString(), QStringLiteral("13800138000"));
    EXPECT_EQ(info[0].value(QLatin1String("name")).toString(), QStringLiteral("张三"));
    QString digits;
    for (const auto &d : h->where("msg", "digit"))
        digits += d.value(QLatin1String("digit")).toString();
    EXPECT_EQ(digits, QStringLiteral("12#"));
}

TEST_F(PhoneTool, RecordsWhatOurLineSendsAndHearsItsDigits)
{
    auto h = harness({"--answer-on", "1", "--keys", "5"});
    const QString wav = home.filePath(QStringLiteral("heard.wav"));
    auto p = phone({"call", "--cid", "blocked", "--record", wav, "wait-answer:10", "wait:1.5", "hangup"});
    ASSERT_EQ(p->finish(30000), 0) << p->errors().toStdString();
    const auto digits = p->where("event", "heard-digit");
    ASSERT_EQ(digits.size(), 1u);
    EXPECT_EQ(digits[0].value(QLatin1String("digit")).toString(), QStringLiteral("5"));
    EXPECT_FALSE(p->where("event", "heard").empty());

    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_GT(bytes.size(), 46);
    EXPECT_EQ(bytes.left(4), QByteArray("RIFF"));
    EXPECT_EQ(bytes[16], char(18)) << "18-byte format chunk";
    const double seconds = (bytes.size() - 46) / 16000.0;
    EXPECT_GT(seconds, 1.0);
    EXPECT_LT(seconds, 4.0);
    EXPECT_TRUE(h->where("msg", "callinfo").empty()) << "answered on the first ring: before the caller ID";
}

TEST_F(PhoneTool, AnswersANumberTheProgramDials)
{
    auto h = harness({"--dial", "5551234"});
    auto p = phone({"answer", "5551234", "--after-rings", "1", "keys-inband:7", "wait:0.5"});
    ASSERT_TRUE(p->waitEvent("event", "waiting", 10000)) << p->errors().toStdString();
    h->write("dial\n");
    ASSERT_EQ(p->finish(30000), 0) << p->errors().toStdString();
    EXPECT_EQ(p->where("event", "dialled").size(), 1u);
    EXPECT_EQ(p->where("event", "ringback").size(), 1u);
    EXPECT_EQ(p->where("event", "answered").size(), 1u);
    ASSERT_TRUE(h->waitEvent("msg", "digit", 5000));
    EXPECT_EQ(h->where("msg", "digit")[0].value(QLatin1String("digit")).toString(), QStringLiteral("7"));
}

TEST_F(PhoneTool, BusyNumberWaitsForOurLineToGiveUp)
{
    auto h = harness({"--dial", "666", "--hangup-after", "1"});
    auto p = phone({"answer", "666", "--busy"});
    ASSERT_TRUE(p->waitEvent("event", "waiting", 10000));
    h->write("dial\n");
    ASSERT_EQ(p->finish(20000), 0) << p->errors().toStdString();
    const auto hangup = p->where("event", "hangup");
    ASSERT_EQ(hangup.size(), 1u);
    EXPECT_EQ(hangup[0].value(QLatin1String("by")).toString(), QStringLiteral("line"));
    EXPECT_TRUE(p->where("event", "answered").empty());
}

TEST_F(PhoneTool, FailuresExitNonZeroWithOneLineReason)
{
    auto h = harness({"--answer-on", "3"});
    QFile notWave(home.filePath(QStringLiteral("tune.mp3")));
    ASSERT_TRUE(notWave.open(QIODevice::WriteOnly));
    notWave.write("ID3 not a wave");
    notWave.close();

    struct Case {
        QStringList args;
        int exit;
        const char *reason;
    };
    const Case cases[] = {
        {{"call", "--from", "12ab", "hangup"}, 2, "malformed number"},
        {{"call", "--from", "1", "dance:3"}, 2, "unknown step"},
        {{"answer", "12", "hangup"}, 2, "--after-rings"},
        {{"call", "--from", "1", "wait-answer:1"}, 1, "not answered in time"},
    };
    for (const Case &c : cases) {
        auto p = phone(c.args);
        EXPECT_EQ(p->finish(20000), c.exit) << c.args.join(u' ').toStdString();
        const QString err = p->errors();
        EXPECT_TRUE(err.contains(QLatin1String(c.reason))) << err.toStdString();
        EXPECT_TRUE(err.startsWith(QLatin1String("tollvane-phone: ")));
    }
    // Answered calls whose steps cannot run.
    auto h1 = std::move(h);
    h1.reset();
    // The far end leaving shows only as busy tone; the harness hangs up by itself.
    auto h2 = harness({"--answer-on", "1", "--hangup-after", "0.5"});
    for (const auto &[step, reason] : {std::pair{QStringLiteral("play:tune.mp3"), "refused"},
                                       std::pair{QStringLiteral("fax-send:page.fax"), "no such file"}}) {
        auto p = phone({"call", "--from", "1", "wait-answer:10", step});
        EXPECT_EQ(p->finish(20000), 1);
        EXPECT_TRUE(p->errors().contains(QLatin1String(reason))) << p->errors().toStdString();
        ASSERT_TRUE(h2->waitEvent("harness", "idle", 10000));
    }
}

TEST_F(PhoneTool, ProgramGoingAwayEndsTheCallWithAReason)
{
    auto h = harness({"--answer-on", "1"});
    auto p = phone({"call", "--from", "1", "wait-answer:10", "wait:20"});
    ASSERT_TRUE(p->waitEvent("event", "answered", 10000));
    h->kill();
    EXPECT_EQ(p->finish(10000), 1);
    EXPECT_TRUE(p->errors().contains(QLatin1String("went away"))) << p->errors().toStdString();
}
