// Recording the call through the voice device: block sizes, the end of a recording,
// saving, its errors, and what is kept when a recording cannot be finished.
#include "VoiceFixture.h"
#include "support/FileSizeLimit.h"

#include <QDir>

#include <cerrno>

namespace tollvane::line::voicetest {
namespace {

int waveCode(const std::function<void()> &f)
{
    try {
        f();
    } catch (const ETapiWaveFail &e) {
        return e.code();
    }
    return 1;
}

TEST_F(VoiceTest, RecordingStoppedAfterTwoAndAHalfSecondsHoldsThem)
{
    const ProviderCallId call = answerCall();
    device->StartWaveRecord();
    EXPECT_EQ(device->WaveState, wsRecording);
    const auto audio = noise(20000);
    pushAudio(call, audio);
    device->StopWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 5")));
    EXPECT_EQ(log, (QStringList{"wave 3", "wave 4", "wave 5"}));
    EXPECT_EQ(device->WaveState, wsRecordingReady);

    device->SaveWaveFile(path("msg.wav"), false);
    EXPECT_EQ(device->WaveState, wsIdle);
    const WaveFile w = readWave(path("msg.wav"));
    EXPECT_EQ(w.fmt, QByteArray::fromHex("0100"
                                         "0100"
                                         "401f0000"
                                         "803e0000"
                                         "0200"
                                         "1000"
                                         "0000"));
    EXPECT_EQ(w.data.size(), 40000);
    EXPECT_EQ(w.data, toBytes(audio));
    EXPECT_TRUE(recordings().isEmpty()) << "the recording's own file is gone";
}

TEST_F(VoiceTest, MaxMessageLengthEndsTheRecordingAtItsBlock)
{
    const ProviderCallId call = answerCall();
    device->MaxMessageLength = 60;
    device->StartWaveRecord();
    pushAudio(call, noise(65 * 8000, 1));
    ASSERT_TRUE(waitLog(QStringLiteral("wave 5")));
    EXPECT_EQ(log, (QStringList{"wave 3", "wave 4", "wave 5"}));
    device->SaveWaveFile(path("long.wav"), true);
    EXPECT_EQ(readWave(path("long.wav")).data, toBytes(noise(65 * 8000, 1)).left(960000));
}

TEST_F(VoiceTest, CallHangingUpEndsTheRecording)
{
    const ProviderCallId call = answerCall();
    device->StartWaveRecord();
    pushAudio(call, noise(12000));
    provider->hangUp(call);
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));
    device->SaveWaveFile(path("gone.wav"), false);
    EXPECT_EQ(readWave(path("gone.wav")).data.size(), 24000);
}

TEST_F(VoiceTest, SoundCardMonitorDoesNotChangeWhatIsRecorded)
{
    // With or without a sound card on this machine, the recording is the call's audio.
    const ProviderCallId call = answerCall();
    device->SetSoundCardMonitor(true);
    EXPECT_TRUE(device->SoundCardMonitor());
    device->StartWaveRecord();
    const auto audio = noise(3 * 8000, 6);
    pushAudio(call, std::vector<std::int16_t>(audio.begin(), audio.begin() + 8000));
    device->SetSoundCardMonitor(false); // while recording: takes effect at once
    pushAudio(call, std::vector<std::int16_t>(audio.begin() + 8000, audio.end()));
    device->StopWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));
    device->SaveWaveFile(path("monitored.wav"), false);
    EXPECT_EQ(readWave(path("monitored.wav")).data, toBytes(audio));
}

TEST_F(VoiceTest, SaveErrors)
{
    EXPECT_EQ(waveCode([&] { device->SaveWaveFile(path("x.wav"), true); }), -13945);

    const ProviderCallId call = answerCall();
    device->StartWaveRecord();
    EXPECT_EQ(waveCode([&] { device->SaveWaveFile(path("x.wav"), true); }), -13943);
    EXPECT_EQ(waveCode([&] { device->StartWaveRecord(); }), -13943);
    pushAudio(call, noise(8000));
    device->StopWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));

    device->SaveWaveFile(path("first.wav"), false);
    EXPECT_EQ(waveCode([&] { device->SaveWaveFile(path("second.wav"), false); }), -13945);
    EXPECT_FALSE(QFile::exists(path("second.wav")));
}

TEST_F(VoiceTest, SavingOverAnExistingFileNeedsOverwrite)
{
    writeWave(path("old.wav"), noise(100));
    const ProviderCallId call = answerCall();
    for (bool overwrite : {false, true}) {
        log.clear();
        device->StartWaveRecord();
        pushAudio(call, noise(8000, 2));
        device->StopWaveRecord();
        ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));
        if (!overwrite) {
            EXPECT_EQ(waveCode([&] { device->SaveWaveFile(path("old.wav"), false); }), -13944);
            EXPECT_EQ(device->WaveState, wsIdle);
            EXPECT_EQ(readWave(path("old.wav")).data.size(), 200);
            // The message the save refused is not thrown away.
            ASSERT_EQ(recordings().size(), 1);
            EXPECT_TRUE(recordings()[0].startsWith(QLatin1Char('P'))) << recordings()[0].toStdString();
            EXPECT_EQ(readWave(QDir(wavers()).filePath(recordings()[0])).data, toBytes(noise(8000, 2)));
        } else {
            device->SaveWaveFile(path("old.wav"), true);
            EXPECT_EQ(readWave(path("old.wav")).data, toBytes(noise(8000, 2)));
        }
    }
}

