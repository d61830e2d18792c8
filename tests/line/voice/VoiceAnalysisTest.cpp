// The call-progress events of a recording and what their flags make the device do.
#include "VoiceFixture.h"
#include "line/analysis/Signals.h"

namespace tollvane::line::voicetest {
namespace {

namespace sig = tollvane::line::test;

struct FlagCase {
    const char *name;
    bool stop;
    bool hangup;
    bool recordingEnds;
    bool callEnds;
};

class RingbackFlags : public VoiceTest, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(RingbackFlags, ActAfterTheHandler)
{
    const FlagCase &c = GetParam();
    const ProviderCallId call = dialCall();
    device->OnTapiWaveRingback = [&](TApdTapiDevice *, int &times, bool &stop, bool &hangup) {
        log << QStringLiteral("ringback %1").arg(times);
        EXPECT_FALSE(stop);
        EXPECT_FALSE(hangup);
        stop = c.stop;
        hangup = c.hangup;
    };
    device->StartWaveRecord();
    EXPECT_EQ(device->RingbackTimes(), 0);
    // A second at a time, as the line delivers it.
    pushAudio(call, sig::render(8, sig::cadence(450, 16384, 1, 4, 0)), 1);
    Delay(40);

    EXPECT_EQ(log.mid(0, 2), (QStringList{"wave 3", "ringback 1"})) << log.join(',').toStdString();
    EXPECT_EQ(device->RingbackTimes(), 1);
    EXPECT_EQ(log.contains(QStringLiteral("wave 4")), c.recordingEnds) << log.join(',').toStdString();
    EXPECT_EQ(device->WaveState, c.recordingEnds ? wsRecordingReady : wsRecording);
    EXPECT_EQ(log.contains(QStringLiteral("cancelled")), c.callEnds);
    if (c.callEnds)
        EXPECT_TRUE(waitFor([&] { return device->CallState() == 0; }));
    else
        EXPECT_NE(device->CallState(), 0);
    if (c.recordingEnds) {
        // Six seconds recorded: the analysed blocks and the one that came back short.
        device->SaveWaveFile(path("out.wav"), false);
        EXPECT_EQ(readWave(path("out.wav")).data.size(), 6 * 16000);
    }
}

INSTANTIATE_TEST_SUITE_P(Flags, RingbackFlags,
                         ::testing::Values(FlagCase{"NeitherKeepsGoing", false, false, false, false},
                                           FlagCase{"StopEndsTheRecording", true, false, true, false},
                                           FlagCase{"HangupCancelsTheCall", false, true, true, true},
                                           FlagCase{"Both", true, true, true, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceTest, StopAskedWhileTheInputRanAheadStillEndsTheRecording)
{
    const ProviderCallId call = dialCall();
    device->OnTapiWaveRingback = [&](TApdTapiDevice *, int &, bool &stop, bool &) { stop = true; };
    device->StartWaveRecord();
    // Eight seconds at once: the block after the ringback is back, full, before the stop.
    pushAudio(call, sig::render(8, sig::cadence(450, 16384, 1, 4, 0)), 8);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4"))) << log.join(',').toStdString();
    device->SaveWaveFile(path("out.wav"), false);
    EXPECT_EQ(readWave(path("out.wav")).data.size(), 7 * 16000);
}

TEST_F(VoiceTest, SilenceWithPresetFlagsStopsAndHangsUpThenReportsTheAnswer)
{
    const ProviderCallId call = dialCall();
    device->OnTapiWaveSilence = [&](TApdTapiDevice *, bool &stop, bool &hangup) {
        log << QStringLiteral("silence %1 %2").arg(stop).arg(hangup);
    };
    device->OnTapiWaveRingback = [&](TApdTapiDevice *, int &times, bool &, bool &) {
        log << QStringLiteral("ringback %1").arg(times);
    };
    device->StartWaveRecord();
    pushAudio(call, std::vector<std::int16_t>(11 * 8000, 0));
    ASSERT_TRUE(waitLog(QStringLiteral("wave 5")));
    ASSERT_TRUE(waitFor([&] { return device->CallState() == 0; }));
    EXPECT_TRUE(log.contains(QStringLiteral("silence 1 1")));
    EXPECT_TRUE(log.contains(QStringLiteral("cancelled")));
    EXPECT_TRUE(log.contains(QStringLiteral("ringback -1")));
    EXPECT_LT(log.indexOf(QStringLiteral("silence 1 1")), log.indexOf(QStringLiteral("ringback -1")));
    EXPECT_EQ(log.count(QStringLiteral("silence 1 1")), 1);
    EXPECT_EQ(device->RingbackTimes(), -1);
    device->SaveWaveFile(path("quiet.wav"), false);
    EXPECT_EQ(readWave(path("quiet.wav")).data.size(), 11 * 16000);
}

TEST_F(VoiceTest, BusyToneWithPresetFlagsEndsTheCall)
{
    const ProviderCallId call = answerCall(); // incoming: no ringback, busy still heard
    device->OnTapiWaveBusy = [&](TApdTapiDevice *, bool &stop, bool &hangup) {
        log << QStringLiteral("busy %1 %2").arg(stop).arg(hangup);
    };
    device->StartWaveRecord();
    EXPECT_EQ(device->RingbackTimes(), -1);
    pushAudio(call, sig::render(5, sig::cadence(450, 16384, 0.35, 0.35, 0)));
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));
    EXPECT_EQ(log.mid(0, 2), (QStringList{"wave 3", "busy 1 1"})) << log.join(',').toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("cancelled")));
}

TEST_F(VoiceTest, AnalysisCanBeSwitchedOff)
{
    const ProviderCallId call = dialCall();
    device->AnalysisEnabled = false;
    device->OnTapiWaveSilence = [&](TApdTapiDevice *, bool &, bool &) { log << QStringLiteral("silence"); };
    device->StartWaveRecord();
    pushAudio(call, std::vector<std::int16_t>(12 * 8000, 0));
    EXPECT_FALSE(log.contains(QStringLiteral("silence")));
    EXPECT_EQ(device->WaveState, wsRecording);
}

} // namespace
} // namespace tollvane::line::voicetest
