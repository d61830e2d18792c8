// The voice device on the simulated exchange, in real time: an answered call hears the
// greeting and leaves a message; dialled calls to a ringing and to a busy number are
// followed by the analysis, and the command-line analyser hears the same in the
// saved recording.
#include "line/analysis/Signals.h"
#include "line/device/DeviceFixture.h"
#include "line/sim/SimProvider.h"
#include "line/sim/SimTestSupport.h"
#include "line/voice/TApdTapiDevice.h"
#include "platform/ErrorReport.h"
#include "platform/Riff.h"
#include "support/LineWaveFiles.h"

#include <QProcess>
#include <QtEndian>

namespace tollvane::line::voicetest {
namespace {

using tollvane::testing::writeWave;

using namespace std::chrono_literals;
using sim::FarEvent;

class SimVoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        installLineAppStore(std::make_shared<devicetest::MemoryStore>());
        installDeviceSelector(std::make_shared<devicetest::FakeSelector>());
        sim::SimOptions options;
        options.socketPath.clear();
        auto provider = std::make_unique<sim::SimProvider>(options);
        exchange = provider.get();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::move(provider));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        setErrorReporter([this](const QString &text) { log << QStringLiteral("error ") + text; });

        owner = std::make_unique<TComponentOwner>();
        port = std::make_unique<TApdComPort>(owner.get());
        device = std::make_unique<TApdTapiDevice>(owner.get());
        device->SetSelectedDevice(QStringLiteral("Tollvane Simulated Line"));
        device->SetEnableVoice(true);
        device->MaxAttempts = 1;
        device->RecordingFolder = dir.filePath(QStringLiteral("wavers"));
        device->OnTapiConnect = [this](TApdCustomTapiDevice *) { log << QStringLiteral("connect"); };
        device->OnTapiWaveNotify = [this](TApdTapiDevice *, TWaveMessage m) {
            log << QStringLiteral("wave %1").arg(int(m));
        };
        device->OnTapiWaveSilence = [this](TApdTapiDevice *d, bool &, bool &) {
            events << QStringLiteral("%1 silence").arg(block(d));
        };
        device->OnTapiWaveBusy = [this](TApdTapiDevice *d, bool &, bool &) {
            events << QStringLiteral("%1 busy").arg(block(d));
        };
        device->OnTapiWaveRingback = [this](TApdTapiDevice *d, int &times, bool &stop, bool &) {
            events << (times == -1 ? QStringLiteral("%1 answer").arg(block(d))
                                   : QStringLiteral("%1 ringback %2").arg(block(d)).arg(times));
            if (times == -1)
                stop = true; // the other party is there: enough for this test
        };
    }

    void TearDown() override
    {
        device.reset();
        port.reset();
        owner.reset();
        setErrorReporter({});
        TelephonyService::install(nullptr);
        installDeviceSelector(nullptr);
        installLineAppStore(nullptr);
    }

    // Block numbers are the analyser's business; here only the order of events counts.
    int block(TApdTapiDevice *) const { return 0; }

    bool waitLog(const QString &entry, std::uint32_t ms)
    {
        return waitUntil([&] { return log.contains(entry); }, ms);
    }

    QStringList analyse(const QString &path)
    {
        QProcess p;
        p.start(QStringLiteral(TOLLVANE_TOOL), {QStringLiteral("analyze"), path});
        EXPECT_TRUE(p.waitForFinished(30000));
        return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    sim::SimProvider *exchange = nullptr;
    std::unique_ptr<TComponentOwner> owner;
    std::unique_ptr<TApdComPort> port;
    std::unique_ptr<TApdTapiDevice> device;
    QStringList log;
    QStringList events;
};

// Events without their block numbers.
QStringList kinds(const QStringList &events)
{
    QStringList out;
    for (const QString &e : events)
        out << e.section(QLatin1Char(' '), 1);
    return out;
}