TEST_F(VoiceTest, StartWaveRecordWithoutACallRaisesWaveFileError)
{
    try {
        device->StartWaveRecord();
        FAIL() << "recording started";
    } catch (const ETapiWaveFail &e) {
        EXPECT_EQ(e.code(), -13936);
        EXPECT_EQ(e.message(), QStringLiteral("TAPI wave file error"));
    }
    EXPECT_EQ(device->WaveState, wsIdle);
    EXPECT_TRUE(recordings().isEmpty());
}

TEST_F(VoiceTest, CancelCallStopsTheRecording)
{
    const ProviderCallId call = answerCall();
    device->StartWaveRecord();
    pushAudio(call, noise(8000 + 4000));
    device->CancelCall();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 4")));
    device->SaveWaveFile(path("cut.wav"), false);
    EXPECT_EQ(readWave(path("cut.wav")).data.size(), 24000);
}

using tollvane::testing::FileSizeLimit;

TEST_F(VoiceTest, FullDiskEndsWithMmioWriteErrorAndKeepsWhatWasWritten)
{
    const ProviderCallId call = answerCall();
    device->KeepUnsavedAs = {QLatin1Char('P'), QStringLiteral("13800138000")};
    device->StartWaveRecord();
    {
        FileSizeLimit limit(WaveRecordingFile::kHeaderSize + 16000 + 6000);
        pushAudio(call, noise(3 * 8000, 3));
    }
    ASSERT_TRUE(waitFor([&] { return log.join('|').contains(QStringLiteral("error MMIO Write Error\n")); }))
        << log.join(',').toStdString();
    EXPECT_EQ(device->WaveState, wsIdle);
    EXPECT_FALSE(log.contains(QStringLiteral("wave 4")));
    // No unfinished file is left; the message up to the failure is, and the report
    // says why the write failed and where the message is.
    ASSERT_EQ(recordings().size(), 1) << recordings().join(',').toStdString();
    EXPECT_TRUE(recordings()[0].startsWith(QLatin1Char('P')));
    EXPECT_TRUE(recordings()[0].endsWith(QStringLiteral("D13800138000.wav")))
        << recordings()[0].toStdString();
    const QString keptName = QDir::current().relativeFilePath(QDir(wavers()).filePath(recordings()[0]));
    EXPECT_TRUE(log.contains(QStringLiteral("error MMIO Write Error\nThe recording could not be written: %1. "
                                            "The message recorded so far was kept as %2.")
                                 .arg(qt_error_string(EFBIG), keptName)))
        << log.join(',').toStdString();
    const QByteArray kept = readWave(QDir(wavers()).filePath(recordings()[0])).data;
    EXPECT_GE(kept.size(), 16000);
    EXPECT_EQ(kept, toBytes(noise(3 * 8000, 3)).left(kept.size()));
    // The device records again afterwards.
    log.clear();
    device->StartWaveRecord();
    device->StopWaveRecord();
    EXPECT_TRUE(waitLog(QStringLiteral("wave 4")));
}

TEST_F(VoiceTest, RecordingRunningWhenTheDeviceGoesIsKeptUnderItsKindAndNumber)
{
    const ProviderCallId call = dialCall();
    device->KeepUnsavedAs = {QLatin1Char('H'), QStringLiteral("5551234")};
    device->StartWaveRecord();
    pushAudio(call, noise(2 * 8000, 4));
    device.reset();
    ASSERT_EQ(recordings().size(), 1);
    EXPECT_TRUE(recordings()[0].startsWith(QLatin1Char('H'))) << recordings()[0].toStdString();
    EXPECT_TRUE(recordings()[0].endsWith(QStringLiteral("D5551234.wav"))) << recordings()[0].toStdString();
    EXPECT_EQ(readWave(QDir(wavers()).filePath(recordings()[0])).data, toBytes(noise(2 * 8000, 4)));
}

TEST_F(VoiceTest, RecordingThatCannotStartReportsNoRecordClosed)
{
    answerCall();
    // A plain file where the recordings' folder should be.
    QFile blocker(wavers());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(waveCode([&] { device->StartWaveRecord(); }), -13936);
    EXPECT_EQ(device->WaveState, wsIdle);
    Delay(100); // the input's notices, had it any, arrive by now
    EXPECT_TRUE(log.isEmpty()) << log.join(',').toStdString();
    // A recording that does start reports as usual.
    ASSERT_TRUE(blocker.remove());
    device->StartWaveRecord();
    device->StopWaveRecord();
    ASSERT_TRUE(waitLog(QStringLiteral("wave 5")));
    EXPECT_EQ(log, (QStringList{"wave 3", "wave 4", "wave 5"}));
}

} // namespace
} // namespace tollvane::line::voicetest
