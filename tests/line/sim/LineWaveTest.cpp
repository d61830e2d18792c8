#include "line/sim/LineWave.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace tollvane::line::sim;

namespace {

void putLe(QByteArray &out, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// A wave file with `frames` frames of a 400 Hz sine at half scale on every channel.
QByteArray makeWave(std::uint16_t tag, int channels, int rate, int bits, int frames, bool extensible = false)
{
    QByteArray data;
    for (int f = 0; f < frames; ++f) {
        const double v = 0.5 * std::sin(2 * M_PI * 400.0 * f / rate);
        for (int c = 0; c < channels; ++c) {
            if (bits == 8)
                putLe(data, std::uint32_t(std::lround(128 + v * 127)), 1);
            else
                putLe(data, std::uint32_t(std::int32_t(std::lround(v * ((1u << (bits - 1)) - 1)))), bits / 8);
        }
    }
    QByteArray fmt;
    putLe(fmt, extensible ? 0xFFFE : tag, 2);
    putLe(fmt, std::uint32_t(channels), 2);
    putLe(fmt, std::uint32_t(rate), 4);
    putLe(fmt, std::uint32_t(rate * channels * bits / 8), 4);
    putLe(fmt, std::uint32_t(channels * bits / 8), 2);
    putLe(fmt, std::uint32_t(bits), 2);
    if (extensible) {
        putLe(fmt, 22, 2);
        putLe(fmt, std::uint32_t(bits), 2);
        putLe(fmt, 0, 4);
        putLe(fmt, tag, 2); // the sub-format GUID begins with the format tag
        fmt.append(QByteArray(14, '\x11'));
    }
    QByteArray out("RIFF");
    putLe(out, std::uint32_t(4 + 8 + fmt.size() + 8 + data.size()), 4);
    out.append("WAVEfmt ");
    putLe(out, std::uint32_t(fmt.size()), 4);
    out.append(fmt);
    out.append("data");
    putLe(out, std::uint32_t(data.size()), 4);
    out.append(data);
    return out;
}

double peak(const std::vector<std::int16_t> &s)
{
    int m = 0;
    for (auto v : s)
        m = std::max(m, std::abs(int(v)));
    return m;
}

struct FormatCase {
    std::uint16_t tag;
    int channels, rate, bits;
    bool extensible;
};

class LineWaveFormats : public ::testing::TestWithParam<FormatCase> {};

} // namespace

TEST_P(LineWaveFormats, AnyPcmBecomesOneSecondOfLineAudio)
{
    const FormatCase c = GetParam();
    const LineWaveResult r =
        decodeLineWave(makeWave(c.tag, c.channels, c.rate, c.bits, c.rate, c.extensible));
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    EXPECT_NEAR(double(r.samples.size()), 8000.0, 1.0);
    EXPECT_NEAR(peak(r.samples), 16384.0, 500.0) << "half scale stays half scale";
}

INSTANTIATE_TEST_SUITE_P(
    Pcm, LineWaveFormats,
    ::testing::Values(FormatCase{1, 1, 8000, 16, false}, FormatCase{1, 2, 11025, 8, false},
                      FormatCase{1, 2, 44100, 16, false}, FormatCase{1, 1, 16000, 24, false},
                      FormatCase{1, 6, 48000, 32, false}, FormatCase{1, 2, 22050, 16, true}));

TEST(LineWave, SameFormatIsTakenSampleForSample)
{
    const QByteArray bytes = makeWave(1, 1, 8000, 16, 100);
    const LineWaveResult r = decodeLineWave(bytes);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.samples.size(), 100u);
    const auto *raw = reinterpret_cast<const std::int16_t *>(bytes.constData() + 44);
    for (std::size_t i = 0; i < r.samples.size(); ++i)
        ASSERT_EQ(r.samples[i], raw[i]);
}

TEST(LineWave, RefusesWhatIsNotPcmOrNotAWaveFile)
{
    const std::pair<QByteArray, const char *> cases[] = {
        {makeWave(3, 1, 8000, 32, 10), "not PCM"},       // IEEE float
        {makeWave(6, 1, 8000, 8, 10), "not PCM"},        // A-law
        {makeWave(3, 2, 8000, 32, 10, true), "not PCM"}, // float inside extensible
        {makeWave(1, 1, 8000, 12, 10), "unsupported"},
        {QByteArray("RIFF\x04\0\0\0WAVE", 12), "no format chunk"},
        {makeWave(1, 1, 8000, 16, 10).left(36), "no data chunk"},
        {QByteArray("ID3\x03 not a wave at all"), "not a RIFF/WAVE"},
        {QByteArray(), "not a RIFF/WAVE"},
    };
    for (const auto &[bytes, expected] : cases) {
        const LineWaveResult r = decodeLineWave(bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QLatin1String(expected))) << r.error.toStdString() << " / " << expected;
    }
}

TEST(LineWave, TruncatedDataPlaysWhatIsThere)
{
    QByteArray bytes = makeWave(1, 1, 8000, 16, 1000);
    bytes.chop(1001); // half a frame too: ignored
    const LineWaveResult r = decodeLineWave(bytes);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.samples.size(), 499u);
}

TEST(LineWave, WritesTheLineFormatWithAnEighteenByteFormatChunk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("heard.wav"));
    const std::vector<std::int16_t> samples{0, 1, -1, 32767, -32768, 1234};
    ASSERT_TRUE(writeLineWave(path, samples).isEmpty());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    ASSERT_EQ(bytes.size(), 46 + 12);
    EXPECT_EQ(bytes.mid(12, 4), QByteArray("fmt "));
    EXPECT_EQ(bytes[16], char(18));
    EXPECT_EQ(bytes.mid(38, 4), QByteArray("data"));
    const LineWaveResult back = readLineWave(path);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.samples, samples);
    EXPECT_FALSE(readLineWave(dir.filePath(QStringLiteral("missing.wav"))).ok());
    EXPECT_FALSE(writeLineWave(dir.filePath(QStringLiteral("no/such/folder.wav")), samples).isEmpty());
}