TEST_F(SimVoice, AnsweredCallHearsTheGreetingAndLeavesAMessage)
{
    auto far = std::make_shared<sim::test::RecordingFarEnd>();
    const auto greeting = test::render(1, test::cadence(1000, 8000, 1, 0, 0));
    writeWave(dir.filePath(QStringLiteral("greeting.wav")), greeting);
    device->AnswerOnRing = 1;
    device->AutoAnswer();
    sim::IncomingCallSpec spec;
    spec.number = QStringLiteral("12345");
    const sim::FarEndId caller = exchange->callIn(spec, far, true);
    ASSERT_TRUE(waitLog(QStringLiteral("connect"), 15000));

    device->PlayWaveFile(dir.filePath(QStringLiteral("greeting.wav")));
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2"), 10000));
    const auto heard = far->heardAudio();
    EXPECT_GT(sim::test::toneShare(heard.data(), static_cast<int>(heard.size()), 1000), 0.3);

    // The caller speaks for two seconds, then hangs up; the exchange's busy tone or the
    // call going away ends the recording.
    device->StartWaveRecord();
    exchange->play(caller, test::render(2, test::speechLike(3)));
    exchange->hangUp(caller);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4"), 20000)) << log.join(',').toStdString();
    const QString saved = dir.filePath(QStringLiteral("message.wav"));
    device->SaveWaveFile(saved, false);
    EXPECT_GE(tollvane::testing::readWave(saved).data.size(), 2 * 16000 - 3200);
}

TEST_F(SimVoice, DialledCallToARingingNumberReportsRingbacksThenTheAnswer)
{
    auto far = std::make_shared<sim::test::RecordingFarEnd>();
    sim::RouteSpec route;
    route.number = QStringLiteral("5550002");
    route.kind = sim::RouteKind::AfterRings;
    // Two ringback tones. The exchange sets the call up first, so the first one falls
    // after the recording's first three seconds, where no tone is judged yet.
    route.rings = 2;
    const sim::FarEndId callee = exchange->addRoute(route, far, false);
    // Once through, the other party talks.
    exchange->play(callee, test::render(6, test::speechLike(5)));

    device->Dial(QStringLiteral("5550002"));
    ASSERT_TRUE(waitLog(QStringLiteral("connect"), 10000));
    device->StartWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4"), 30000)) << events.join(',').toStdString();
    EXPECT_EQ(kinds(events), (QStringList{"ringback 1", "ringback 2", "answer"}))
        << events.join(',').toStdString();
    EXPECT_EQ(device->RingbackTimes(), -1);

    const QString saved = dir.filePath(QStringLiteral("out.wav"));
    device->SaveWaveFile(saved, false);
    EXPECT_EQ(kinds(analyse(saved)), (QStringList{"ringback 1", "ringback 2", "answer"}));
}

TEST_F(SimVoice, DialledCallToABusyNumberReportsBusyAndHangsUp)
{
    auto far = std::make_shared<sim::test::RecordingFarEnd>();
    sim::RouteSpec route;
    route.number = QStringLiteral("5550003");
    route.kind = sim::RouteKind::Busy;
    exchange->addRoute(route, far, false);
    device->OnTapiWaveBusy = [this](TApdTapiDevice *, bool &stop, bool &hangup) {
        events << QStringLiteral("0 busy %1 %2").arg(stop).arg(hangup);
    };

    device->Dial(QStringLiteral("5550003"));
    ASSERT_TRUE(waitLog(QStringLiteral("connect"), 10000));
    device->StartWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4"), 20000)) << events.join(',').toStdString();
    ASSERT_TRUE(waitUntil([&] { return device->CallState() == 0; }, 10000));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(kinds(events).last(), QStringLiteral("busy 1 1")) << events.join(',').toStdString();

    const QString saved = dir.filePath(QStringLiteral("busy.wav"));
    device->SaveWaveFile(saved, false);
    EXPECT_TRUE(analyse(saved).join(',').contains(QStringLiteral("busy")));
}

} // namespace
} // namespace tollvane::line::voicetest
