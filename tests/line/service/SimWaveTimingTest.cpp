// The wave devices on the simulated exchange, in real time: the exchange takes and
// gives one 20 ms frame at a time, so blocks come and go at the pace of the call.
#include "line/service/TelephonyService.h"
#include "line/service/WaveDevice.h"
#include "line/sim/SimProvider.h"
#include "platform/MessagePump.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace tollvane::line {
namespace {

class SimWaveTimingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::SimOptions options;
        options.socketPath.clear();
        std::vector<std::unique_ptr<LineProvider>> providers;
        providers.push_back(std::make_unique<sim::SimProvider>(options));
        TelephonyService::install(std::make_unique<TelephonyService>(std::move(providers)));
        TelephonyService &service = TelephonyService::instance();
        LineAppHandle app = 0;
        std::uint32_t devices = 0;
        ASSERT_EQ(
            service.initialize([this](const LineMessage &m) { messages.push_back(m); }, "t", &app, &devices),
            0);
        LineHandle line = 0;
        ASSERT_EQ(service.open(app, 0, &line, kApiVersion, 0, 1, Privilege::None, MediaMode::AutomatedVoice),
                  0);
        // A number nobody answers: the call is connected once dialled and rings back forever.
        ASSERT_GT(service.makeCall(line, &call, QStringLiteral("5"), 0, nullptr), 0);
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const LineMessage &m : messages)
                    if (m.kind == LineMessageKind::CallState && m.param1 == CallStateBit::Connected)
                        return true;
                return false;
            },
            5000));
        ASSERT_EQ(service.getId(call, QStringLiteral("wave/in"), &waveId), 0);
    }

    void TearDown() override { TelephonyService::install(nullptr); }

    std::vector<LineMessage> messages;
    CallHandle call = 0;
    std::int32_t waveId = 0;
};

TEST_F(SimWaveTimingTest, BlocksTakeTheirLengthInRealTime)
{
    QObject context;
    std::vector<WaveNotice> inNotices, outNotices;
    std::unique_ptr<WaveInput> in;
    std::unique_ptr<WaveOutput> out;
    ASSERT_EQ(
        WaveInput::open(
            waveId, WaveFormat::line(), &context, [&](const WaveNotice &n) { inNotices.push_back(n); }, &in),
        WaveResult::Ok);
    ASSERT_EQ(WaveOutput::open(
                  waveId, WaveFormat::pcm(16000, 16, 1), &context,
                  [&](const WaveNotice &n) { outNotices.push_back(n); }, &out),
              WaveResult::Ok);
    WaveBuffer recorded, played;
    recorded.data = QByteArray(16000, '\0'); // one second of line audio
    played.data = QByteArray(16000, '\0');   // half a second at 16 kHz
    ASSERT_EQ(in->prepare(&recorded), WaveResult::Ok);
    ASSERT_EQ(out->prepare(&played), WaveResult::Ok);

    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(in->addBuffer(&recorded), WaveResult::Ok);
    ASSERT_EQ(in->start(), WaveResult::Ok);
    ASSERT_EQ(out->write(&played), WaveResult::Ok);

    qint64 playedAt = -1;
    ASSERT_TRUE(waitUntil(
        [&] {
            if (playedAt < 0 && outNotices.size() == 2)
                playedAt = clock.elapsed();
            return inNotices.size() == 2;
        },
        5000));
    const qint64 recordedAt = clock.elapsed();
    ASSERT_TRUE(waitUntil([&] { return outNotices.size() == 2; }, 2000));
    if (playedAt < 0)
        playedAt = recordedAt;

    EXPECT_EQ(inNotices[1].kind, WaveNoticeKind::Done);
    EXPECT_EQ(inNotices[1].bytes, 16000);
    EXPECT_GE(recordedAt, 900) << "one second of audio is not there before a second has passed";
    EXPECT_EQ(outNotices[1].kind, WaveNoticeKind::Done);
    EXPECT_GE(playedAt, 450) << "half a second of audio is not sent before half a second has passed";
    EXPECT_LT(playedAt, recordedAt);
}

} // namespace
} // namespace tollvane::line
