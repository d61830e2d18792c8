// Playing wave files into the call: blocks, messages, interruption by a new file or a
// touch-tone digit, and the errors of a file that cannot be played.
#include "VoiceFixture.h"

namespace tollvane::line::voicetest {
namespace {

// The first `n` samples the far end heard.
std::vector<std::int16_t> heard(TestProvider *p, ProviderCallId call)
{
    return p->sentAudio(call);
}

std::vector<std::int16_t> head(std::vector<std::int16_t> v, std::size_t n)
{
    v.resize(std::min(n, v.size()));
    return v;
}

struct PlayCase {
    const char *name;
    int samples;
};

class PlaybackLengths : public VoiceTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(PlaybackLengths, PlaysTheWholeFileThenReportsDoneAndClosed)
{
    const ProviderCallId call = answerCall();
    const auto audio = noise(GetParam().samples, 1);
    writeWave(path("greeting.wav"), audio);
    device->PlayWaveFile(path("greeting.wav"));
    EXPECT_EQ(device->WaveState, wsPlaying);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2")));
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2"}));
    EXPECT_EQ(device->WaveState, wsIdle);
    const auto sent = heard(provider, call);
    EXPECT_EQ(head(sent, audio.size()), audio);
    EXPECT_LT(sent.size() - audio.size(), static_cast<std::size_t>(kFrameSamples))
        << "padding of the last frame only";
}

INSTANTIATE_TEST_SUITE_P(Files, PlaybackLengths,
                         ::testing::Values(PlayCase{"ShorterThanOneBlock", 4000}, PlayCase{"OddFrames", 4100},
                                           PlayCase{"ExactlyOneBlock", 24000},
                                           PlayCase{"SeveralBlocksAndAPart", 3 * 24000 + 8000}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceTest, NewFileInterruptsThePlaybackWhenAllowed)
{
    const ProviderCallId call = answerCall();
    provider->setAutoSend(false);
    const auto first = noise(6 * 8000, 1), second = noise(8000, 2);
    writeWave(path("a.wav"), first);
    writeWave(path("b.wav"), second);
    device->PlayWaveFile(path("a.wav"));
    Delay(20);
    device->PlayWaveFile(path("b.wav"));
    EXPECT_EQ(device->WaveState, wsPlaying);
    Delay(20);
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2", "wave 0"}));

    provider->setAutoSend(true);
    provider->sendQueued(call);
    ASSERT_TRUE(waitFor([&] { return log.count(QStringLiteral("wave 2")) == 2; }));
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2", "wave 0", "wave 1", "wave 2"}));
    // The far end heard at most the little the line had already taken of the first file.
    const auto sent = heard(provider, call);
    ASSERT_GE(sent.size(), second.size());
    EXPECT_LE(sent.size() - second.size(), 16u * kFrameSamples);
    EXPECT_TRUE(
        std::equal(second.begin(), second.end(), sent.end() - static_cast<std::ptrdiff_t>(second.size())));
}

TEST_F(VoiceTest, NewFileDuringPlaybackIsIgnoredWhenInterruptingIsOff)
{
    const ProviderCallId call = answerCall();
    device->InterruptPlayback = false;
    provider->setAutoSend(false);
    const auto first = noise(2 * 8000, 1);
    writeWave(path("a.wav"), first);
    writeWave(path("b.wav"), noise(8000, 2));
    device->PlayWaveFile(path("a.wav"));
    device->PlayWaveFile(path("b.wav"));
    provider->setAutoSend(true);
    provider->sendQueued(call);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2")));
    Delay(20);
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2"}));
    EXPECT_EQ(heard(provider, call), first);
}

TEST_F(VoiceTest, DigitStopsThePlaybackBeforeOnTapiDTMF)
{
    const ProviderCallId call = answerCall();
    provider->setAutoSend(false);
    writeWave(path("a.wav"), noise(6 * 8000, 1));
    device->PlayWaveFile(path("a.wav"));
    Delay(20);
    provider->sendDigits(call, QStringLiteral("1"));
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2")));
    EXPECT_EQ(log, (QStringList{"wave 0", "digit 1 state 0", "wave 1", "wave 2"}));
    EXPECT_EQ(device->WaveState, wsIdle);
}

TEST_F(VoiceTest, DigitDuringUninterruptiblePlaybackIsLost)
{
    const ProviderCallId call = answerCall();
    device->InterruptPlayback = false;
    provider->setAutoSend(false);
    writeWave(path("a.wav"), noise(8000, 1));
    device->PlayWaveFile(path("a.wav"));
    Delay(20);
    provider->sendDigits(call, QStringLiteral("1"));
    Delay(40);
    EXPECT_EQ(device->WaveState, wsPlaying);
    provider->setAutoSend(true);
    provider->sendQueued(call);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2")));
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2"}));
}

TEST_F(VoiceTest, StopWaveFileEndsThePlayback)
{
    const ProviderCallId call = answerCall();
    provider->setAutoSend(false);
    writeWave(path("a.wav"), noise(6 * 8000, 1));
    device->PlayWaveFile(path("a.wav"));
    device->StopWaveFile();
    EXPECT_EQ(device->WaveState, wsIdle);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 2")));
    EXPECT_EQ(log, (QStringList{"wave 0", "wave 1", "wave 2"}));
    provider->sendQueued(call);
    EXPECT_LE(heard(provider, call).size(), 16u * kFrameSamples);
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, reinterpret_cast<uchar *>(b.data()));
    return b;
}

struct BadFile {
    const char *name;
    QByteArray bytes; // empty: no file at all
    int code;
    const char *message;
};

class PlaybackErrors : public VoiceTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(PlaybackErrors, RaiseTheirCodeAndText)
{
    answerCall();
    const BadFile &c = GetParam();
    if (!c.bytes.isEmpty())
        writeBytes(path("bad.wav"), c.bytes);
    try {
        device->PlayWaveFile(path("bad.wav"));
        FAIL() << "played";
    } catch (const ETapiWaveFail &e) {
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.message().toStdString(), c.message);
    }
    EXPECT_EQ(device->WaveState, wsIdle);
}

const QByteArray kFmt = QByteArray::fromHex("666d7420"
                                            "12000000"
                                            "0100"
                                            "0100"
                                            "401f0000"
                                            "803e0000"
                                            "0200"
                                            "1000"
                                            "0000");

INSTANTIATE_TEST_SUITE_P(
    Files, PlaybackErrors,
    ::testing::Values(
        BadFile{"Missing", {}, -2, "File not found"},
        BadFile{"NotRiff", QByteArray("plain text, not a wave file"), 0, "TAPI wave file error"},
        BadFile{"NoFormat", "RIFF" + le32(12) + "WAVE" + "junk" + le32(0), 0, "TAPI wave file error"},
        BadFile{"ShortFormat", "RIFF" + le32(4 + 8 + 8) + "WAVE" + "fmt " + le32(8) + QByteArray(8, '\1'),
                -13940, "Unable to read wave file data"},
        BadFile{"NoData", "RIFF" + le32(4 + kFmt.size()) + "WAVE" + kFmt, 0, "TAPI wave file error"},
        BadFile{"NotPcm",
                "RIFF" + le32(4 + kFmt.size() + 8) + "WAVE" +
                    QByteArray(kFmt).replace(8, 2, QByteArray::fromHex("0600")) + "data" + le32(0),
                0, "The wave format is not supported by the device"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(VoiceTest, PlayWhileRecordingIsRefused)
{
    answerCall();
    writeWave(path("a.wav"), noise(800, 1));
    device->StartWaveRecord();
    try {
        device->PlayWaveFile(path("a.wav"));
        FAIL() << "played";
    } catch (const ETapiWaveFail &e) {
        EXPECT_EQ(e.code(), -13943);
        EXPECT_EQ(e.message(), QStringLiteral("Wave device in use"));
    }
    EXPECT_EQ(device->WaveState, wsRecording);
}

TEST_F(VoiceTest, PlayWithoutACallRaisesWaveFileError)
{
    writeWave(path("a.wav"), noise(800, 1));
    try {
        device->PlayWaveFile(path("a.wav"));
        FAIL() << "played";
    } catch (const ETapiWaveFail &e) {
        EXPECT_EQ(e.code(), -13936);
    }
}

} // namespace
} // namespace tollvane::line::voicetest
