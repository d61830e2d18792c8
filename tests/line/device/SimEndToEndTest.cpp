// The voice-capable line device on the simulated exchange, in real time: a far end
// calls in and is answered after the set rings with its caller ID and keys reported,
// then the device dials a far end that picks up, and hangs up.
#include "DeviceFixture.h"

#include "line/sim/SimProvider.h"
#include "line/voice/TApdTapiDevice.h"

#include <QDir>

#include <QFile>

#include <mutex>

namespace tollvane::line::devicetest {
namespace {

class FarEnd : public sim::FarEndListener {
public:
    void farEvent(const sim::FarEvent &event) override
    {
        std::lock_guard lock(m_mutex);
        m_kinds.push_back(event.kind);
    }
    bool saw(sim::FarEvent::Kind kind) const
    {
        std::lock_guard lock(m_mutex);
        return std::find(m_kinds.begin(), m_kinds.end(), kind) != m_kinds.end();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<sim::FarEvent::Kind> m_kinds;
};

class SimDevice : public DeviceTest {
protected:
    void SetUp() override
    {
        store = std::make_shared<MemoryStore>();
        installLineAppStore(store);
        selector = std::make_shared<FakeSelector>();
        installDeviceSelector(selector);
        sim::SimOptions options;
        options.socketPath.clear();
        auto p = std::make_unique<sim::SimProvider>(options);
        exchange = p.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(p));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override
    {
        voiceDevice.reset();
        DeviceTest::TearDown();
    }
    sim::SimProvider *exchange = nullptr;
    std::unique_ptr<TApdTapiDevice> voiceDevice;
};

TEST_F(SimDevice, AnswersACallerThenDialsAFarEndThatPicksUp)
{
    makeWindow();
    voiceDevice = std::make_unique<TApdTapiDevice>(owner.get());
    TApdTapiDevice &d = *voiceDevice;
    d.RecordingFolder = dir.filePath(QStringLiteral("wavers"));
    QDir().mkpath(d.RecordingFolder);
    attach(d);
    ASSERT_EQ(d.ComPort(), port.get());
    ASSERT_EQ(d.TapiLog(), log.get());
    d.SetSelectedDevice(QStringLiteral("Tollvane Simulated Line"));
    d.SetEnableVoice(true);
    ASSERT_TRUE(d.EnableVoice());
    d.AnswerOnRing = 2;
    d.AutoAnswer();

    // --- incoming
    auto caller = std::make_shared<FarEnd>();
    sim::IncomingCallSpec spec;
    spec.number = QStringLiteral("5551234");
    spec.name = QStringLiteral("Zhang");
    const sim::FarEndId far = exchange->callIn(spec, caller);
    ASSERT_NE(far, 0u);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }, 20000))
        << events.join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(events.contains(QStringLiteral("caller [5551234] [Zhang]")));
    std::vector<int> rings;
    for (const StatusReport &r : statusEvents)
        if (r.message == int(LineMessageKind::LineDevState) && r.p1 == 2)
            rings.push_back(r.p3);
    EXPECT_EQ(rings, (std::vector<int>{1, 2}));
    ASSERT_TRUE(waitFor([&] { return caller->saw(sim::FarEvent::Kind::Answered); }));

    exchange->sendKeys(far, QStringLiteral("1#"), false);
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("digit # 0")); }));
    EXPECT_LT(events.indexOf(QStringLiteral("digit 1 0")), events.indexOf(QStringLiteral("digit # 0")));

    // Like a modem line, the exchange does not report the far end's hang-up; the busy
    // tone that follows is for the call-progress analysis. Here the device hangs up.
    exchange->hangUp(far);
    ASSERT_TRUE(waitFor([&] { return caller->saw(sim::FarEvent::Kind::HungUp); }));
    d.CancelCall();
    ASSERT_TRUE(waitFor([&] { return d.CallState() == 0; }));
    EXPECT_EQ(logCodes(), (QStringList{QStringLiteral("1"), QStringLiteral("4"), QStringLiteral("5"),
                                       QStringLiteral("6"), QStringLiteral("11"), QStringLiteral("11"),
                                       QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("2")}));
    EXPECT_FALSE(events.contains(QStringLiteral("fail")));

    // --- outgoing
    events.clear();
    auto callee = std::make_shared<FarEnd>();
    sim::RouteSpec route;
    route.number = QStringLiteral("5550001");
    route.rings = 1;
    ASSERT_NE(exchange->addRoute(route, callee), 0u);
    d.Dial(QStringLiteral("5550001"));
    ASSERT_TRUE(waitFor([&] { return events.contains(QStringLiteral("connect")); }, 20000));
    ASSERT_TRUE(waitFor([&] { return callee->saw(sim::FarEvent::Kind::Answered); }, 20000));
    d.CancelCall();
    ASSERT_TRUE(waitFor([&] { return d.CallState() == 0; }));
    ASSERT_TRUE(waitFor([&] { return callee->saw(sim::FarEvent::Kind::HungUp); }));
    settle();
    EXPECT_EQ(logCodes(), (QStringList{QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("6"),
                                       QStringLiteral("7"), QStringLiteral("8"), QStringLiteral("2")}));
    EXPECT_FALSE(events.contains(QStringLiteral("fail")));

    QFile history(log->TapiHistoryName);
    ASSERT_TRUE(history.open(QIODevice::ReadOnly));
    const QByteArray text = history.readAll();
    EXPECT_EQ(text.count(" : call started\r\n"), 2);
    EXPECT_EQ(text.count(" :   dialing 5550001\r\n"), 1);
    EXPECT_EQ(text.count(" :   received digit\r\n"), 2);
    EXPECT_EQ(text.count(" : call finished\r\n\r\n"), 2);
}

} // namespace
} // namespace tollvane::line::devicetest
