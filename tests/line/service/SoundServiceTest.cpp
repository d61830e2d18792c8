#include "line/service/SoundService.h"
#include "platform/MessagePump.h"
#include "platform/Riff.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tollvane::line {
namespace {

class SoundServiceTest : public ::testing::Test {
protected:
    // A wave file of `ms` milliseconds of silence in `format`.
    QString writeWave(const QString &name, const WaveFormat &format, int ms)
    {
        const QString path = dir.filePath(name);
        RiffFile file(path, RiffFile::Mode::Write);
        file.createForm(riff::kRiff, FourCC("WAVE"));
        file.createChunk(FourCC("fmt "));
        QByteArray fmt(16, '\0');
        auto put16 = [&](int at, unsigned v) {
            fmt[at] = static_cast<char>(v & 0xFF);
            fmt[at + 1] = static_cast<char>((v >> 8) & 0xFF);
        };
        put16(0, format.formatTag);
        put16(2, format.channels);
        put16(4, format.samplesPerSec & 0xFFFF);
        put16(6, format.samplesPerSec >> 16);
        put16(8, format.avgBytesPerSec & 0xFFFF);
        put16(10, format.avgBytesPerSec >> 16);
        put16(12, format.blockAlign);
        put16(14, format.bitsPerSample);
        file.write(fmt);
        file.ascend();
        file.createChunk(FourCC("data"));
        file.write(QByteArray(static_cast<qsizetype>(format.avgBytesPerSec) * ms / 1000,
                              format.bitsPerSample == 8 ? '\x80' : '\0'));
        file.close();
        return path;
    }

    QTemporaryDir dir;
};

TEST_F(SoundServiceTest, PlaysInTheBackgroundUntilTheEnd)
{
    SoundService sound(kNullWaveDevice);
    const QString ring = writeWave("ph.wav", WaveFormat::pcm(11025, 8, 1), 100);
    EXPECT_TRUE(sound.play(ring));
    EXPECT_TRUE(sound.playing()) << "play returns before the sound has played";
    EXPECT_TRUE(waitUntil([&] { return !sound.playing(); }, 3000));
}

TEST_F(SoundServiceTest, ANewSoundReplacesTheOldAndEmptyStops)
{
    SoundService sound(kNullWaveDevice);
    const QString longer = writeWave("long.wav", WaveFormat::pcm(8000, 16, 2), 3000);
    const QString shorter = writeWave("short.wav", WaveFormat::pcm(22050, 16, 1), 100);
    ASSERT_TRUE(sound.play(longer));
    ASSERT_TRUE(sound.play(shorter));
    EXPECT_TRUE(waitUntil([&] { return !sound.playing(); }, 2000)) << "the short sound ends first";

    ASSERT_TRUE(sound.play(longer));
    EXPECT_FALSE(sound.play(QString()));
    EXPECT_FALSE(sound.playing());
    Delay(50); // whatever the stopped sound had queued goes nowhere
    EXPECT_FALSE(sound.playing());
}

TEST_F(SoundServiceTest, UnplayableFilesAreSilentlySkipped)
{
    SoundService sound(kNullWaveDevice);
    WaveFormat adpcm = WaveFormat::pcm(8000, 16, 1);
    adpcm.formatTag = 2;
    const QString notPcm = writeWave("adpcm.wav", adpcm, 100);
    const QString garbage = dir.filePath("garbage.wav");
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF\xff\xff\xff\x7fWAVEfmt ");
    }
    const QString playing = writeWave("ok.wav", WaveFormat::line(), 2000);
    for (const QString &name : {dir.filePath("missing.wav"), notPcm, garbage, dir.path()}) {
        ASSERT_TRUE(sound.play(playing));
        EXPECT_FALSE(sound.play(name)) << name.toStdString();
        EXPECT_FALSE(sound.playing()) << "the old sound stops even when the new one cannot play";
    }
}

TEST_F(SoundServiceTest, NoSoundCardMeansNoSound)
{
    if (!QMediaDevices::audioOutputs().isEmpty())
        GTEST_SKIP() << "this machine has a sound output";
    const QString ring = writeWave("ph.wav", WaveFormat::line(), 100);
    EXPECT_FALSE(SoundService::instance().play(ring));
    EXPECT_FALSE(SoundService::instance().playing());
}

} // namespace
} // namespace tollvane::line
